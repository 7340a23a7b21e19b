// Pane chrome: the geometry of a tab group's header (tabs, their close buttons, the add-tab and
// options buttons), a tab title fitted to the room it has, and the in-place tab rename field.
#pragma once

#include "workspace/pane.hpp"
#include "workspace/workspace.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace workspace::pane_chrome {

// Titles are fitted into a 256-byte buffer.
inline constexpr std::size_t maxFittedBytes = 255;
// A title shrinks to this size (points) before it is cut.
inline constexpr double minTitleSize = 9;
inline constexpr std::string_view ellipsis = "\u2026";
// The rename field keeps a NUL-terminated 96-byte buffer's text.
inline constexpr std::size_t maxRenameBytes = 95;

// Header geometry, layout units. The header is the group's top 26 units inside its border.
inline constexpr double tabInsetTop = 3;
inline constexpr double tabGap = 2;
inline constexpr double tabPadding = 8;
inline constexpr double minTabWidth = 44;
inline constexpr double maxTabWidth = 220;
inline constexpr double headerButtonSize = 20;
inline constexpr double closeButtonSize = 14;
inline constexpr double linkDotSize = 7;
// Interface and data font sizes of a tab, points.
inline constexpr double tabTitleSize = 11.5;
inline constexpr double tabCodeSize = 10;

struct TabSlot {
    PaneId pane = 0;
    ui::Rect rect;
    // Empty when the tab is too narrow for its close button.
    ui::Rect close;
    // Where the link dot, the code and the title go; the title is fitted to titleWidth. A tab too
    // narrow for its code shows neither code nor title.
    bool showsCode = true;
    double codeX = 0;
    double titleX = 0;
    double titleWidth = 0;
};

struct HeaderLayout {
    ui::Rect strip;
    std::vector<TabSlot> tabs;
    // Either button is empty when the strip has no room for it.
    ui::Rect add;
    ui::Rect options;
    // Beside the active tab when it is the only one shown: how many tabs are hidden ("+3"), which
    // opens their list. Empty when every tab shows or the strip has no room for it.
    ui::Rect hidden;
    std::size_t hiddenCount = 0;
};

// The hidden tabs' mark, "+" and their count.
std::string hiddenTabsText(std::size_t count);

// Tabs take their natural width (link dot, code, title and close button) within minTabWidth and
// maxTabWidth, and share the strip evenly once they do not fit. In a strip too narrow for that,
// the "+" button goes first, then every tab but the active one (the options menu lists them all),
// then the options button; a narrow tab drops its close button, then its code and title. Hidden
// tabs leave their mark after the active one while the strip holds both.
// Measures with kesto_text_width.
HeaderLayout headerLayout(const GroupFrame& group, const Workspace& workspace);
// The tab, close button or strip under a point; null tab for the strip's empty part.
struct HeaderHit {
    const TabSlot* tab = nullptr;
    bool close = false;
    bool strip = false;
};
HeaderHit hitHeader(const HeaderLayout& header, double x, double y);

struct FittedTitle {
    std::string text;
    // Points.
    double size = 0;
};

// The title in the regular interface font at the largest size up to largestSize that fits
// `width` points, but not below minTitleSize (or largestSize when that is smaller); a title that
// does not fit even then is cut at a character boundary and ends in an ellipsis. Empty when not
// even the ellipsis fits. Measures with kesto_text_width.
FittedTitle fittedTitle(std::string_view title, double width, double largestSize);

// The tab being renamed in place: the workspace it belongs to (its WorkspaceGeneration), the pane,
// the edited text and whether that text can be stored.
struct RenameState {
    std::uint64_t generation = 0;
    PaneId pane = 0;
    std::string text;
    // The edited text overflowed the field or was not valid text.
    bool invalid = false;
    // The field has not yet been given the keyboard; it is, with its text selected, once drawn.
    bool focusPending = false;

    void begin(std::uint64_t workspaceGeneration, PaneId paneId, std::string_view initial);
    void clear() { *this = {}; }
    bool active() const { return pane != 0; }
    bool belongsTo(std::uint64_t workspaceGeneration, PaneId paneId) const {
        return active() && generation == workspaceGeneration && pane == paneId;
    }
    // Takes the field's text for that pane; true when the state changed. Text for another pane is
    // ignored. A text beyond 95 bytes, not valid UTF-8 or holding a NUL is kept cut to 95 bytes
    // and marks the state invalid.
    bool input(PaneId paneId, std::string_view edited);
};

} // namespace workspace::pane_chrome
