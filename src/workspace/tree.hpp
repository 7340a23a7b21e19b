// The docked split and tab tree: a pool of nodes addressed by index. A node is a tab group (its
// panes in tab order and the active one) or a split of its area into two children along a
// direction. The tree may be empty.
//
// Structural changes renumber the pool in pre-order (the root at 0, a first child before its
// second), so a node index is good only until the next change.
#pragma once

#include "base/result.hpp"
#include "workspace/pane.hpp"

#include <boost/describe.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace workspace {

using NodeIndex = std::size_t;

// row: the children side by side, first on the left; column: stacked, first on top.
enum class Direction : std::uint8_t { row, column };
BOOST_DESCRIBE_ENUM(Direction, row, column)

// Where a pane lands beside a target: centre adds a tab to the target's group, an edge splits it.
enum class DockZone : std::uint8_t { center, left, right, top, bottom };

inline constexpr double minRatio = 0.1;
inline constexpr double maxRatio = 0.9;
// The root is at depth 1. Deeper trees are refused (`NestingTooDeep`), so every walk over the
// tree stays shallow.
inline constexpr std::size_t maxTreeDepth = 32;

struct TabGroup {
    std::vector<PaneId> panes;
    // Index into panes.
    std::size_t active = 0;
    friend bool operator==(const TabGroup&, const TabGroup&) = default;
};

struct Split {
    Direction direction = Direction::row;
    // The first child's share of the area, minRatio to maxRatio.
    double ratio = 0.5;
    NodeIndex first = 0;
    NodeIndex second = 0;
    friend bool operator==(const Split&, const Split&) = default;
};

using Node = std::variant<TabGroup, Split>;

class Tree {
public:
    Tree() = default;
    // Takes the parts as they are; `check` (workspace.hpp) says whether they form a tree, and the
    // operations below expect one that does.
    Tree(std::vector<Node> nodes, std::optional<NodeIndex> root) : nodes_(std::move(nodes)), root_(root) {}

    bool empty() const { return !root_; }
    std::optional<NodeIndex> root() const { return root_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    // Null when the index names no node of that kind.
    const TabGroup* group(NodeIndex index) const;
    const Split* split(NodeIndex index) const;

    // The group holding the pane.
    std::optional<NodeIndex> groupOf(PaneId pane) const;
    // 1 for the root; 0 for an index outside the tree.
    std::size_t depth(NodeIndex index) const;
    // The docked panes, group by group in pre-order, each group in tab order.
    std::vector<PaneId> panesInOrder() const;
    // The tab groups in pre-order.
    std::vector<TabGroup> groupsInOrder() const;

    // Makes a tree of one group holding the pane. The tree must be empty.
    void plant(PaneId pane);
    // Appends the pane as the group's last tab and makes it active.
    void addTab(NodeIndex group, PaneId pane);
    // Centre adds the pane as a tab of the group; an edge splits the node (a group or a whole
    // subtree), giving the pane a new group on that side.
    Result<void> dock(NodeIndex node, PaneId pane, DockZone zone);
    // Takes the pane out of its group; an emptied group goes and its split collapses into the
    // sibling. False when no tree is left.
    bool remove(PaneId pane);
    // Makes the pane its group's active tab. False when it is not docked.
    bool activate(PaneId pane);
    // Moves the pane to a tab index of its own group.
    Result<void> moveTab(PaneId pane, std::size_t index);

    // `InvalidSplit` when the index names no split, `InvalidRatio` outside 0.1 to 0.9.
    Result<void> setRatio(NodeIndex index, double ratio);
    // Shares the split's area evenly among the groups along its direction: a child that splits the
    // same way counts each of its parts.
    Result<void> equalize(NodeIndex index);

    friend bool operator==(const Tree&, const Tree&) = default;

private:
    // Renumbers the reachable nodes in pre-order and drops the rest.
    void compact();
    std::vector<std::optional<NodeIndex>> parents() const;

    std::vector<Node> nodes_;
    std::optional<NodeIndex> root_;
};

} // namespace workspace
