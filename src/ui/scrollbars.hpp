// The registry of core-drawn scrollbars. Each frame of a surface registers the scrollbars it draws;
// pointer routing hit-tests and drags them. A region survives only as long as every frame of its
// surface registers it again.
#pragma once

#include "ui/types.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ui {

// Which scroll value a scrollbar drives.
enum class ScrollbarKind : std::uint8_t {
    watchlist = 0,
    markets = 1,
    market = 2,
    congressVertical = 3,
    congressHorizontal = 4,
    sidebar = 5,
    help = 6,
    settings = 7,
    layouts = 8,
    cryptoTicket = 9,
};

// The name under which agents see a kind, for example "congress_vertical".
std::string_view scrollbarKindName(ScrollbarKind kind);

enum class Axis : std::uint8_t { vertical, horizontal };

struct ScrollbarKey {
    SurfaceId surface = 0;
    // The pane drawn when the scrollbar was registered; 0 for window-level scrollbars.
    PaneId owner = 0;
    ScrollbarKind kind = ScrollbarKind::watchlist;
    std::uint64_t context = 0;

    friend bool operator==(const ScrollbarKey&, const ScrollbarKey&) = default;
};

struct ScrollbarRegion {
    PaneId owner = 0;
    // Every registration sets 0.
    std::uint64_t context = 0;
    SurfaceId surface = 0;
    ScrollbarKind kind = ScrollbarKind::watchlist;
    // Surface points.
    Rect track;
    double offset = 0;
    double maximum = 0;
    // Thumb length along the track, surface points.
    double thumb = 0;
    Axis axis = Axis::vertical;
    // Registered again since the surface's frame began.
    bool seen = false;

    ScrollbarKey key() const { return {surface, owner, kind, context}; }
};

// The one scrollbar drag: the region's geometry as it was at the press, and the grab, the
// distance from the thumb's leading edge to the pointer along the track.
struct ScrollbarDrag {
    bool active = false;
    ScrollbarKey key;
    Rect track;
    double offset = 0;
    double maximum = 0;
    double thumb = 0;
    Axis axis = Axis::vertical;
    double grab = 0;
};

struct Scrollbars {
    // Ordered; a region keeps its place when registered again.
    std::vector<ScrollbarRegion> regions;
    ScrollbarDrag drag;

    // Adds the region, or refreshes the one with its key in place. Refreshing the dragged region
    // with another track, maximum, thumb or axis ends the drag.
    void refresh(const ScrollbarRegion& region);
    // A frame of the surface begins: its regions are unseen until registered again.
    void beginFrame(SurfaceId surface);
    // A frame of the surface ends: its unseen regions go, and a drag whose region went ends.
    void endFrame(SurfaceId surface);
    void endDrag() { drag = {}; }
};

} // namespace ui
