// What the tests of native controls share: real canvases in one shown, active window on Qt's
// offscreen platform, and events delivered to widgets as the window system delivers them.
#pragma once

#include "platform/kesto/canvas.hpp"

#include <QEvent>
#include <QPointF>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace fake {

class TestWindow {
public:
    TestWindow();
    ~TestWindow();
    // A canvas registered for its surface, laid out at `geometry` in the window.
    kesto::KestoCanvas& addCanvas(std::int32_t surface, QRect geometry);
    QWidget& widget() { return *window_; }

private:
    std::unique_ptr<QWidget> window_;
};

// Processes events until the condition holds or the time-out passes; the condition's last value.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

void SendMouse(QWidget& widget, QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::LeftButton);
void Click(QWidget& widget);
void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {});

} // namespace fake
