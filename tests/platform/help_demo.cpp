// A stand-in core that shows the help view and the shortcut capture controls in the workspace,
// drawn through the native layer: the wheel scrolls, the pointer lights rows, clicking a binding
// records a chord. DEMO_LIGHT=1 starts in the light theme, DEMO_SCROLL=<units> scrolled down.
// Run it under a display: build/release/tests/help_demo
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "settings/help_draw.hpp"
#include "settings/shortcut_draw.hpp"
#include "ui/draw.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int32_t settingsCapture = 8160;
constexpr double settingsBand = 50;
// Shortcut recording belongs to a pane: the help view is drawn as pane 1's body.
constexpr ui::PaneId helpPane = 1;

ui::Context context;
settings::Prefs prefs;
std::string filter;
double scroll = 0;
double contentHeight = 0;
double viewHeight = 0;

void drawWorkspace(double w, double h) {
    context.palette = kesto_get_theme() == 1 ? ui::theme::darkPalette : ui::theme::lightPalette;
    kesto_rect(context.palette.panel, 0, 0, w, h, 8);
    // The settings view's variant, with its "Change shortcut" button, above the help body.
    const settings::Binding& palette = prefs.binding(settings::Action::CommandPalette);
    const std::string chord = palette.bound ? palette.chord.keyCapText().value_or("Unbound") : "Unbound";
    settings::shortcut_ui::draw(
        context, settingsCapture, chord, kesto_shortcut_capture_action() == settingsCapture,
        {.x = 18, .y = 10, .width = 208, .visibleTop = 0, .visibleBottom = settingsBand, .buttonWidth = 130});
    kesto_line(context.palette.separator, 0, settingsBand - 2, w, settingsBand - 2, 1);
    // The help pane's top sits 50 above the band's bottom, where its body begins.
    // Clipped to the body, as the pane painter does.
    kesto_clip(0, settingsBand, w, h - settingsBand);
    kesto_push_origin(0, settingsBand - 50, w, h - settingsBand + 50);
    viewHeight = h - settingsBand + 50;
    const ui::ScopedPane pane(context, helpPane, {0, settingsBand - 50, w, viewHeight});
    settings::help_ui::Canvas canvas{.width = w,
                                     .height = viewHeight,
                                     .scroll = scroll,
                                     .draw = true,
                                     .context = &context,
                                     .prefs = &prefs,
                                     .filter = filter};
    contentHeight = settings::help_ui::layout(canvas);
    kesto_pop_origin();
    kesto_unclip();
}

} // namespace

extern "C" {

void qiv_draw(int32_t surface, double width, double height) {
    ui::draw::beginSurface(context, surface);
    if (surface == 0) kesto_rect(context.palette.background, 0, 0, width, height, 0);
    if (surface == 3) drawWorkspace(width, height);
    ui::draw::endSurface(context);
}

void qiv_layout(QivSurfaceLayout* out, double width, double height) {
    double header = 0, inset = 0;
    kesto_chrome_metrics(&header, &inset);
    constexpr double gap = 6;
    out->surfaces[0] = {0, 0, width, height};
    out->surfaces[1] = {0, 0, 0, 0};
    out->surfaces[2] = {0, 0, width, header};
    out->surfaces[3] = {gap, header + gap, width - 2 * gap, height - header - 2 * gap};
    out->surfaces[4] = {0, 0, 0, 0};
}

void qiv_pointer(int32_t surface, int32_t kind, double x, double y, double, double dy) {
    if (surface != 3) return;
    if (kind == 3) {
        scroll = std::clamp(scroll - dy, 0.0, std::max(contentHeight - viewHeight, 0.0));
        kesto_redraw();
    }
    if (kind == 1 || kind == 2) {
        context.hover = {.x = x, .y = y - (settingsBand - 50), .surface = surface, .valid = kind == 1};
        kesto_redraw();
    }
}

uint64_t qiv_ui_owner(int32_t surface) { return surface == 3 ? helpPane : 0; }

void qiv_action(int32_t raw) {
    std::fprintf(stderr, "demo: action %d\n", raw);
    const std::int32_t action = ui::localIndex(raw);
    const bool capture = action == settingsCapture || (action >= 8200 && action < 8200 + 53);
    if (capture)
        kesto_shortcut_capture(3, raw);
    else
        kesto_shortcut_capture(0, 0);
    if (action >= 8300 && action < 8353) prefs.bindings[static_cast<std::size_t>(action - 8300)] = {};
    if (action >= 8400 && action < 8453) {
        const auto r = static_cast<std::size_t>(action - 8400);
        prefs.bindings[r] = settings::defaultBindings()[r];
    }
    if (action == 8162) prefs.bindings = settings::defaultBindings();
    kesto_redraw();
}

void qiv_input(int32_t action, const char* text, uint64_t length) {
    if (ui::localIndex(action) == 8170) filter.assign(text, length);
    kesto_redraw();
}

int32_t qiv_shortcut_recorded(int32_t raw, const char* chord, uint64_t length) {
    std::fprintf(stderr, "demo: recorded %d %.*s\n", raw, static_cast<int>(length), chord);
    const std::int32_t action = ui::localIndex(raw);
    const auto parsed = settings::Chord::parse({chord, length});
    if (!parsed) return 1;
    const std::size_t row = action == settingsCapture ? settings::index(settings::Action::CommandPalette)
                                                      : static_cast<std::size_t>(action - 8200);
    if (row < settings::actionCount) (void)prefs.bind(static_cast<settings::Action>(row), *parsed);
    kesto_redraw();
    return 0;
}

} // extern "C"

int main() {
    const char* light = std::getenv("DEMO_LIGHT");
    kesto_set_theme(light != nullptr && std::string{light} == "1" ? 0 : 1);
    if (const char* start = std::getenv("DEMO_SCROLL")) scroll = std::atof(start);
    kesto_run();
    return 0;
}
