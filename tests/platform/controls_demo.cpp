// A stand-in core that shows the native controls by themselves: buttons, tabs, popup choices and
// text inputs over drawn faces, sidebar rows with their hover, and an agent socket that echoes.
// Run it under a display: build/release/bin/controls_demo
#include "boundary/kesto.h"
#include "boundary/qiv.h"

#include <cstdio>
#include <string>

namespace {

constexpr double sidebarWidth = 200;
constexpr double gap = 6;

constexpr std::int32_t buyAction = 4000;
constexpr std::int32_t sellAction = 4001;
constexpr std::int32_t logAction = 2103;
constexpr std::int32_t firstTab = 7000;
constexpr std::int32_t intervalChoice = 2100;
constexpr std::int32_t sideChoice = 16015;
constexpr std::int32_t symbolInput = 600;
constexpr std::int32_t priceInput = 4003;
constexpr std::int32_t tabRename = 9070;
constexpr std::int32_t firstRow = -1;

struct Palette {
    std::uint32_t background, panel, text, secondary, separator, accent, fill;
};

Palette palette() {
    return kesto_get_theme() == 1
               ? Palette{0x141416FF, 0x1B1B1EFF, 0xF3F3F5FF, 0xB2B2BAFF, 0xFFFFFF24, 0x80B8FFFF, 0xFFFFFF10}
               : Palette{0xECECEFFF, 0xFBFBFCFF, 0x202025FF, 0x55555FFF, 0x20203028, 0x145BC7FF, 0x20203010};
}

std::string lastEvent = "click, choose or type";
std::string symbol = "BTC-PERP";
std::string price = "64210.5";
std::string tabTitle = "Chart";
int selectedTab = 0;
int interval = 1;
int side = 0;
bool logScale = false;

// A button face the core draws itself, pressed while the native button is held.
void face(std::int32_t surface, std::int32_t action, const char* label, double x, double y, double w,
          double h, bool on) {
    const Palette p = palette();
    const bool pressed = kesto_control_pressed(surface, action) != 0;
    kesto_rect(on ? p.accent : (pressed ? p.separator : p.fill), x, y, w, h, 6);
    kesto_stroke(p.separator, x + 0.5, y + 0.5, w - 1, h - 1, 6, 1);
    const double width = kesto_text_width(1, 0, label, 12);
    kesto_text(1, 0, on ? p.background : p.text, label, x + (w - width) / 2,
               y + (h - kesto_text_height(1, 0, 12)) / 2, 12);
}

void drawSidebar(double w, double) {
    const Palette p = palette();
    static const char* rows[] = {"BTC-PERP", "ETH-PERP", "SOL-PERP", "AAPL", "MSFT"};
    double y = 48;
    for (int i = 0; i < 5; ++i) {
        kesto_control(1, firstRow - 3 * i, rows[i], 0, 8, y - 6, w - 16, 28);
        kesto_control_tip(1, firstRow - 3 * i, "<b>Open</b> the chart & its book");
        kesto_text(i == 0 ? 2 : 0, 0, i == 0 ? p.text : p.secondary, rows[i], 18, y, 13);
        y += 30;
    }
}

void drawWorkspace(double w, double h) {
    const Palette p = palette();
    kesto_rect(p.panel, 0, 0, w, h, 8);
    kesto_stroke(p.separator, 0.5, 0.5, w - 1, h - 1, 8, 1);

    const char* tabs[] = {tabTitle.c_str(), "Book", "Trades"};
    for (int i = 0; i < 3; ++i) {
        const double x = 12 + i * 104;
        kesto_tab_control(3, firstTab + i, tabs[i], selectedTab == i, x, 8, 96, 26);
        face(3, firstTab + i, tabs[i], x, 8, 96, 26, selectedTab == i);
    }
    kesto_input(3, tabRename, tabTitle.c_str(), "Tab title", 340, 8, 120, 26);
    kesto_line(p.separator, 0, 42, w, 42, 1);

    kesto_text(0, 0, p.secondary, "Symbol", 16, 64, 12);
    kesto_input(3, symbolInput, symbol.c_str(), "Symbol", 90, 56, 220, 28);
    kesto_text(0, 0, p.secondary, "Interval", 16, 108, 12);
    kesto_choice(3, intervalChoice, R"(["1m","5m","1h","4h","1D"])", interval, 90, 100, 120, 28);
    kesto_control_tip(3, intervalChoice, "Candle interval");
    kesto_text(0, 0, p.secondary, "Side", 230, 108, 12);
    kesto_choice(3, sideChoice, R"(["Buy","Sell"])", side, 270, 100, 100, 28);
    kesto_text(0, 0, p.secondary, "Price", 16, 152, 12);
    kesto_input(3, priceInput, price.c_str(), "Limit price", 90, 144, 160, 28);

    kesto_control(3, buyAction, "Buy", 0, 90, 192, 100, 30);
    kesto_control_tip(3, buyAction, "Buy at the limit price");
    face(3, buyAction, "Buy", 90, 192, 100, 30, false);
    kesto_control(3, sellAction, "Sell", 0, 200, 192, 100, 30);
    face(3, sellAction, "Sell", 200, 192, 100, 30, false);
    kesto_control(3, logAction, "Log", logScale ? 1 : 0, 310, 192, 70, 30);
    face(3, logAction, "Log", 310, 192, 70, 30, logScale);

    kesto_text(0, 1, p.secondary, lastEvent.c_str(), 16, h - 28, 12);
}

} // namespace

extern "C" {

void qiv_tick(void) {}
void qiv_shutdown(void) { std::fputs("demo: shutdown\n", stderr); }

void qiv_draw(int32_t surface, double width, double height) {
    const Palette p = palette();
    switch (surface) {
    case 0:
        kesto_rect(p.background, 0, 0, width, height, 0);
        break;
    case 1:
        drawSidebar(width, height);
        break;
    case 3:
        drawWorkspace(width, height);
        break;
    default:
        break;
    }
}

void qiv_layout(QivSurfaceLayout* out, double width, double height) {
    double header = 0, inset = 0;
    kesto_chrome_metrics(&header, &inset);
    const double left = sidebarWidth + gap;
    const double top = header + gap;
    out->surfaces[0] = {0, 0, width, height};
    out->surfaces[1] = {0, 0, sidebarWidth, height};
    out->surfaces[2] = {0, 0, width, header};
    out->surfaces[3] = {left, top, width - left - gap, height - top - gap};
    out->surfaces[4] = {0, 0, 0, 0};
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
void qiv_popout_focused(int32_t) {}
void qiv_popout_geometry(int32_t, double, double, double, double) {}
void qiv_popout_closed(int32_t) {}

void qiv_action(int32_t action) {
    if (action >= firstTab && action < firstTab + 3) selectedTab = action - firstTab;
    if (action >= intervalChoice && action < intervalChoice + 5) interval = action - intervalChoice;
    if (action >= sideChoice && action < sideChoice + 2) side = action - sideChoice;
    if (action == logAction) logScale = !logScale;
    lastEvent = "action " + std::to_string(action);
    std::fprintf(stderr, "demo: action %d\n", action);
    kesto_redraw();
}

void qiv_sidebar_context(int32_t action, int32_t index) {
    lastEvent = "sidebar context " + std::to_string(action) + " " + std::to_string(index);
    kesto_redraw();
}
void qiv_search(const char*, uint64_t) {}

void qiv_input(int32_t action, const char* text, uint64_t length) {
    const std::string value(text, length);
    if (action == symbolInput) symbol = value;
    if (action == priceInput) price = value;
    if (action == tabRename) tabTitle = value;
    lastEvent = "input " + std::to_string(action) + " \"" + value + "\"";
    std::fprintf(stderr, "demo: %s\n", lastEvent.c_str());
    kesto_redraw();
}

void qiv_input_end(int32_t action, int32_t cancelled) {
    lastEvent = "input end " + std::to_string(action) + (cancelled ? " cancelled" : "");
    kesto_redraw();
}

void qiv_input_submit(int32_t action) {
    lastEvent = "submit " + std::to_string(action);
    kesto_redraw();
}

const char* qiv_rpc(const char* request, uint64_t length) {
    static std::string reply;
    reply = R"({"echo":)" + std::to_string(length) + "}";
    lastEvent = "agent: " + std::string(request, length);
    kesto_redraw();
    return reply.c_str();
}

} // extern "C"

int main() {
    kesto_run();
    return 0;
}
