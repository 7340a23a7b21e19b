#include "platform/kesto/controls_registry.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/controls.hpp"
#include "platform/kesto/inputs.hpp"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kesto {
namespace {

// Main thread only, like every canvas.
std::map<KestoCanvas*, std::unique_ptr<CanvasControls>>& Registry() {
    static std::map<KestoCanvas*, std::unique_ptr<CanvasControls>> registry;
    return registry;
}

// Below this opacity a control counts as invisible.
constexpr double minimumVisibleAlpha = 0.01;

// Views go once nothing can reach them any more; a click or a menu choice on the stack may still
// hold one.
template <typename Map>
void Destroy(Map& views, typename Map::iterator entry) {
    if (auto* view = entry->second.data()) {
        view->setVisible(false);
        view->deleteLater();
    }
    views.erase(entry);
}

template <typename Map>
void ShowDeclared(Map& views, const std::set<std::int32_t>& seen) {
    for (auto entry = views.begin(); entry != views.end();) {
        const auto current = entry++;
        auto* view = current->second.data();
        if (!view) continue;
        const bool declared = seen.contains(current->first);
        if (declared) view->paneGone = false;
        if (!declared && (view->paneGone || SecurityRowAction(current->first))) {
            Destroy(views, current);
            continue;
        }
        view->setVisible(declared);
    }
}

template <typename Map>
void ForgetPane(Map& views, std::uint64_t pane) {
    for (auto entry = views.begin(); entry != views.end();) {
        const auto current = entry++;
        auto* view = current->second.data();
        if (!view || PaneOfAction(current->first) != pane) continue;
        if (view->isHidden()) {
            Destroy(views, current);
        } else {
            view->paneGone = true;
        }
    }
}

void FrameBegin(KestoCanvas& canvas) {
    auto found = Registry().find(&canvas);
    if (found == Registry().end()) return;
    CanvasControls& controls = *found->second;
    controls.seen.clear();
    controls.seenChoices.clear();
    controls.seenInputs.clear();
}

void FrameEnd(KestoCanvas& canvas) {
    auto found = Registry().find(&canvas);
    if (found == Registry().end()) return;
    CanvasControls& controls = *found->second;
    ShowDeclared(controls.controls, controls.seen);
    ShowDeclared(controls.choices, controls.seenChoices);
    ShowDeclared(controls.inputs, controls.seenInputs);
}

void CanvasDestroyed(KestoCanvas& canvas) { Registry().erase(&canvas); }

void RefreshLooks() {
    for (auto& [canvas, controls] : Registry()) {
        for (auto& [action, button] : controls->controls) {
            if (button) button->refreshLook();
        }
        for (auto& [action, choice] : controls->choices) {
            if (choice) choice->refreshLook();
        }
        for (auto& [action, input] : controls->inputs) {
            if (input) input->refreshLook();
        }
    }
}

// Canvases call these around every frame from the first frame on.
[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterFrameHooks({.begin = FrameBegin, .end = FrameEnd, .destroyed = CanvasDestroyed});
    RegisterLifecycleHooks({.fontsChanged = RefreshLooks, .themeChanged = RefreshLooks});
    return true;
}();

} // namespace

void NativeControl::setPlainToolTip(std::optional<std::string> tip) {
    // Declared again with every frame: only a new tip is escaped and handed to the widget.
    if (tip == shownTip_) return;
    tooltip_ = tip.value_or(std::string{});
    asWidget()->setToolTip(tip ? PlainToolTip(FromUtf8(*tip)) : QString{});
    shownTip_ = std::move(tip);
}

void NativeControl::setAlpha(double alpha) {
    alpha_ = alpha;
    if (!fadesWithEffect_) return;
    QWidget* widget = asWidget();
    // Opacity effects cost a pass of their own, so only faded controls carry one.
    if (alpha >= 1.0) {
        if (widget->graphicsEffect()) widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::max(alpha, 0.0));
}

QRect CanvasRect(double x, double y, double w, double h) {
    const int left = static_cast<int>(std::lround(x));
    const int top = static_cast<int>(std::lround(y));
    const int right = static_cast<int>(std::lround(x + w));
    const int bottom = static_cast<int>(std::lround(y + h));
    return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

CanvasControls* ControlsForSurface(std::int32_t surface) {
    if (surface < 0) return nullptr;
    KestoCanvas* canvas = CanvasForSurface(surface);
    QWidget* widget = CanvasWidget(surface);
    if (!canvas || !widget) return nullptr;
    std::unique_ptr<CanvasControls>& slot = Registry()[canvas];
    if (!slot) {
        slot = std::make_unique<CanvasControls>();
        slot->canvas = canvas;
        slot->surface = surface;
        slot->widget = widget;
    }
    return slot.get();
}

CanvasControls* FindControls(std::int32_t surface) {
    if (surface < 0) return nullptr;
    KestoCanvas* canvas = CanvasForSurface(surface);
    if (!canvas) return nullptr;
    auto found = Registry().find(canvas);
    return found == Registry().end() ? nullptr : found->second.get();
}

std::vector<CanvasControls*> ControlsInSurfaceOrder() {
    std::vector<CanvasControls*> current;
    for (auto& [canvas, controls] : Registry()) {
        if (CanvasForSurface(controls->surface) == canvas) current.push_back(controls.get());
    }
    std::ranges::sort(current, {}, &CanvasControls::surface);
    return current;
}

void DrawNow(const NativeControl& control) {
    KestoCanvas* canvas = CanvasForSurface(control.surface);
    if (canvas && canvas == control.canvas) canvas->render();
}

void FocusCanvas(const NativeControl& control) {
    if (CanvasForSurface(control.surface) != control.canvas) return;
    if (QWidget* widget = CanvasWidget(control.surface)) widget->setFocus(Qt::OtherFocusReason);
}

void ForgetPaneControls(std::uint64_t pane) {
    if (pane == 0) return;
    for (auto& [canvas, controls] : Registry()) {
        ForgetPane(controls->controls, pane);
        ForgetPane(controls->choices, pane);
        ForgetPane(controls->inputs, pane);
    }
}

bool NativeControlVisible(const QWidget* view) {
    if (!view || NativeConfirmationOpen()) return false;
    if (const auto* control = dynamic_cast<const NativeControl*>(view);
        control && control->alpha() <= minimumVisibleAlpha) {
        return false;
    }
    // isVisible holds only when the view, every ancestor and the window are shown.
    const QWidget* window = view->window();
    if (!view->isVisible() || window->isMinimized()) return false;
    // What is left of the view once every ancestor has clipped it, down to the window itself.
    QRect visible = view->rect();
    for (const QWidget* child = view; child != window && !visible.isEmpty();) {
        const QWidget* parent = child->parentWidget();
        visible = visible.translated(child->pos()).intersected(parent->rect());
        child = parent;
    }
    return !visible.isEmpty();
}

NativeControl* VisibleControl(std::int32_t surface, std::int32_t action) {
    CanvasControls* controls = FindControls(surface);
    if (!controls) return nullptr;
    auto visibleUnder = [action](auto& views) -> NativeControl* {
        auto found = views.find(action);
        if (found == views.end() || !found->second) return nullptr;
        return NativeControlVisible(found->second) ? found->second.data() : nullptr;
    };
    if (NativeControl* button = visibleUnder(controls->controls)) return button;
    if (NativeControl* choice = visibleUnder(controls->choices)) return choice;
    if (NativeControl* input = visibleUnder(controls->inputs)) return input;
    for (auto& [base, choice] : controls->choices) {
        const std::int64_t item = std::int64_t{action} - base;
        if (!choice || item < 0 || item >= choice->count()) continue;
        if (NativeControlVisible(choice)) return choice.data();
    }
    return nullptr;
}

} // namespace kesto

extern "C" void kesto_forget_pane(uint64_t pane) { kesto::ForgetPaneControls(pane); }
