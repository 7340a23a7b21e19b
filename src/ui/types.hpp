// The small value types every painter and control declaration shares: surface and action ids,
// colours, rectangles and text weights, as the native interface (boundary/kesto.h) takes them.
#pragma once

#include "boundary/kesto.h"
#include "boundary/qiv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

// A native canvas: 0 backdrop, 1 sidebar, 2 header toolbar, 3 workspace, 4 watchlist panel,
// 5 and up popout windows, settingsWindow the settings window.
using SurfaceId = std::int32_t;
// What a native control raises: below 100000 global ids, from 100000 PaneActionIds, negative
// ids rows drawn in the current frame.
using ActionId = std::int32_t;
// 0xRRGGBBAA, sRGB.
using Color32 = std::uint32_t;
// A colour's alpha byte, and the colour without it.
inline constexpr Color32 alphaMask = 0xFFu;
inline constexpr Color32 colourMask = ~alphaMask;
// The colour with its alpha multiplied by `factor`, taken within 0 ... 1.
inline Color32 fade(Color32 color, double factor) {
    const double alpha = std::round(static_cast<double>(color & alphaMask) * std::clamp(factor, 0.0, 1.0));
    return (color & colourMask) | static_cast<Color32>(alpha);
}
// Workspace pane ids run from 1; 0 is no pane.
using PaneId = std::uint64_t;

namespace surface {
inline constexpr SurfaceId backdrop = QIV_SURFACE_BACKDROP;
inline constexpr SurfaceId sidebar = QIV_SURFACE_SIDEBAR;
inline constexpr SurfaceId header = QIV_SURFACE_HEADER;
inline constexpr SurfaceId workspace = QIV_SURFACE_WORKSPACE;
inline constexpr SurfaceId watchlistPanel = QIV_SURFACE_WATCHLIST_PANEL;
inline constexpr SurfaceId firstPopout = QIV_SURFACE_FIRST_POPOUT;
inline constexpr SurfaceId settingsWindow = QIV_SURFACE_SETTINGS;
} // namespace surface

// x grows to the right and y downward; units are named where a Rect is used.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle holding both.
constexpr Rect united(Rect a, Rect b) {
    const double x = a.x < b.x ? a.x : b.x, y = a.y < b.y ? a.y : b.y;
    const double right = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
    const double bottom = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
    return {x, y, right - x, bottom - y};
}

// Whether the two share an area (touching edges do not count).
constexpr bool intersects(Rect a, Rect b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Whether the point lies in the rectangle: its left and top edges count, its right and bottom
// edges belong to the next rectangle over.
constexpr bool inside(Rect r, double x, double y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Whether the point lies in the rectangle or on any of its four edges.
constexpr bool insideOrOnEdge(Rect r, double x, double y) {
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

// The weight argument of kesto_text and kesto_text_width.
enum class Weight : std::int32_t {
    regular = KESTO_WEIGHT_REGULAR,
    medium = KESTO_WEIGHT_MEDIUM,
    semibold = KESTO_WEIGHT_SEMIBOLD,
    bold = KESTO_WEIGHT_BOLD
};

// The cursor argument of kesto_set_cursor.
enum class Cursor : std::int32_t {
    arrow = KESTO_CURSOR_ARROW,
    crosshair = KESTO_CURSOR_CROSSHAIR,
    openHand = KESTO_CURSOR_OPEN_HAND,
    closedHand = KESTO_CURSOR_CLOSED_HAND,
    resizeLeftRight = KESTO_CURSOR_RESIZE_LEFT_RIGHT,
    resizeUpDown = KESTO_CURSOR_RESIZE_UP_DOWN,
    pointingHand = KESTO_CURSOR_POINTING_HAND
};

// The pointer events qiv_pointer reports; the order matters, as hover kinds run from move to scroll.
enum class PointerKind : std::int32_t {
    move = QIV_POINTER_MOVE,
    leave = QIV_POINTER_LEAVE,
    scroll = QIV_POINTER_SCROLL,
    drag = QIV_POINTER_DRAG,
    doubleClick = QIV_POINTER_DOUBLE_CLICK,
    press = QIV_POINTER_PRESS,
    release = QIV_POINTER_RELEASE
};

} // namespace ui
