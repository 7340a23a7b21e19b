#include "support/test_canvas.hpp"

#include "platform/kesto.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kesto {

bool nativeShuttingDown = false;

namespace {

std::map<std::int32_t, Canvas*>& Canvases() {
    static std::map<std::int32_t, Canvas*> canvases;
    return canvases;
}

std::vector<FrameHooks>& Hooks() {
    static std::vector<FrameHooks> hooks;
    return hooks;
}

Canvas* activeCanvas = nullptr;

} // namespace

Canvas::Canvas(std::int32_t id, QWidget* parent) : QWidget(parent), surface(id) { Canvases()[id] = this; }

Canvas::~Canvas() {
    for (const FrameHooks& hooks : Hooks()) {
        if (hooks.destroyed) hooks.destroyed(*this);
    }
    if (auto found = Canvases().find(surface); found != Canvases().end() && found->second == this) {
        Canvases().erase(found);
    }
}

void Canvas::drawNow() {
    if (nativeShuttingDown || CanvasForSurface(surface) != this) return;
    for (const FrameHooks& hooks : Hooks()) {
        if (hooks.begin) hooks.begin(*this);
    }
    Canvas* previous = activeCanvas;
    activeCanvas = this;
    ++frames;
    if (frame) frame();
    activeCanvas = previous;
    for (const FrameHooks& hooks : Hooks()) {
        if (hooks.end) hooks.end(*this);
    }
    update();
}

Canvas* CanvasForSurface(std::int32_t surface) {
    auto found = Canvases().find(surface);
    return found == Canvases().end() ? nullptr : found->second;
}

QWidget* CanvasWidget(std::int32_t surface) { return CanvasForSurface(surface); }
Canvas* ActiveDrawCanvas() { return activeCanvas; }
double DrawOpacity() { return activeCanvas ? fake::native().frameOpacity : 1.0; }
bool NativeConfirmationOpen() { return fake::native().confirmationOpen; }
void ActivateSurface(std::int32_t surface) { fake::native().activated.push_back(surface); }
void DrawCanvasNow(Canvas& canvas) { canvas.drawNow(); }
void TerminateApplication() { ++fake::native().terminations; }

QFont Font(std::int32_t weight, std::int32_t mono, double size) {
    QFont font(mono != 0 ? QStringLiteral("monospace") : QStringLiteral("sans-serif"));
    font.setPointSizeF(size);
    font.setWeight(weight >= 2 ? QFont::DemiBold : QFont::Normal);
    return font;
}

void RegisterFrameHooks(FrameHooks hooks) { Hooks().push_back(hooks); }

} // namespace kesto

extern "C" {
int32_t kesto_get_theme(void) { return fake::native().theme; }
int32_t kesto_reduce_motion(void) { return fake::native().reduceMotion; }
void kesto_redraw(void) { ++fake::native().redraws; }
}

namespace fake {

Native& native() {
    static Native instance;
    return instance;
}

void ResetNative() { native() = Native{}; }

TestWindow::TestWindow() : window_(std::make_unique<QWidget>()) {
    window_->resize(1000, 700);
    window_->show();
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    WaitUntil([this] { return window_->isActiveWindow(); });
}

TestWindow::~TestWindow() = default;

kesto::Canvas& TestWindow::addCanvas(std::int32_t surface, QRect geometry) {
    auto* canvas = new kesto::Canvas(surface, window_.get());
    canvas->setGeometry(geometry);
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->show();
    return *canvas;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout.count()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void SendMouse(QWidget& widget, QEvent::Type type, QPointF local, Qt::MouseButton button) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove && button == Qt::NoButton
                                      ? Qt::NoButton
                                      : Qt::MouseButtons(button);
    QMouseEvent event(type, local, widget.mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void Click(QWidget& widget) {
    const QPointF centre = QRectF(widget.rect()).center();
    SendMouse(widget, QEvent::MouseButtonPress, centre);
    SendMouse(widget, QEvent::MouseButtonRelease, centre);
}

void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
}

} // namespace fake
