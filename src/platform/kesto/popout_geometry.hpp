// Window geometry as the core and the popout windows exchange it: the window frame's origin on the
// screen in points with y upward (the core stores frames that way), and the size of the content
// area. Requests are clamped to the visible area of one screen before a window takes them.
#pragma once

#include <QMargins>
#include <QRectF>
#include <QSizeF>

class QWidget;

namespace kesto {

struct WindowGeometry {
    double x = 0, y = 0; // frame origin, screen points, y upward
    double w = 0, h = 0; // content size, points
    bool operator==(const WindowGeometry&) const = default;
};

// The size the core gets when it leaves the size open, and the room kept above a window for a
// title bar when its height is cut to the screen.
inline constexpr QSizeF defaultContentSize{640, 480};
inline constexpr double titleBarAllowance = 30;

// The frame around the window's content: its own once the window system has decorated it, else
// the main window's, else none.
QMargins FrameMargins(const QWidget& window);

// The window frame, with y upward, that a request turns into (non-finite values leave position or
// size open): the content size is limited to the visible area of the screen the requested point
// lies on (else the main window's screen) and raised to the minimum; an open position centres the
// window; the frame is then moved onto the visible area.
QRectF ClampedWindowFrame(const QWidget& window, const WindowGeometry& request, QSizeF minimumContent);

// The window's frame, with y upward.
QRectF CurrentWindowFrame(const QWidget& window);
// The window's geometry as the core reads it.
WindowGeometry CurrentWindowGeometry(const QWidget& window);
// The content rectangle, in Qt's screen coordinates, of a window whose frame is `frame` (y upward).
QRect ContentForFrame(const QWidget& window, const QRectF& frame);

} // namespace kesto
