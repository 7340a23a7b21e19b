// The chart's context menu on the canvas: the core writes the menu of the chart under a secondary
// click as a ContextMenuTree; this builds the platform menu titled "Chart" from it. Every leaf
// remembers who built it (owner, fingerprint, the whole tree and the workspace generation), so that
// a choice made after the chart changed does nothing.
#pragma once

#include "json/value.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class QAction;
class QMenu;
class QPoint;

namespace kesto::chart_menu {

inline constexpr std::int32_t firstPaneAction = 100000;
inline constexpr std::int32_t workspaceSurface = 3;
inline constexpr std::int32_t firstPopoutSurface = 5;

// What the core said when the menu was built.
struct Snapshot {
    std::int32_t owner = 0;
    std::uint64_t fingerprint = 0;
    std::shared_ptr<const json::Value> nodes; // the whole top-level array
    std::uint64_t generation = 0;
};

// The workspace and the floating windows offer the chart menu; the sidebar and header do not.
bool OffersMenu(std::int32_t surface);

// The drawing-tool command of a Draw item ("TREND", "HL", "VL", "FIB"), else "".
std::string_view CommandOf(std::int64_t tag);

using Choose = std::function<void(const Snapshot& snapshot, std::int32_t tag, QAction* item)>;

// The "Chart" menu, or null when the text is null or empty, longer than 65536 bytes, not a valid
// tree, the owner is not a pane's ActionId or the fingerprint is 0. `choose` runs when a leaf is
// triggered.
std::unique_ptr<QMenu> Build(const char* text, std::int32_t owner, std::uint64_t fingerprint,
                             std::uint64_t generation, const Choose& choose);

// A choice stands when the snapshot is well formed, names the tag, and the core's generation and
// fingerprint for the owner are still the snapshot's.
bool StillCurrent(const Snapshot& snapshot, std::int64_t tag, std::uint64_t generation,
                  std::uint64_t fingerprint);

// A secondary click at a point of a surface's canvas (points): asks the core whether the chart
// menu is offered there and, if so, pops it up at the global position. False when none is shown.
bool ShowAt(std::int32_t surface, double x, double y, QPoint globalPosition);

} // namespace kesto::chart_menu
