#include "platform/kesto/sidebar_spring.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/root.hpp"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kesto::sidebar {

namespace {

// Stiffness (2π / 0.32)² and damping 4π × 0.9 / 0.32: settles in about a third of a second.
constexpr double stiffness = 385.5314219175531;
constexpr double damping = 35.34291735288517;
constexpr double maxStep = 0.1;
constexpr double stepsPerSecond = 240;
constexpr int maxSubsteps = 32;
constexpr double restDistance = 0.001;
constexpr double restSpeed = 0.01;
// Sixty steps a second.
constexpr auto frameInterval = std::chrono::milliseconds{16};

Spring spring;
bool initialised = false;
std::unique_ptr<QTimer> timer;
double lastTick = 0;

bool animationAllowed() { return kesto_reduce_motion() == 0; }

void tick() {
    const double now = MediaSeconds();
    QWidget* window = MainWindow();
    if (!animationAllowed() || window == nullptr || !window->isVisible() || window->isMinimized()) {
        spring.snap();
    } else {
        spring.advance(now - lastTick);
    }
    lastTick = now;
    if (spring.resting()) {
        timer->stop();
        lastTick = 0;
    }
    if (KestoRoot* root = MainRoot()) root->layoutNow();
    kesto_redraw();
}

} // namespace

void Spring::advance(double seconds) {
    const double dt = std::clamp(seconds, 0.0, maxStep);
    const int steps = std::clamp(static_cast<int>(std::ceil(dt * stepsPerSecond)), 1, maxSubsteps);
    const double h = dt / steps;
    for (int i = 0; i < steps; ++i) {
        velocity += h * (-stiffness * (position - target) - damping * velocity);
        position += h * velocity;
    }
    if (std::abs(position - target) < restDistance && std::abs(velocity) < restSpeed) snap();
}

void Stop() {
    if (timer) timer->stop();
    lastTick = 0;
}

} // namespace kesto::sidebar

using namespace kesto;
using namespace kesto::sidebar;

extern "C" double kesto_sidebar_progress(int32_t visible) {
    const double target = visible != 0 ? 1.0 : 0.0;
    if (initialised && MainWindow() != nullptr && !nativeShuttingDown && animationAllowed()) {
        if (target != spring.target) {
            spring.target = target;
            if (!timer) {
                timer = std::make_unique<QTimer>();
                timer->setTimerType(Qt::PreciseTimer);
                QObject::connect(timer.get(), &QTimer::timeout, tick);
            }
            if (!timer->isActive()) {
                lastTick = MediaSeconds();
                timer->start(frameInterval);
            }
        }
    } else {
        Stop();
        spring.target = target;
        spring.snap();
        initialised = true;
    }
    return std::clamp(spring.position, 0.0, 1.0);
}
