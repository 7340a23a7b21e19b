// Shortcut capture: while the shortcut editor's button waits for a chord, the next key press is
// turned into chord text and handed to the core. The capture ends by itself once its button,
// window, workspace or owner changes.
#include "boundary/action_ranges.hpp"
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/controls.hpp"
#include "platform/kesto/keyboard_internal.hpp"
#include "platform/kesto/native.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace kesto::keyboard {
namespace {

// Local numbers of the shortcut editor's buttons.
constexpr std::int32_t firstCaptureIndex = action_range::settings.at(200);
constexpr std::int32_t lastCaptureIndex = action_range::settings.at(299);
constexpr int paneIdShift = 14;

// The indicator pulses between these opacities, four radians per second.
constexpr double pulseLow = 0.55;
constexpr double pulseSwing = 0.45;
constexpr double pulseRate = 4;

struct Capture {
    std::int32_t action = 0;
    std::int32_t surface = 0;
    std::uint64_t owner = 0;
    std::uint64_t generation = 0;
    QPointer<KestoButton> button;
    QPointer<QWidget> window;
    QMetaObject::Connection resignObserver;
};
// Main thread only.
Capture capture;

std::uint64_t OwnerOf(std::int32_t surface, std::int32_t action) {
    if (action >= firstPaneActionId)
        return static_cast<std::uint64_t>(action - firstPaneActionId) >> paneIdShift;
    return qiv_ui_owner(surface);
}

void EndAndRedraw() {
    StopShortcutCapture();
    kesto_redraw();
}

// A frame ends a capture whose control it took away.
[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterFrameHooks({.end = [](KestoCanvas&) { kesto_shortcut_capture_action(); }});
    return true;
}();

} // namespace

void StopShortcutCapture() {
    if (capture.button != nullptr) {
        if (KestoCanvas* canvas = CanvasForSurface(capture.surface);
            canvas != nullptr && canvas == capture.button->canvas)
            canvas->setNeedsDisplay();
    }
    QObject::disconnect(capture.resignObserver);
    capture = Capture{};
}

bool CaptureKey(const QWidget* window, const KeyPress& key) {
    if (NativeConfirmationOpen() || window == nullptr || window != capture.window) {
        EndAndRedraw();
        return false;
    }
    if (key.qtKey == Qt::Key_Escape) {
        EndAndRedraw();
        return true;
    }
    const auto name = ShortcutKeyName(key.code);
    if (!name) return true;
    const std::string chord = ChordText(key.modifiers, *name);
    const std::int32_t action = capture.action;
    StopShortcutCapture();
    qiv_shortcut_recorded(action, chord.data(), chord.size());
    kesto_redraw();
    return true;
}

} // namespace kesto::keyboard

using namespace kesto;
using namespace kesto::keyboard;

extern "C" int32_t kesto_shortcut_capture(int32_t surface, int32_t action) {
    if (action == 0) {
        const bool running = capture.action != 0;
        StopShortcutCapture();
        if (running) kesto_redraw();
        return 1;
    }
    if (capture.action != 0 && capture.action == action && capture.surface == surface) {
        EndAndRedraw();
        return 1;
    }
    const bool windowSurface = surface == QIV_SURFACE_WORKSPACE || surface > QIV_SURFACE_WATCHLIST_PANEL;
    const std::int32_t local = LocalIndex(action);
    if (!windowSurface || local < firstCaptureIndex || local > lastCaptureIndex) return 0;
    auto* button = dynamic_cast<KestoButton*>(VisibleControl(surface, action));
    if (button == nullptr) return 0;
    const std::uint64_t owner = OwnerOf(surface, action);
    if (owner == 0 || owner != qiv_ui_owner(surface)) return 0;

    StopShortcutCapture();
    capture.action = action;
    capture.surface = surface;
    capture.owner = owner;
    capture.generation = qiv_workspace_generation();
    capture.button = button;
    capture.window = button->window();
    if (QWidget* canvas = CanvasWidget(surface)) canvas->setFocus(Qt::OtherFocusReason);
    const QPointer<QWidget> window = capture.window;
    capture.resignObserver =
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, [window](QWindow* now) {
            if (window == nullptr || now != window->windowHandle()) EndAndRedraw();
        });
    StartChromeAnimationTimer();
    kesto_redraw();
    return 1;
}

extern "C" int32_t kesto_shortcut_capture_action(void) {
    if (capture.action == 0) return 0;
    const KestoButton* button = capture.button;
    const QWidget* window = capture.window;
    const QWidget* responder = window != nullptr ? window->focusWidget() : nullptr;
    const bool stale = nativeShuttingDown || qiv_workspace_generation() != capture.generation ||
                       button == nullptr || window == nullptr || button->actionID != capture.action ||
                       button->surface != capture.surface || button->window() != window ||
                       !NativeControlVisible(button) ||
                       (responder != button && responder != CanvasWidget(capture.surface)) ||
                       qiv_ui_owner(capture.surface) != capture.owner;
    if (!stale) return capture.action;
    StopShortcutCapture();
    return 0;
}

extern "C" double kesto_shortcut_capture_pulse(void) {
    if (kesto_shortcut_capture_action() == 0) return 0;
    if (kesto_reduce_motion() != 0) return 1;
    return pulseLow + pulseSwing * std::abs(std::sin(pulseRate * MediaSeconds()));
}
