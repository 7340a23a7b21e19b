#include "platform/kesto/frame_clock.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/root.hpp"
#include "platform/kesto/rpc.hpp"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kesto::frame_clock {

namespace {

constexpr auto interval = std::chrono::milliseconds{16};

// A hidden, minimised or newly uncovered window restarts the spacing, so the first pass after it
// reports an interval of 0.
class WindowWatch : public QObject {
public:
    explicit WindowWatch(double& lastStarted) : lastStarted_(lastStarted) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::WindowStateChange || type == QEvent::Hide || type == QEvent::Show ||
            type == QEvent::Expose) {
            lastStarted_ = 0;
        }
        return false;
    }

private:
    double& lastStarted_;
};

struct Clock {
    bool enabled = false;
    bool drawing = false;
    double lastStarted = 0;
    std::unique_ptr<QTimer> timer;
    std::unique_ptr<WindowWatch> watch;

    void start() {
        QWidget* window = MainWindow();
        if (!enabled || window == nullptr || nativeShuttingDown || timer) return;
        lastStarted = 0;
        watch = std::make_unique<WindowWatch>(lastStarted);
        window->installEventFilter(watch.get());
        timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [this] { tick(); });
        timer->start(interval);
    }

    void stop() {
        enabled = false;
        lastStarted = 0;
        timer.reset();
        watch.reset();
    }

    void tick() {
        if (!enabled || drawing || nativeShuttingDown) return;
        QWidget* window = MainWindow();
        if (window == nullptr || !window->isVisible() || window->isMinimized()) {
            lastStarted = 0;
            return;
        }
        drawing = true;
        const double started = MediaSeconds();
        const double spacing = lastStarted > 0 && started >= lastStarted ? (started - lastStarted) * 1000 : 0;
        lastStarted = started;
        if (KestoRoot* root = MainRoot()) root->layoutIfNeeded();
        const auto canvases = CanvasesSnapshot();
        for (const auto& [surface, canvas] : canvases) {
            if (surface >= QIV_SURFACE_FIRST_POPOUT && canvas != nullptr &&
                WindowCanBeSeen(canvas->window())) {
                QApplication::sendPostedEvents(canvas->window(), QEvent::LayoutRequest);
            }
        }
        const auto drawable = [](const KestoCanvas* canvas) {
            return canvas != nullptr && WindowCanBeSeen(canvas->window()) &&
                   canvas->isVisibleTo(canvas->window()) && canvas->width() > 0 && canvas->height() > 0;
        };
        for (const auto& [surface, canvas] : canvases) {
            if (drawable(canvas)) canvas->setNeedsDisplay();
        }
        for (const auto& [surface, canvas] : canvases) {
            if (drawable(canvas)) canvas->displayIfNeeded();
        }
        const double ended = MediaSeconds();
        if (enabled && !nativeShuttingDown)
            qiv_frame_timing(std::max((ended - started) * 1000, 0.0), spacing);
        drawing = false;
        ServeWaitingRpc();
    }
};

bool requested = false;
std::unique_ptr<Clock> frameClock;

} // namespace

void StartIfRequested() {
    if (requested && frameClock) {
        frameClock->enabled = true;
        frameClock->start();
    }
}

void Stop() {
    requested = false;
    if (frameClock) frameClock->stop();
}

} // namespace kesto::frame_clock

extern "C" void kesto_set_frame_timing(int32_t on) {
    using namespace kesto::frame_clock;
    requested = on != 0 && !kesto::nativeShuttingDown;
    if (!requested) {
        if (frameClock) frameClock->stop();
        return;
    }
    if (!frameClock) frameClock = std::make_unique<Clock>();
    frameClock->enabled = true;
    frameClock->start();
}
