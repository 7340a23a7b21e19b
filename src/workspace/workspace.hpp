// The workspace: its panes in order, the docked split and tab tree, the focused pane, and what
// the workspace document stores beside them (name, theme, sidebar side, grid preset). Every
// operation either succeeds whole or changes nothing; `check` states the invariants.
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"
#include "workspace/pane.hpp"
#include "workspace/tree.hpp"
#include "json/write.hpp"

#include <boost/describe.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace workspace {

// The workspace name is a NUL-terminated 96-byte buffer's text.
inline constexpr std::size_t maxNameBytes = 95;
// The workspace document is refused beyond this size (`FileTooLarge`).
inline constexpr std::size_t maxDocumentBytes = std::size_t{4} * 1024 * 1024;
inline constexpr std::int64_t documentVersion = 1;

enum class Theme : std::uint8_t { light, dark };
BOOST_DESCRIBE_ENUM(Theme, light, dark)

enum class SidebarSide : std::uint8_t { left, right };
BOOST_DESCRIBE_ENUM(SidebarSide, left, right)

// The grid presets "1", "2" (two columns), "2H" (two rows), "3" (one left, two stacked right),
// "4" (two by two) and "6" (three by two).
enum class Preset : std::uint8_t { one, two, two_rows, three, four, six };
BOOST_DESCRIBE_ENUM(Preset, one, two, two_rows, three, four, six)
std::optional<Preset> presetFromText(std::string_view text);
std::size_t cellCount(Preset preset);

// WorkspaceGeneration: starts at 1 and rises by one, skipping 0, each time the workspace is
// replaced; nothing else changes it. Deferred native events compare it.
class Generation {
public:
    std::uint64_t value() const { return value_; }
    void advance() {
        if (++value_ == 0) value_ = 1;
    }

private:
    std::uint64_t value_ = 1;
};

// One laid-out tab group. Frames are layout units of the workspace surface.
struct GroupFrame {
    NodeIndex node = 0;
    ui::Rect frame;
    // 1 unless an animation fades the group in.
    double opacity = 1;
    // Tab order; never empty.
    std::vector<PaneId> panes;
    PaneId active = 0;
};

// The gap between a split's two children.
struct Divider {
    NodeIndex node = 0;
    Direction direction = Direction::row;
    ui::Rect rect;
    // The extent the ratio divides: the children's width (row) or height (column) together.
    double span = 0;
};

struct FloatingFrame {
    PaneId pane = 0;
    Frame frame;
};

struct Layout {
    // Pre-order: a split's first child before its second.
    std::vector<GroupFrame> groups;
    std::vector<Divider> dividers;
    // In pane order.
    std::vector<FloatingFrame> floating;
};

class Workspace {
public:
    Workspace() = default;
    explicit Workspace(std::string name) : name_(std::move(name)) {}

    // Reads and checks a workspace document (version 1, at most 4 MiB).
    static Result<Workspace> fromJson(std::string_view document);
    // The workspace document; `FileTooLarge` when it would not load again for its size.
    Result<std::string> toJson(json::Layout layout = json::Layout::compact) const;

    const std::vector<Pane>& panes() const { return panes_; }
    const Pane* pane(PaneId id) const;
    // Only the per-pane settings may be changed through it; texts through the Pane setters.
    Pane* pane(PaneId id);
    const Tree& tree() const { return tree_; }
    std::optional<PaneId> focusedId() const { return focused_; }
    const Pane* focusedPane() const;
    Pane* focusedPane();
    // The first docked pane in tree order.
    std::optional<PaneId> firstDocked() const;
    // The id the next added pane gets.
    PaneId nextPaneId() const { return nextPaneId_; }

    const std::string& name() const { return name_; }
    // At most 95 bytes of UTF-8 without control characters (`InvalidName`).
    Result<void> setName(std::string_view name);
    std::optional<Theme> theme() const { return theme_; }
    void setTheme(std::optional<Theme> theme) { theme_ = theme; }
    std::optional<SidebarSide> sidebarSide() const { return sidebarSide_; }
    void setSidebarSide(std::optional<SidebarSide> side) { sidebarSide_ = side; }
    // The grid preset last applied; every structural change forgets it.
    std::optional<Preset> preset() const { return preset_; }

    // Adds a docked pane beside the target (default: the focused docked pane, else the first
    // docked one; into an empty tree as its only group) and focuses it. An empty symbol is kept
    // empty. `PaneIdLimit` once ids pass 130000.
    Result<PaneId> add(PaneKind kind, std::string_view symbol, DockZone zone,
                       std::optional<PaneId> target = std::nullopt);
    // Removes the pane and, when it had the focus, focuses the active tab of the group it left,
    // else the first docked pane, else the first pane.
    Result<void> close(PaneId id);
    // A docked pane becomes its group's active tab; either kind becomes the focused pane.
    bool focus(PaneId id);
    // Moves a docked or floating pane into the target's group (centre) or beside it.
    Result<void> dock(PaneId id, PaneId target, DockZone zone);
    // Moves a docked or floating pane to an edge of the whole docked area: the tree splits at its
    // root and the pane takes that side (into an empty tree as its only group). Focuses it.
    Result<void> dockAtEdge(PaneId id, DockZone zone);
    // Puts a floating pane back as a tab of the first docked pane's group, or as the only group.
    Result<void> dockBack(PaneId id);
    // Takes a docked pane out of the tree and floats it in its frame; it keeps the focus.
    Result<void> popOut(PaneId id);
    // Takes a docked pane out of the tree, leaving it undocked: the caller floats it (popOut does
    // both). False when no tree is left.
    bool removeFromTree(PaneId id);
    Result<void> moveTab(PaneId id, std::size_t index);
    Result<void> setRatio(NodeIndex split, double ratio);
    Result<void> equalize(NodeIndex split);
    // `InvalidFrame` unless Frame::valid.
    Result<void> setFrame(PaneId id, Frame frame);
    Result<void> setLink(PaneId id, std::optional<LinkGroup> group);
    // Sets the pane's symbol and, when it is linked, that of every other pane of its link group
    // that shows a security.
    Result<void> setSymbol(PaneId id, std::string_view symbol);
    // Arranges the docked panes in the preset's grid. The tab groups take the cells in tree order,
    // each keeping its tabs and its active one; groups beyond the last cell join it as tabs. A
    // cell left over takes a pane that waited behind another tab, in tree order, else a new chart
    // with the given symbols in turn (`InvalidInput` when one is needed and none are given). The
    // focused docked pane keeps the focus. Floating panes stay as they are.
    Result<void> applyPreset(Preset preset, std::span<const std::string> symbols);

    // The groups, dividers and floating frames for the docked tree laid out in the area, the
    // children of a split `gap` apart. `InvalidInput` for a non-finite area or gap.
    Result<Layout> layout(ui::Rect area, double gap) const;

private:
    friend Result<void> check(const Workspace& workspace);

    std::vector<Pane> panes_;
    Tree tree_;
    std::optional<PaneId> focused_;
    PaneId nextPaneId_ = 1;
    std::string name_;
    std::optional<Theme> theme_;
    std::optional<SidebarSide> sidebarSide_;
    std::optional<Preset> preset_;
};

// The invariants, checked on every load and in tests:
// - pane ids are unique (`DuplicatePaneId`) and within 1..130000, and the next id lies above
//   them all and at most 130001 (`InvalidPaneId`);
// - the name, symbols, titles and queries keep their bounds (`InvalidName`, `InvalidSymbol`,
//   `InvalidQuery`), ranges lie within 0..8 (`InvalidRange`), frames are valid (`InvalidFrame`)
//   and each per-feature record is an object (`InvalidPanePreferences`);
// - the focused pane exists (`UnknownPane`); a group's pane exists (`UnknownPane`);
// - the tree's nodes are each reached once from the root: no index outside the pool, no cycle,
//   no unreachable node; no group is empty, each active index is within its group, each docked
//   pane lies in exactly one group and no floating pane in any (`InvalidTree`); ratios lie
//   within 0.1..0.9 (`InvalidRatio`); no node lies deeper than maxTreeDepth (`NestingTooDeep`).
Result<void> check(const Workspace& workspace);

} // namespace workspace
