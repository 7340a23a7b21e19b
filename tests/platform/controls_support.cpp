#include "platform/controls_support.hpp"

#include "platform/kesto/native.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

#include "support/temp_dir.hpp"

#include <cstdlib>
#include <string>

namespace fake {

namespace {

// Before any test: no display, and preferences in a fresh folder of their own.
[[maybe_unused]] const bool environmentReady = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Removed again when the test program exits.
    static const test_support::TempDir folder;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    ::unsetenv("QIV_KESTO_PREFS_SUITE");
    return true;
}();

} // namespace

TestWindow::TestWindow() {
    kesto::EnsureApplication();
    window_ = std::make_unique<QWidget>();
    window_->resize(1000, 700);
    window_->show();
    window_->activateWindow();
    WaitUntil([this] { return window_->isActiveWindow(); });
}

TestWindow::~TestWindow() {
    window_.reset();
    kesto::ClearCanvases();
}

kesto::KestoCanvas& TestWindow::addCanvas(std::int32_t surface, QRect geometry) {
    auto* canvas = new kesto::KestoCanvas(surface, window_.get());
    kesto::RegisterCanvas(*canvas);
    canvas->setGeometry(geometry);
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
    // A move reports the buttons held, a press or release the button that changed.
    const bool held = type != QEvent::MouseButtonRelease && button != Qt::NoButton;
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, local, widget.mapToGlobal(local), changed,
                      held ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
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
