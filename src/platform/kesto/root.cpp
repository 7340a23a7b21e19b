#include "platform/kesto/root.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kesto {

namespace {

// Without a main window the core lays out for a title bar over the content; here the title bar
// is the window manager's, outside the root, as on a full-screen window.
constexpr double headerWithoutWindow = 38;
constexpr double insetWithoutWindow = 76;
constexpr double headerBelowTitleBar = 34;
constexpr std::uint32_t fallbackAccent = 0x0A84FFFF;

// The rounded inner corner: the gap below the header plus this, within the room there is.
constexpr double filletBase = 10;
// Cubic Bézier control distance of a quarter circle, as a fraction of its radius.
constexpr double quarterArc = 0.5522847498;

QRect pixelRect(const QivRect& rect) {
    const double w = std::max(rect.w, 0.0);
    const double h = std::max(rect.h, 0.0);
    const int x0 = static_cast<int>(std::lround(rect.x));
    const int y0 = static_cast<int>(std::lround(rect.y));
    return QRect(x0, y0, static_cast<int>(std::lround(rect.x + w)) - x0,
                 static_cast<int>(std::lround(rect.y + h)) - y0);
}

} // namespace

// A widget that paints one antialiased path in one colour: filled, or stroked as a hairline.
class PathWidget : public QWidget {
public:
    enum class Paint : std::uint8_t { fill, hairline };

    PathWidget(QWidget* parent, Paint paint) : QWidget(parent), paint_(paint) {
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void setPath(const QPainterPath& path, const QColor& colour) {
        path_ = path;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (paint_ == Paint::fill)
            painter.fillPath(path_, colour_);
        else
            painter.strokePath(path_, QPen(colour_, 1));
    }

private:
    Paint paint_;
    QPainterPath path_;
    QColor colour_;
};

// The chrome surface: the sidebar and header canvases sit on it; it paints the solid panel under
// them and takes presses in the header band and the sidebar column, and nowhere else.
class KestoChromeContent : public PathWidget {
public:
    explicit KestoChromeContent(KestoRoot& root) : PathWidget(&root, Paint::fill), root_(root) {}

protected:
    void mousePressEvent(QMouseEvent* event) override { press(event, 1); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { press(event, 2); }

private:
    void press(QMouseEvent* event, int clicks) {
        const QPointF point = event->position();
        const bool inBand = point.y() >= 0 && point.y() < root_.headerHeight();
        if (!inBand && !root_.visibleSidebar().contains(point)) {
            event->ignore();
            return;
        }
        if (event->button() == Qt::LeftButton && inBand) DragOrZoomWindow(window(), clicks);
    }

    KestoRoot& root_;
};

// The hairline along the chrome's inner edge, above the sidebar and header canvases.
class KestoChromeBorder : public PathWidget {
public:
    explicit KestoChromeBorder(QWidget* parent) : PathWidget(parent, Paint::hairline) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

ChromeShape ComputeChromeShape(const QRectF& root, const QivSurfaceLayout& layout) {
    const QivRect& sidebar = layout.surfaces[QIV_SURFACE_SIDEBAR];
    const QivRect& header = layout.surfaces[QIV_SURFACE_HEADER];
    const QivRect& workspace = layout.surfaces[QIV_SURFACE_WORKSPACE];
    ChromeShape shape;
    shape.visibleSidebar = root.intersected(QRectF(sidebar.x, 0, std::max(sidebar.w, 0.0), root.height()));
    shape.headerHeight = header.h;
    const double gap = workspace.y - header.h;
    const double band = std::min(root.height(), std::max(header.h, 0.0));
    const double y1 = root.top() + band;
    const QRectF& column = shape.visibleSidebar;

    shape.fill.setFillRule(Qt::WindingFill);
    shape.fill.addRect(QRectF(root.left(), root.top(), root.width(), band));
    if (column.isEmpty()) {
        if (band > 0 && band < root.height()) {
            shape.border.moveTo(root.left(), y1 - 0.5);
            shape.border.lineTo(root.right(), y1 - 0.5);
        }
        return shape;
    }
    shape.fill.addRect(column);

    // The fillet opens away from the window edge the sidebar leans on.
    const bool toRight = column.left() == root.left();
    const double edge = toRight ? column.right() : column.left();
    const double room = toRight ? root.right() - edge : edge - root.left();
    const double direction = toRight ? 1 : -1;
    const double radius =
        std::min({gap > 0 ? gap + filletBase : filletBase, column.width(), room, root.height() - band});
    if (radius > 0) {
        QPainterPath fillet;
        const QPointF top(edge + direction * radius, y1);
        const QPointF side(edge, y1 + radius);
        fillet.moveTo(edge, y1);
        fillet.lineTo(top);
        fillet.cubicTo(QPointF(top.x() - direction * radius * quarterArc, y1),
                       QPointF(edge, side.y() - radius * quarterArc), side);
        fillet.closeSubpath();
        shape.fill.addPath(fillet);
    }
    if (band > 0 && band < root.height() && room > 0) {
        // Half a point inside the shape: above the band's lower edge, inside the sidebar's edge.
        const double arcRadius = radius + 0.5;
        const QPointF centre(edge + direction * radius, y1 + radius);
        const QRectF circle(centre.x() - arcRadius, centre.y() - arcRadius, 2 * arcRadius, 2 * arcRadius);
        shape.border.moveTo(toRight ? root.right() : root.left(), y1 - 0.5);
        shape.border.lineTo(centre.x(), y1 - 0.5);
        shape.border.arcTo(circle, 90, toRight ? 90 : -90);
        shape.border.lineTo(edge - direction * 0.5, root.bottom());
    }
    return shape;
}

KestoRoot::KestoRoot(std::array<KestoCanvas*, 5> canvases, QWidget* parent)
    : QWidget(parent), canvases_(canvases) {
    setAttribute(Qt::WA_NoSystemBackground);
    for (KestoCanvas* canvas : canvases_) canvas->setParent(this);
}

void KestoRoot::rebuildChrome() {
    KestoCanvas* sidebar = canvases_[QIV_SURFACE_SIDEBAR];
    KestoCanvas* header = canvases_[QIV_SURFACE_HEADER];
    sidebar->setParent(this);
    header->setParent(this);
    delete chrome_.data();
    chrome_ = new KestoChromeContent(*this);
    chrome_->setGeometry(rect());
    sidebar->setParent(chrome_);
    header->setParent(chrome_);
    border_ = new KestoChromeBorder(chrome_);
    border_->setGeometry(rect());
    // Bottom to top: backdrop, chrome (sidebar, header, border), workspace, watchlist panel.
    canvases_[QIV_SURFACE_BACKDROP]->lower();
    chrome_->stackUnder(canvases_[QIV_SURFACE_WORKSPACE]);
    border_->raise();
    for (QWidget* widget : {static_cast<QWidget*>(chrome_.data()), static_cast<QWidget*>(sidebar),
                            static_cast<QWidget*>(header), static_cast<QWidget*>(border_.data())}) {
        widget->show();
    }
    applyTheme(theme::Current());
    setNeedsLayout();
}

void KestoRoot::applyTheme(const theme::Colours& colours) {
    if (chrome_ != nullptr) chrome_->setPath(shape_.fill, colours.solidPanel);
    if (border_ != nullptr) border_->setPath(shape_.border, colours.chromeBorder);
    canvases_[QIV_SURFACE_WATCHLIST_PANEL]->setPanelBackground(colours.solidPanel, 8);
}

void KestoRoot::layoutIfNeeded() {
    if (needsLayout_) layoutNow();
}

void KestoRoot::layoutNow() {
    if (layingOut_) {
        needsLayout_ = true;
        return;
    }
    layingOut_ = true;
    // A layout may ask for another (the core's layout reads the sidebar spring); one more pass
    // settles it.
    for (int pass = 0; pass < 2; ++pass) {
        needsLayout_ = false;
        QivSurfaceLayout layout{};
        qiv_layout(&layout, width(), height());
        canvases_[QIV_SURFACE_BACKDROP]->setGeometry(rect());
        if (chrome_ != nullptr) chrome_->setGeometry(rect());
        if (border_ != nullptr) border_->setGeometry(rect());
        for (std::int32_t id = QIV_SURFACE_SIDEBAR; id <= QIV_SURFACE_WATCHLIST_PANEL; ++id) {
            const QivRect& frame = layout.surfaces[id];
            KestoCanvas* canvas = canvases_[static_cast<std::size_t>(id)];
            canvas->setGeometry(pixelRect(frame));
            canvas->setVisible(std::min(frame.w, frame.h) > 0);
            canvas->setNeedsDisplay();
        }
        shape_ = ComputeChromeShape(QRectF(rect()), layout);
        applyTheme(theme::Current());
        canvases_[QIV_SURFACE_BACKDROP]->setNeedsDisplay();
        if (!needsLayout_) break;
    }
    layingOut_ = false;
}

void KestoRoot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutNow();
}

void DragOrZoomWindow(QWidget* window, int clicks) {
    if (nativeShuttingDown || NativeConfirmationOpen() || window == nullptr || !window->isVisible()) return;
    if (clicks == 2) {
        const bool resizable = window->minimumSize() != window->maximumSize();
        if (!resizable || window->isFullScreen()) return;
        window->isMaximized() ? window->showNormal() : window->showMaximized();
        return;
    }
    if (QWindow* handle = window->windowHandle()) handle->startSystemMove();
}

std::int32_t SurfaceForWindow(const QWidget* window) {
    if (window == nullptr) return -1;
    if (window == MainWindow()) return QIV_SURFACE_WORKSPACE;
    for (const auto& [surface, canvas] : Canvases()) {
        if (surface >= QIV_SURFACE_FIRST_POPOUT && canvas != nullptr && canvas->window() == window)
            return surface;
    }
    return -1;
}

} // namespace kesto

using namespace kesto;

extern "C" void kesto_chrome_metrics(double* headerHeight, double* leadingInset) {
    const bool windowed = MainWindow() != nullptr;
    if (headerHeight != nullptr) *headerHeight = windowed ? headerBelowTitleBar : headerWithoutWindow;
    if (leadingInset != nullptr) *leadingInset = windowed ? 0 : insetWithoutWindow;
}

extern "C" uint32_t kesto_accent_color(void) {
    if (QCoreApplication::instance() == nullptr) return fallbackAccent;
    const QColor accent = theme::DesktopAccent().toRgb();
    if (!accent.isValid()) return fallbackAccent;
    return static_cast<std::uint32_t>(accent.red()) << 24 | static_cast<std::uint32_t>(accent.green()) << 16 |
           static_cast<std::uint32_t>(accent.blue()) << 8 | 0xFFu;
}

extern "C" void kesto_relayout(void) {
    if (KestoRoot* root = MainRoot()) {
        root->setNeedsLayout();
        root->layoutNow();
    }
    kesto_redraw();
}

extern "C" void kesto_flush(void) {
    if (nativeShuttingDown) return;
    if (KestoRoot* root = MainRoot()) root->layoutIfNeeded();
    const auto canvases = CanvasesSnapshot();
    for (const auto& [surface, canvas] : canvases) {
        if (canvas == nullptr || !canvas->isVisibleTo(canvas->window()) || canvas->width() <= 0 ||
            canvas->height() <= 0) {
            continue;
        }
        if (surface >= QIV_SURFACE_FIRST_POPOUT)
            QApplication::sendPostedEvents(canvas->window(), QEvent::LayoutRequest);
        canvas->displayIfNeeded();
    }
}
