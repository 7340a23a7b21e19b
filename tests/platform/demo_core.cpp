// A stand-in core for running the native layer by itself: it lays the five surfaces out, draws
// rules, panels, text and a small chart, and answers the pointer. Click the workspace to flash
// and toggle the sidebar; double-click to switch the theme.
#include "boundary/kesto.h"
#include "boundary/qiv.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <time.h>

namespace {

constexpr double sidebarWidth = 200;
constexpr double panelWidth = 260;
constexpr double gap = 6;
constexpr std::uint32_t accent = 0x80B8FFFF;

bool sidebarShown = true;
double pointerX = -1;
double pointerY = -1;
double flashStart = 0;
int presses = 0;

struct Palette {
    std::uint32_t background, panel, text, secondary, separator, positive, negative;
};

Palette palette() {
    return kesto_get_theme() == 1
               ? Palette{0x141416FF, 0x1B1B1EFF, 0xF3F3F5FF, 0xB2B2BAFF, 0xFFFFFF24, 0x65CDA0FF, 0xFF8787FF}
               : Palette{0xECECEFFF, 0xFBFBFCFF, 0x202025FF, 0x55555FFF, 0x20203028, 0x14744EFF, 0xBD303AFF};
}

double now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

void drawBackdrop(double w, double h) { kesto_rect(palette().background, 0, 0, w, h, 0); }

void drawSidebar(double w, double h) {
    const Palette p = palette();
    static const char* rows[] = {"Workspace", "Watchlist", "Charts", "Order book", "Disclosures", "Settings"};
    double y = 48;
    for (const char* row : rows) {
        kesto_text(y == 48 ? 2 : 0, 0, y == 48 ? p.text : p.secondary, row, 16, y, 13);
        y += 28;
    }
    kesto_line(p.separator, 12, h - 40, w - 12, h - 40, 1);
    kesto_text(0, 1, p.secondary, "v0.17 demo", 16, h - 30, 11);
}

void drawHeader(double w, double h) {
    const Palette p = palette();
    char clock[64];
    kesto_clock(clock, sizeof clock, 1);
    kesto_text(2, 0, p.text, "qiv", 14, (h - kesto_text_height(2, 0, 14)) / 2, 14);
    kesto_rect(p.separator, 60, 7, 320, h - 14, 6);
    kesto_text(0, 1, p.secondary, "BTC <Crypto> GP <GO>", 70, (h - kesto_text_height(0, 1, 12)) / 2, 12);
    const double width = kesto_text_width(0, 1, clock, 12);
    kesto_text(0, 1, p.secondary, clock, w - width - 14, (h - kesto_text_height(0, 1, 12)) / 2, 12);
    kesto_hover_tip(2, "The local time <b>as plain text</b>", w - width - 14, 0, width, h);
}

void drawWorkspace(double w, double h) {
    const Palette p = palette();
    kesto_rect(p.panel, 0, 0, w, h, 8);
    kesto_stroke(p.separator, 0.5, 0.5, w - 1, h - 1, 8, 1);
    kesto_text(2, 0, p.text, "BTC-PERP · 1h", 14, 10, 13);
    kesto_text(0, 1, p.positive, "64,210.5  +1.84%", 130, 11, 12);
    kesto_line(p.separator, 0, 34, w, 34, 1);

    // Candles and a grid, clipped to the plot.
    const double plotX = 10, plotY = 44, plotW = w - 80, plotH = h - 80;
    kesto_push_origin(plotX, plotY, plotW, plotH);
    for (int i = 1; i < 6; ++i) kesto_line(p.separator, 0, plotH * i / 6, plotW, plotH * i / 6, 1);
    double price = 0.5;
    for (int i = 0; i * 9 < plotW; ++i) {
        const double open = price;
        price += std::sin(i * 0.37) * 0.03 + std::cos(i * 0.11) * 0.02;
        const double close = price;
        const double high = std::max(open, close) + 0.02, low = std::min(open, close) - 0.02;
        const std::uint32_t colour = close >= open ? p.positive : p.negative;
        const double x = i * 9 + 4;
        kesto_line(colour, x, plotH * (1 - high), x, plotH * (1 - low), 1);
        kesto_rect(colour, x - 3, plotH * (1 - std::max(open, close)), 6,
                   std::max(1.0, plotH * std::abs(close - open)), 0);
    }
    kesto_line(accent, 0, plotH * 0.8, plotW, plotH * 0.2, 1.5);
    kesto_pop_origin();

    for (int i = 0; i <= 6; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "%.1f", 66000 - i * 600.0);
        kesto_text(0, 1, p.secondary, label, w - 64, plotY + plotH * i / 6 - 7, 11);
    }
    if (pointerX >= 0) {
        kesto_line(p.secondary, pointerX, plotY, pointerX, plotY + plotH, 1);
        kesto_line(p.secondary, plotX, pointerY, plotX + plotW, pointerY, 1);
    }
    kesto_gradient(0x80B8FF40, 0x80B8FF00, plotX, plotY + plotH + 6, 200, 20, 4);
    char status[96];
    std::snprintf(status, sizeof status, "presses %d · pointer %.0f, %.0f", presses, pointerX, pointerY);
    kesto_text(0, 0, p.secondary, status, 220, plotY + plotH + 9, 11);
    kesto_pulse(3, accent, w - 40, 8, 24, 18, 9);
    if (flashStart > 0) kesto_flash(0x80B8FF80, 0, 0, w, 34, 8, flashStart, 0.6);
}

void drawWatchlist(double w, double) {
    const Palette p = palette();
    static const char* rows[][2] = {
        {"BTC", "64,210.5"}, {"ETH", "3,402.1"}, {"SOL", "148.22"}, {"SPX", "5,432.0"}};
    kesto_text(2, 0, p.text, "Watchlist", 12, 10, 13);
    double y = 38;
    int i = 0;
    for (const auto& row : rows) {
        kesto_text(1, 0, p.text, row[0], 12, y, 12);
        const double width = kesto_text_width(0, 1, row[1], 12);
        kesto_text(0, 1, i++ % 2 ? p.negative : p.positive, row[1], w - 12 - width, y, 12);
        y += 24;
        kesto_line(p.separator, 12, y - 5, w - 12, y - 5, 0.5);
    }
}

} // namespace

extern "C" {

void qiv_tick(void) { kesto_redraw(); }
void qiv_shutdown(void) { std::fputs("demo: shutdown\n", stderr); }

void qiv_draw(int32_t surface, double width, double height) {
    switch (surface) {
    case 0:
        drawBackdrop(width, height);
        break;
    case 1:
        drawSidebar(width, height);
        break;
    case 2:
        drawHeader(width, height);
        break;
    case 3:
        drawWorkspace(width, height);
        break;
    case 4:
        drawWatchlist(width, height);
        break;
    default:
        break;
    }
}

void qiv_layout(QivSurfaceLayout* out, double width, double height) {
    double header = 0, inset = 0;
    kesto_chrome_metrics(&header, &inset);
    const double sidebar = sidebarWidth * kesto_sidebar_progress(sidebarShown ? 1 : 0);
    const double left = sidebar + gap;
    const double top = header + gap;
    out->surfaces[0] = {0, 0, width, height};
    out->surfaces[1] = {sidebar - sidebarWidth, 0, sidebarWidth, height};
    out->surfaces[2] = {0, 0, width, header};
    out->surfaces[3] = {left, top, width - left - panelWidth - 2 * gap, height - top - gap};
    out->surfaces[4] = {width - panelWidth - gap, top, panelWidth, height - top - gap};
}

void qiv_frame_timing(double draw, double interval) {
    std::fprintf(stderr, "demo: frame %.2f ms every %.2f ms\n", draw, interval);
}
uint64_t qiv_workspace_generation(void) { return 1; }
uint64_t qiv_ui_owner(int32_t) { return 0; }

void qiv_pointer(int32_t surface, int32_t kind, double x, double y, double, double) {
    if (surface != 3) return;
    pointerX = x;
    pointerY = y;
    if (kind == 2) pointerX = pointerY = -1;
    if (kind == 6) {
        ++presses;
        flashStart = now();
        sidebarShown = !sidebarShown;
        kesto_relayout();
    }
    if (kind == 5) kesto_set_theme(kesto_get_theme() == 1 ? 0 : 1);
    kesto_set_cursor(surface, kind == 4 ? 3 : 1);
    kesto_redraw();
}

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
void qiv_sidebar_context(int32_t, int32_t) {}
void qiv_search(const char* text, uint64_t length) {
    std::fprintf(stderr, "demo: command %.*s\n", static_cast<int>(length), text);
}
void qiv_input(int32_t, const char*, uint64_t) {}
void qiv_input_end(int32_t, int32_t) {}
void qiv_input_submit(int32_t) {}
const char* qiv_rpc(const char*, uint64_t) { return ""; }
}

int main() {
    std::fputs("qiv · Dral 0.17 · native Linux kesto · demo\n", stderr);
    if (kesto_set_fonts(0, 4, 1.0) == 0) std::fputs("demo: Hack is not available\n", stderr);
    kesto_run();
    return 0;
}
