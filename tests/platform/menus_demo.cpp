// A stand-in core that shows context menus, a popout window and the settings window by themselves:
// a button whose plain click opens a menu tree, one with a right-click label list, and a popout
// that the first tick opens and the third moves. Reports from the windows go to standard error.
// Run it under a display: build/release/tests/menus_demo
#include "boundary/kesto.h"
#include "boundary/qiv.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr std::int32_t chartMenu = 2090;
constexpr std::int32_t rowMenu = -3;
constexpr std::int32_t popoutSurface = 5;
constexpr std::uint64_t popoutPane = 7;
constexpr std::int32_t dockButton = 100000 + 7 * 16384 + 9005;
constexpr double gap = 6;

constexpr const char* chartTree =
    R"([{"label":"Candles","index":1,"checked":true},{"label":"Line","index":2},{"separator":true},)"
    R"({"label":"Indicators","children":[{"label":"Volume","index":10,"checked":1},{"label":"RSI","index":11}]},)"
    R"({"label":"Copy & share","index":20}])";
constexpr const char* rowLabels = R"(["Open chart","Add to watchlist","","Copy symbol"])";

std::string lastEvent = "right-click the row, click the chart button";
int ticks = 0;

struct Palette {
    std::uint32_t background, panel, text, secondary, separator, accent;
};

Palette palette() {
    return kesto_get_theme() == 1
               ? Palette{0x141416FF, 0x1B1B1EFF, 0xF3F3F5FF, 0xB2B2BAFF, 0xFFFFFF24, 0x80B8FFFF}
               : Palette{0xECECEFFF, 0xFBFBFCFF, 0x202025FF, 0x55555FFF, 0x20203028, 0x145BC7FF};
}

void face(std::int32_t surface, std::int32_t action, const char* label, double x, double y, double w,
          double h) {
    const Palette p = palette();
    kesto_rect(p.panel, x, y, w, h, 6);
    kesto_stroke(p.separator, x + 0.5, y + 0.5, w - 1, h - 1, 6, 1);
    kesto_text(1, 0, p.text, label, x + 10, y + (h - kesto_text_height(1, 0, 12)) / 2, 12);
    kesto_control(surface, action, label, 0, x, y, w, h);
}

void drawWorkspace(double w, double h) {
    const Palette p = palette();
    kesto_rect(p.background, 0, 0, w, h, 0);
    face(3, chartMenu, "Chart style", 20, 20, 120, 28);
    kesto_control_menu_tree(3, chartMenu, chartTree, 1);
    face(3, rowMenu, "AAPL  190.12", 20, 64, 200, 28);
    kesto_control_tip(3, rowMenu, "Apple Inc.");
    kesto_control_menu(3, rowMenu, rowLabels);
    kesto_text(0, 1, p.secondary, lastEvent.c_str(), 20, 110, 12);
}

void drawPopout(double w, double h) {
    const Palette p = palette();
    kesto_text(2, 0, p.text, "AAPL · popout", 14, 8, 13);
    face(popoutSurface, dockButton, "Dock Pane", w - 110, 4, 96, 24);
    kesto_control_menu_tree(popoutSurface, dockButton,
                            R"([{"label":"Dock","index":1},{"label":"Close","index":2}])", 0);
    kesto_line(p.separator, 0, 32.5, w, 32.5, 1);
    kesto_text(0, 1, p.secondary, lastEvent.c_str(), 14, h - 24, 11);
}

} // namespace

extern "C" {

void qiv_tick(void) {
    ++ticks;
    if (ticks == 1) kesto_popout_open_checked(popoutSurface, popoutPane, "AAPL", 200, 200, 420, 300);
    if (ticks == 2) kesto_preferences_open();
    // The program moves its own window: nothing comes back.
    if (ticks == 3) kesto_popout_open_checked(popoutSurface, popoutPane, "AAPL", 260, 240, 440, 320);
    kesto_redraw();
}
void qiv_shutdown(void) {}

void qiv_draw(int32_t surface, double width, double height) {
    if (surface == 3) drawWorkspace(width, height);
    if (surface == popoutSurface) drawPopout(width, height);
    if (surface == 0x7fffffff) kesto_text(2, 0, palette().text, "Settings", 20, 20, 16);
}

void qiv_layout(QivSurfaceLayout* out, double width, double height) {
    double header = 0;
    kesto_chrome_metrics(&header, nullptr);
    *out = {};
    out->surfaces[0] = {0, 0, width, height};
    out->surfaces[2] = {0, 0, width, header};
    out->surfaces[3] = {gap, header + gap, width - 2 * gap, height - header - 2 * gap};
}

void qiv_frame_timing(double, double) {}
uint64_t qiv_workspace_generation(void) { return 1; }
uint64_t qiv_ui_owner(int32_t) { return 0; }
void qiv_pointer(int32_t, int32_t, double, double, double, double) {}
int32_t qiv_scrollbar_hit(int32_t, double, double) { return 0; }
void qiv_magnify(int32_t, double, double, double) {}
int32_t qiv_cancel_workspace_drag(void) { return 0; }
void qiv_pan_bars(int32_t) {}
int32_t qiv_focused_is_chart(void) { return 1; }
void qiv_popout_focused(int32_t surface) { std::fprintf(stderr, "demo: focused %d\n", surface); }
void qiv_popout_geometry(int32_t surface, double x, double y, double w, double h) {
    std::fprintf(stderr, "demo: popout %d at %g, %g size %g x %g\n", surface, x, y, w, h);
}
void qiv_popout_closed(int32_t surface) { std::fprintf(stderr, "demo: popout %d closed\n", surface); }
void qiv_action(int32_t action) { std::fprintf(stderr, "demo: action %d\n", action); }
void qiv_sidebar_context(int32_t owner, int32_t index) {
    lastEvent = "chose " + std::to_string(index) + " from " + std::to_string(owner);
    std::fprintf(stderr, "demo: %s\n", lastEvent.c_str());
    kesto_redraw();
}
void qiv_search(const char*, uint64_t) {}
void qiv_input(int32_t, const char*, uint64_t) {}
void qiv_input_end(int32_t, int32_t) {}
void qiv_input_submit(int32_t) {}
const char* qiv_rpc(const char*, uint64_t) { return ""; }
}

int main() {
    kesto_run();
    return 0;
}
