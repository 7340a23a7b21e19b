// A stand-in for the canvas module (platform/kesto/native.hpp): canvases that run a frame script
// between the frame hooks instead of qiv_draw, in one ordinary top-level window, plus the few
// kesto.h settings the controls read.
#pragma once

#include "platform/kesto/native.hpp"

#include <QEvent>
#include <QPointF>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kesto {

class Canvas : public QWidget {
public:
    Canvas(std::int32_t surface, QWidget* parent);
    ~Canvas() override;

    const std::int32_t surface;
    // Stands in for qiv_draw: declares the frame's controls.
    std::function<void()> frame;
    int frames = 0;

    // One frame between the hooks, as the canvas module runs it.
    void drawNow();
};

} // namespace kesto

namespace fake {

struct Native {
    bool confirmationOpen = false;
    int theme = 1;
    int reduceMotion = 0;
    // The opacity inside frames, as a frame script sets it with kesto_set_opacity.
    double frameOpacity = 1.0;
    std::vector<std::int32_t> activated;
    int redraws = 0;
    int terminations = 0;
};

Native& native();
void ResetNative();

// A shown, active top-level window holding canvases registered under their surfaces.
class TestWindow {
public:
    TestWindow();
    ~TestWindow();
    kesto::Canvas& addCanvas(std::int32_t surface, QRect geometry);
    QWidget& widget() { return *window_; }

private:
    std::unique_ptr<QWidget> window_;
};

// Processes events until the condition holds or the time-out passes; the condition's last value.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Mouse and key events delivered to a widget as the window system would deliver them.
void SendMouse(QWidget& widget, QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::LeftButton);
void Click(QWidget& widget);
void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {});

} // namespace fake
