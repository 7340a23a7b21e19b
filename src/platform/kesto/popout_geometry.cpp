#include "platform/kesto/popout_geometry.hpp"

#include "platform/kesto/application.hpp"
#include "platform/kesto/screen_coordinates.hpp"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kesto {
namespace {

bool Finite(double value) { return std::isfinite(value); }

// The margins of a shown, decorated window; none before the window system framed it.
std::optional<QMargins> OwnMargins(const QWidget& window) {
    if (!window.isVisible()) return std::nullopt;
    const QRect frame = window.frameGeometry();
    const QRect content = window.geometry();
    if (frame == content) return std::nullopt;
    return QMargins(content.left() - frame.left(), content.top() - frame.top(),
                    frame.right() - content.right(), frame.bottom() - content.bottom());
}

// Half-open, as screens tile: a point on the shared edge of two belongs to one of them.
bool Contains(const QRectF& rect, double x, double y) {
    return x >= rect.left() && x < rect.left() + rect.width() && y >= rect.top() &&
           y < rect.top() + rect.height();
}

const QScreen* ScreenFor(const WindowGeometry& request) {
    if (Finite(request.x) && Finite(request.y)) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (Contains(screen::ToUpward(QRectF(screen->geometry())), request.x, request.y)) return screen;
        }
    }
    if (const QMainWindow* main = MainWindow(); main && main->screen()) return main->screen();
    return QGuiApplication::primaryScreen();
}

double Dimension(double requested, double fallback, double largest, double smallest) {
    const double wanted = Finite(requested) && requested > 0 ? requested : fallback;
    return std::max(std::min(wanted, largest), smallest);
}

} // namespace

QMargins FrameMargins(const QWidget& window) {
    if (const std::optional<QMargins> own = OwnMargins(window)) return *own;
    if (const QMainWindow* main = MainWindow(); main && main != &window) {
        if (const std::optional<QMargins> shared = OwnMargins(*main)) return *shared;
    }
    return {};
}

QRectF ClampedWindowFrame(const QWidget& window, const WindowGeometry& request, QSizeF minimumContent) {
    const QScreen* screen = ScreenFor(request);
    const QRectF visible = screen ? screen::ToUpward(QRectF(screen->availableGeometry())) : QRectF();
    const double contentW =
        Dimension(request.w, defaultContentSize.width(), visible.width(), minimumContent.width());
    const double contentH = Dimension(request.h, defaultContentSize.height(),
                                      visible.height() - titleBarAllowance, minimumContent.height());
    const QMargins margins = FrameMargins(window);
    const double frameW = contentW + margins.left() + margins.right();
    const double frameH = contentH + margins.top() + margins.bottom();

    const bool placed = Finite(request.x) && Finite(request.y);
    double x = placed ? request.x : visible.x() + visible.width() / 2 - frameW / 2;
    double y = placed ? request.y : visible.y() + visible.height() / 2 - frameH / 2;
    // The bottom left corner stays on the visible area, and the window does not stick out to the
    // right or above unless it is larger than that area.
    x = std::max(visible.x(), std::min(x, visible.x() + visible.width() - frameW));
    y = std::max(visible.y(), std::min(y, visible.y() + visible.height() - frameH));
    return {x, y, frameW, frameH};
}

QRectF CurrentWindowFrame(const QWidget& window) {
    const QMargins margins = FrameMargins(window);
    return screen::ToUpward(QRectF(window.geometry().marginsAdded(margins)));
}

WindowGeometry CurrentWindowGeometry(const QWidget& window) {
    const QRectF frame = CurrentWindowFrame(window);
    return {frame.x(), frame.y(), double(window.width()), double(window.height())};
}

QRect ContentForFrame(const QWidget& window, const QRectF& frame) {
    const QRectF downward = screen::FromUpward(frame);
    const QPoint topLeft(static_cast<int>(std::lround(downward.x())),
                         static_cast<int>(std::lround(downward.y())));
    const QSize size(static_cast<int>(std::lround(downward.width())),
                     static_cast<int>(std::lround(downward.height())));
    return QRect(topLeft, size).marginsRemoved(FrameMargins(window));
}

} // namespace kesto
