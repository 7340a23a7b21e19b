#include "platform/kesto/controls_hover.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/controls.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace kesto {
namespace {

constexpr double stiffness = (8 * std::numbers::pi) * (8 * std::numbers::pi);
constexpr double damping = 16 * std::numbers::pi;
constexpr double maxStepSeconds = 0.1;
constexpr double subStepsPerSecond = 240;
constexpr int maxSubSteps = 32;
constexpr double settledDistance = 0.001;
constexpr double settledVelocity = 0.01;
constexpr std::chrono::milliseconds animationInterval{1000 / 60};

// Main thread only.
std::vector<QPointer<KestoButton>> hoverButtons;
QPointer<QTimer> hoverTimer;
double hoverTick = 0; // media time of the previous step, 0 while stopped

double MediaTime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool ReduceMotion() { return kesto_reduce_motion() != 0; }

void Forget(const KestoButton* button) {
    std::erase_if(hoverButtons, [button](const QPointer<KestoButton>& held) {
        return held.isNull() || held.data() == button;
    });
}

// One step of one button; true when it has settled.
bool StepSidebarRowHover(KestoButton& button, bool reduceMotion, double seconds) {
    const bool live = button.surface == QIV_SURFACE_SIDEBAR && NativeControlVisible(&button);
    const double target = live && button.hovered ? 1.0 : 0.0;
    HoverSpring spring{button.hoverOpacity, button.hoverVelocity};
    spring = reduceMotion || !live ? HoverSpring{target, 0} : StepHoverSpring(spring, target, seconds);
    button.hoverOpacity = spring.opacity;
    button.hoverVelocity = spring.velocity;
    button.update();
    return spring.velocity == 0 && spring.opacity == target;
}

void StepAnimation() {
    if (nativeShuttingDown) {
        StopSidebarRowHover();
        return;
    }
    const double now = MediaTime();
    const double seconds = now - hoverTick;
    hoverTick = now;
    const bool reduceMotion = ReduceMotion();
    const std::vector<QPointer<KestoButton>> snapshot = hoverButtons;
    for (const QPointer<KestoButton>& button : snapshot) {
        if (!button || StepSidebarRowHover(*button, reduceMotion, seconds)) Forget(button.data());
    }
    // The shortcut-capture indicator pulses through this timer.
    if (kesto_shortcut_capture_action() != 0) {
        kesto_redraw();
        return;
    }
    if (hoverButtons.empty() && hoverTimer) {
        hoverTimer->stop();
        hoverTick = 0;
    }
}

// Quitting stops the animation before the core shuts down and again after.
[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks({.terminating = StopSidebarRowHover, .terminated = StopSidebarRowHover});
    return true;
}();

} // namespace

HoverSpring StepHoverSpring(HoverSpring spring, double target, double seconds) {
    const double dt = std::clamp(seconds, 0.0, maxStepSeconds);
    const int steps = std::clamp(static_cast<int>(std::ceil(dt * subStepsPerSecond)), 1, maxSubSteps);
    const double h = dt / steps;
    for (int i = 0; i < steps; ++i) {
        spring.velocity += (-stiffness * (spring.opacity - target) - damping * spring.velocity) * h;
        spring.opacity += spring.velocity * h;
    }
    if (std::abs(spring.opacity - target) < settledDistance && std::abs(spring.velocity) < settledVelocity) {
        spring = {target, 0};
    }
    return spring;
}

void AnimateSidebarRowHover(KestoButton& button) {
    if (button.surface != QIV_SURFACE_SIDEBAR) return;
    const bool animating = std::ranges::any_of(
        hoverButtons, [&button](const QPointer<KestoButton>& held) { return held.data() == &button; });
    if (!animating) hoverButtons.emplace_back(&button);
    if (!ReduceMotion()) {
        StartChromeAnimationTimer();
        return;
    }
    button.hoverOpacity = button.hovered && NativeControlVisible(&button) ? 1.0 : 0.0;
    button.hoverVelocity = 0;
    button.update();
    Forget(&button);
}

void ForgetSidebarRowHover(KestoButton& button) { Forget(&button); }

void StartChromeAnimationTimer() {
    if (hoverTimer && hoverTimer->isActive()) return;
    if (ReduceMotion() && hoverButtons.empty()) return;
    if (!hoverTimer) {
        hoverTimer = new QTimer(QCoreApplication::instance());
        hoverTimer->setTimerType(Qt::PreciseTimer);
        hoverTimer->setInterval(animationInterval);
        QObject::connect(hoverTimer, &QTimer::timeout, StepAnimation);
    }
    hoverTick = MediaTime();
    hoverTimer->start();
}

void StopSidebarRowHover() {
    if (hoverTimer) hoverTimer->stop();
    hoverTick = 0;
    for (const QPointer<KestoButton>& button : hoverButtons) {
        if (!button) continue;
        button->hoverOpacity = 0;
        button->hoverVelocity = 0;
        button->update();
    }
    hoverButtons.clear();
}

} // namespace kesto
