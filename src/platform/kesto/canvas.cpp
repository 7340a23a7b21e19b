#include "platform/kesto/canvas.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/chart_menu.hpp"
#include "platform/kesto/drawing/frame.hpp"
#include "platform/kesto/drawing/mapped_image.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/redraw.hpp"
#include "platform/kesto/root.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

namespace kesto {

bool nativeShuttingDown = false;

namespace {

std::map<std::int32_t, QPointer<KestoCanvas>>& registry() {
    static std::map<std::int32_t, QPointer<KestoCanvas>> canvases;
    return canvases;
}

// Every canvas alive, registered or not, by address.
std::unordered_set<const QObject*>& liveCanvases() {
    static std::unordered_set<const QObject*> canvases;
    return canvases;
}

std::vector<FrameHooks>& frameHooks() {
    static std::vector<FrameHooks> hooks;
    return hooks;
}

KestoCanvas* activeDrawCanvas = nullptr;
double drawOpacity = 1.0;

// A classic wheel reports steps of 120; the core takes points, as trackpads give them.
constexpr double wheelStepUnits = 120.0;
constexpr double pointsPerWheelLine = 10.0;

// A canvas keeps a band image only when that spares this much of its whole image or more.
constexpr qint64 minimumBandSavingBytes = 1 << 20;
constexpr qint64 bytesPerPixel = 4;
constexpr int opaqueAlpha = 255;

struct AccessibleText {
    const char* name;
    const char* description;
};

AccessibleText accessibleText(std::int32_t surface) {
    static constexpr const char* chartValue =
        "Financial price chart. Scroll to zoom, drag to pan, double click or press Ctrl-0 to reset.";
    switch (surface) {
    case QIV_SURFACE_BACKDROP:
        return {"Market workspace", nullptr};
    case QIV_SURFACE_SIDEBAR:
        return {"Navigation", nullptr};
    case QIV_SURFACE_HEADER:
        return {"Chart toolbar", nullptr};
    case QIV_SURFACE_WORKSPACE:
        return {"Interactive price chart. Scroll to zoom; drag to pan; double click to reset.", chartValue};
    case QIV_SURFACE_WATCHLIST_PANEL:
        return {"Market watchlist", nullptr};
    default:
        return {"Floating terminal pane", chartValue};
    }
}

Qt::CursorShape cursorShape(std::int32_t kind) {
    static constexpr Qt::CursorShape shapes[KESTO_CURSOR_COUNT] = {
        Qt::ArrowCursor,   Qt::CrossCursor,   Qt::OpenHandCursor,     Qt::ClosedHandCursor,
        Qt::SizeHorCursor, Qt::SizeVerCursor, Qt::PointingHandCursor,
    };
    return kind >= 0 && kind < KESTO_CURSOR_COUNT ? shapes[kind] : Qt::ArrowCursor;
}

} // namespace

// ---- Shared native state -------------------------------------------------------------------

KestoCanvas* CanvasForSurface(std::int32_t surface) {
    const auto found = registry().find(surface);
    return found == registry().end() ? nullptr : found->second.data();
}

QWidget* CanvasWidget(std::int32_t surface) { return CanvasForSurface(surface); }
KestoCanvas* ActiveDrawCanvas() { return activeDrawCanvas; }
double DrawOpacity() { return drawOpacity; }
void SetDrawOpacity(double opacity) { drawOpacity = opacity; }

bool NativeConfirmationOpen() { return QApplication::activeModalWidget() != nullptr; }

void ActivateSurface(std::int32_t surface) {
    if (NativeConfirmationOpen()) return;
    if ((surface < QIV_SURFACE_FIRST_POPOUT && surface != QIV_SURFACE_WORKSPACE) ||
        CanvasForSurface(surface) == nullptr) {
        surface = QIV_SURFACE_WORKSPACE;
    }
    FocusState& focus = Focus();
    focus.activeSurface = surface;
    focus.commandSurface = surface;
    focus.transferringCommandFocus = false;
    focus.popoutBeforeMain = 0;
    if (!nativeShuttingDown && focus.programmaticFocusDepth == 0) qiv_popout_focused(surface);
}

void RegisterFrameHooks(FrameHooks hooks) { frameHooks().push_back(hooks); }

const std::map<std::int32_t, QPointer<KestoCanvas>>& Canvases() { return registry(); }

std::map<std::int32_t, QPointer<KestoCanvas>> CanvasesSnapshot() { return registry(); }

void RegisterCanvas(KestoCanvas& canvas) { registry()[canvas.surface()] = &canvas; }

void UnregisterCanvas(std::int32_t surface, const KestoCanvas* canvas) {
    const auto found = registry().find(surface);
    if (found != registry().end() && found->second.data() == canvas) registry().erase(found);
}

void ClearCanvases() { registry().clear(); }

bool IsCanvas(const QObject* object) { return liveCanvases().contains(object); }

bool WindowCanBeSeen(const QWidget* window) {
    return window == nullptr || (window->isVisible() && !window->isMinimized());
}

double MediaSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- The canvas ------------------------------------------------------------------------------

KestoCanvas::KestoCanvas(std::int32_t surface, QWidget* parent) : QWidget(parent), surface_(surface) {
    liveCanvases().insert(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setMouseTracking(tracksMoves());
    const bool focusable = surface == QIV_SURFACE_WORKSPACE || surface >= QIV_SURFACE_FIRST_POPOUT;
    setFocusPolicy(focusable ? Qt::ClickFocus : Qt::NoFocus);
    const AccessibleText text = accessibleText(surface);
    setAccessibleName(QString::fromUtf8(text.name));
    if (text.description != nullptr) setAccessibleDescription(QString::fromUtf8(text.description));
}

KestoCanvas::~KestoCanvas() {
    liveCanvases().erase(this);
    for (const FrameHooks& hooks : frameHooks()) {
        if (hooks.destroyed != nullptr) hooks.destroyed(*this);
    }
    UnregisterCanvas(surface_, this);
}

bool KestoCanvas::isCurrent() const { return CanvasForSurface(surface_) == this; }

void KestoCanvas::setNeedsDisplay() {
    needsDisplay_ = true;
    ScheduleDisplay();
}

void KestoCanvas::displayIfNeeded() {
    // Hidden canvases keep their mark and draw once shown; an unexposed window still draws.
    if (!needsDisplay_ || !isVisibleTo(window())) return;
    render();
}

void KestoCanvas::setPanelBackground(std::optional<QColor> colour, double radius) {
    panelColour_ = colour;
    panelRadius_ = radius;
    setNeedsDisplay();
}

void KestoCanvas::setCursorKind(std::int32_t kind) {
    if (kind == cursorKind_) return;
    cursorKind_ = kind;
    setCursor(cursorShape(kind));
}

void KestoCanvas::render() {
    if (nativeShuttingDown || !isCurrent()) return;
    if (rendering_) {
        // Asked to draw itself from inside its own frame: one more frame follows.
        needsDisplay_ = true;
        ScheduleDisplay();
        return;
    }
    needsDisplay_ = false;
    const double ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)),
                       static_cast<int>(std::ceil(height() * ratio)));
    if (pixels.isEmpty()) {
        image_ = QImage();
        band_.reset();
        update();
        return;
    }
    const std::optional<QRect> band = bandFor(pixels, ratio);
    const QSize held = band ? band->size() : pixels;
    if (image_.size() != held || image_.devicePixelRatio() != ratio || band != band_) {
        image_ = drawing::MappedImage(held, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(ratio);
        band_ = band;
        bandCanvas_ = pixels;
        memo_ = {};
        recorder_.forget();
    }
    // A panel is painted first; otherwise the frame's first drawing call clears the image, or
    // covers it whole and leaves it be.
    std::optional<QSize> clear = held;
    if (panelColour_) {
        image_.fill(Qt::transparent);
        clear.reset();
        memo_ = {};
    }

    rendering_ = true;
    const QPointer<KestoCanvas> self(this);
    bool repeated = false;
    {
        QPainter painter(&image_);
        if (band_) painter.translate(-QPointF(band_->topLeft()) / ratio);
        const QRectF bounds(0, 0, width(), height());
        if (panelColour_) drawing::FillRounded(painter, bounds, panelRadius_, *panelColour_);
        canvasFromDevice_ = painter.deviceTransform().inverted();
        beginFrame();
        KestoCanvas* previousCanvas = activeDrawCanvas;
        const double previousOpacity = drawOpacity;
        activeDrawCanvas = this;
        drawOpacity = 1.0;
        {
            drawing::FrameScope frame(painter, clear, &memo_);
            // A panel is painted before the frame, so a panel's frames are painted as they come.
            drawing::RecordScope recording(panelColour_ ? nullptr : &recorder_, painter.deviceTransform(),
                                           painter.opacity());
            qiv_draw(surface_, width(), height());
            repeated = self != nullptr && recording.repeats();
            if (repeated) frame.keepImage();
        }
        drawOpacity = previousOpacity;
        activeDrawCanvas = previousCanvas;
        if (self == nullptr) return;
        if (panelColour_) cutCorners(painter, bounds);
    }
    endFrame();
    rendering_ = false;
    if (band_ && !frameInBand()) {
        // The frame drew beyond its band, or not over one opaque fill: it is drawn again over the
        // whole canvas.
        band_.reset();
        memo_ = {};
        render();
        return;
    }
    // Pulses and flashes lie over the image, painted with the window: a repeated frame leaves the
    // window as it is unless it shows such effects, or the frame before it did.
    const bool effects = pulseCount_ > 0 || flashCount_ > 0;
    if (!repeated || effects || effectsShown_) update();
    effectsShown_ = effects;
}

// The band of the canvas that the last frame drew over its opaque fill, widened to whole points;
// none when the image is to hold the whole canvas.
std::optional<QRect> KestoCanvas::bandFor(const QSize& pixels, double ratio) const {
    const QSize lastCanvas = band_ ? bandCanvas_ : image_.size();
    if (panelColour_ || ratio != std::floor(ratio) || image_.devicePixelRatio() != ratio ||
        lastCanvas != pixels || !memo_.fill || qAlpha(*memo_.fill) != opaqueAlpha ||
        memo_.pixels != image_.size())
        return std::nullopt;
    const int step = static_cast<int>(ratio);
    const QRect drawn =
        memo_.touched.translated(band_ ? band_->topLeft() : QPoint()) & QRect(QPoint(), pixels);
    const auto down = [step](int value) { return value / step * step; };
    const auto up = [step](int value) { return (value + step - 1) / step * step; };
    // A frame that only fills keeps a band of one point.
    const QRect band = drawn.isEmpty() ? QRect(0, 0, step, step)
                                       : QRect(QPoint(down(drawn.left()), down(drawn.top())),
                                               QPoint(up(drawn.right() + 1) - 1, up(drawn.bottom() + 1) - 1));
    const qint64 spared =
        (qint64{pixels.width()} * pixels.height() - qint64{band.width()} * band.height()) * bytesPerPixel;
    if (spared < minimumBandSavingBytes) return std::nullopt;
    return band;
}

// The frame just drawn into a band filled it first with one opaque colour and drew nothing of the
// canvas outside the band.
bool KestoCanvas::frameInBand() const {
    const QRect drawn = memo_.touched & QRect(-band_->topLeft(), bandCanvas_);
    return memo_.fill && qAlpha(*memo_.fill) == opaqueAlpha && memo_.pixels == image_.size() &&
           (drawn.isEmpty() || QRect(QPoint(), image_.size()).contains(drawn));
}

// Cuts the drawing to the panel's rounded corners: what lies outside them is wiped, antialiased,
// and the four corner squares are the only pixels that this touches.
void KestoCanvas::cutCorners(QPainter& painter, const QRectF& bounds) const {
    const double r = std::clamp(panelRadius_, 0.0, std::min(bounds.width(), bounds.height()) / 2);
    if (r <= 0) return;
    QPainterPath outside;
    outside.addRect(bounds);
    outside.addRoundedRect(bounds, r, r);
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // A point of room past the arc for its antialiased edge.
    const double side = std::min(r + 1, std::min(bounds.width(), bounds.height()) / 2);
    const QRectF corners[] = {
        {bounds.left(), bounds.top(), side, side},
        {bounds.right() - side, bounds.top(), side, side},
        {bounds.left(), bounds.bottom() - side, side, side},
        {bounds.right() - side, bounds.bottom() - side, side, side},
    };
    for (const QRectF& corner : corners) {
        painter.setClipRect(corner);
        painter.drawPath(outside);
    }
    painter.setClipping(false);
}

void KestoCanvas::beginFrame() {
    hoverTipCount_ = 0;
    pulseCount_ = 0;
    flashCount_ = 0;
    for (const FrameHooks& hooks : frameHooks()) {
        if (hooks.begin != nullptr) hooks.begin(*this);
    }
}

void KestoCanvas::endFrame() {
    for (std::size_t i = pulseCount_; i < pulses_.size(); ++i) pulses_[i].visible = false;
    for (std::size_t i = flashCount_; i < flashes_.size(); ++i) flashes_[i].visible = false;
    hoverTips_.resize(hoverTipCount_);
    for (const FrameHooks& hooks : frameHooks()) {
        if (hooks.end != nullptr) hooks.end(*this);
    }
}

void KestoCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (band_) {
        // The fill is opaque and the band's image drawn over it.
        painter.fillRect(rect(), QColor::fromRgba(*memo_.fill));
        painter.drawImage(QPointF(band_->topLeft()) / image_.devicePixelRatio(), image_);
    } else if (!image_.isNull()) {
        painter.drawImage(QPointF(0, 0), image_);
    }
    paintEffects(painter);
}

void KestoCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setNeedsDisplay();
}

void KestoCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (needsDisplay_) ScheduleDisplay();
}

// ---- Input -----------------------------------------------------------------------------------

bool KestoCanvas::acceptsInput() const { return !nativeShuttingDown && isCurrent(); }

bool KestoCanvas::tracksMoves() const {
    return surface_ == QIV_SURFACE_HEADER || surface_ == QIV_SURFACE_WORKSPACE ||
           surface_ >= QIV_SURFACE_FIRST_POPOUT;
}

void KestoCanvas::pointer(const QPointF& position, QivPointerKind kind, double dx, double dy) {
    qiv_pointer(surface_, static_cast<std::int32_t>(kind), position.x(), position.y(), dx, dy);
}

void KestoCanvas::press(const QPointF& position, int clicks) {
    if (!acceptsInput() || NativeConfirmationOpen()) return;
    if (surface_ == QIV_SURFACE_SIDEBAR) return;
    if (surface_ == QIV_SURFACE_HEADER) {
        DragOrZoomWindow(window(), clicks);
        return;
    }
    previousDragPoint_ = position;
    hasDragPoint_ = true;
    ActivateSurface(surface_);
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    pointer(position, clicks == 2 ? QIV_POINTER_DOUBLE_CLICK : QIV_POINTER_PRESS);
}

void KestoCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    press(event->position(), 1);
}

void KestoCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    press(event->position(), 2);
}

void KestoCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (!acceptsInput()) return;
    hasDragPoint_ = false;
    pointer(event->position(), QIV_POINTER_RELEASE);
}

void KestoCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!acceptsInput()) return;
    const QPointF position = event->position();
    if (event->buttons() & Qt::LeftButton) {
        const QPointF delta = hasDragPoint_ ? position - previousDragPoint_ : QPointF();
        previousDragPoint_ = position;
        hasDragPoint_ = true;
        pointer(position, QIV_POINTER_DRAG, delta.x(), delta.y());
        return;
    }
    if (tracksMoves() && window()->isActiveWindow()) pointer(position, QIV_POINTER_MOVE);
}

void KestoCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!acceptsInput() || !tracksMoves() || !window()->isActiveWindow()) return;
    const QPointF position = mapFromGlobal(QCursor::pos());
    pointer(position, QIV_POINTER_LEAVE);
    kesto_set_cursor(surface_, KESTO_CURSOR_ARROW);
    setCursor(Qt::ArrowCursor);
}

void KestoCanvas::wheelEvent(QWheelEvent* event) {
    if (!acceptsInput()) return;
    QPointF delta = event->pixelDelta();
    if (delta.isNull()) {
        const double pointsPerStep = QApplication::wheelScrollLines() * pointsPerWheelLine;
        delta = QPointF(event->angleDelta()) / wheelStepUnits * pointsPerStep;
    }
    pointer(event->position(), QIV_POINTER_SCROLL, delta.x(), delta.y());
}

void KestoCanvas::contextMenuEvent(QContextMenuEvent* event) {
    if (!acceptsInput()) return;
    const QPointF at = event->pos();
    if (chart_menu::ShowAt(surface_, at.x(), at.y(), event->globalPos())) event->accept();
}

bool KestoCanvas::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        if (nativeShuttingDown || NativeConfirmationOpen()) return true;
        for (const HoverTip& tip : hoverTips_) {
            if (tip.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), PlainToolTip(tip.text), this, tip.rect.toAlignedRect());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && acceptsInput() &&
            std::isfinite(gesture->value())) {
            qiv_magnify(surface_, gesture->position().x(), gesture->position().y(), gesture->value());
        }
        return true;
    }
    case QEvent::ScreenChangeInternal:
        // Another screen may have another pixel ratio: the next frame renders at it.
        setNeedsDisplay();
        break;
    case QEvent::ChildAdded:
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// A press over a core-drawn scrollbar belongs to the canvas even where a native control lies on
// top; the drag and release of that press follow it.
bool KestoCanvas::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* child = qobject_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (child == nullptr || child->parentWidget() != this) return false;
    const QPointF position = mapFromGlobal(mouse->globalPosition());
    const bool pressing = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (pressing && mouse->button() == Qt::LeftButton && acceptsInput() &&
        qiv_scrollbar_hit(surface_, position.x(), position.y()) != 0) {
        redirectedFrom_ = child;
        press(position, type == QEvent::MouseButtonDblClick ? 2 : 1);
        return true;
    }
    if (redirectedFrom_ != child || pressing) return false;
    if (type == QEvent::MouseMove) {
        QMouseEvent moved(QEvent::MouseMove, position, mouse->globalPosition(), mouse->button(),
                          mouse->buttons(), mouse->modifiers());
        mouseMoveEvent(&moved);
        return true;
    }
    redirectedFrom_ = nullptr;
    if (mouse->button() == Qt::LeftButton && acceptsInput()) {
        hasDragPoint_ = false;
        pointer(position, QIV_POINTER_RELEASE);
    }
    return true;
}

QString PlainToolTip(const QString& text) {
    // A tooltip that looks like markup would be shown as rich text; escaped, it shows as written.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<p style=\"white-space:pre\">") + escaped + QLatin1String("</p>");
}

} // namespace kesto

using namespace kesto;

extern "C" void kesto_set_cursor(int32_t surface, int32_t kind) {
    if (surface < 0 || nativeShuttingDown || kind < 0 || kind >= KESTO_CURSOR_COUNT) return;
    if (KestoCanvas* canvas = CanvasForSurface(surface)) canvas->setCursorKind(kind);
}
