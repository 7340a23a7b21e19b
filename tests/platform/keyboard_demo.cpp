// A stand-in core for trying the keyboard by hand or under Xvfb: the header declares the command
// field, the workspace lists what the core received (commands, palette choices, recorded chords,
// chart keys), suggestions answer drafts that start with a known ticker, and the palette lists a
// few rows. The button on the workspace records a chord.
#include "boundary/kesto.h"
#include "boundary/qiv.h"

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

namespace {

constexpr std::int32_t captureAction = 8201;
constexpr std::size_t shownLines = 14;

std::deque<std::string> received;
std::string suggestions;
std::string paletteRows;
std::string recordedChord = "Cmd+Shift+K";

void Receive(std::string line) {
    std::fprintf(stderr, "demo: %s\n", line.c_str());
    received.push_front(std::move(line));
    if (received.size() > shownLines) received.pop_back();
    kesto_redraw();
}

struct Security {
    const char* key;
    const char* name;
    const char* assetClass;
};
constexpr Security securities[] = {
    {"AAPL US", "Apple Inc", "Equity"},
    {"AMZN US", "Amazon.com Inc", "Equity"},
    {"AMD US", "Advanced Micro Devices", "Equity"},
    {"ABNB US", "Airbnb Inc", "Equity"},
    {"BTC", "Bitcoin", "Crypto"},
    {"SPX", "S&P 500 Index", "Index"},
};

} // namespace

extern "C" {

void qiv_tick(void) {}
void qiv_shutdown(void) {}

void qiv_draw(int32_t surface, double w, double h) {
    const bool dark = kesto_get_theme() == 1;
    const std::uint32_t text = dark ? 0xF3F3F5FF : 0x202025FF;
    const std::uint32_t secondary = dark ? 0xB2B2BAFF : 0x55555FFF;
    const std::uint32_t panel = dark ? 0x1B1B1EFF : 0xFBFBFCFF;
    switch (surface) {
    case 0:
        kesto_rect(dark ? 0x141416FF : 0xECECEFFF, 0, 0, w, h, 0);
        break;
    case 2:
        kesto_text(2, 0, text, "qiv", 14, (h - kesto_text_height(2, 0, 14)) / 2, 14);
        kesto_search(2, 60, 3, 420, h - 6);
        break;
    case 3: {
        kesto_rect(panel, 0, 0, w, h, 8);
        kesto_text(2, 0, text, "Received by the core", 16, 14, 14);
        double y = 44;
        for (const std::string& line : received) {
            kesto_text(0, 1, secondary, line.c_str(), 16, y, 12);
            y += 22;
        }
        const bool capturing = kesto_shortcut_capture_action() == captureAction;
        const std::string label = capturing ? "Press a chord…" : "Change shortcut: " + recordedChord;
        const double bx = w - 260, by = 14;
        kesto_rect(capturing ? 0x80B8FF40 : 0xFFFFFF10, bx, by, 240, 26, 6);
        kesto_text(0, 0, text, label.c_str(), bx + 10, by + 6, 12);
        kesto_control(3, captureAction, label.c_str(), 0, bx, by, 240, 26);
        break;
    }
    default:
        break;
    }
}

void qiv_layout(QivSurfaceLayout* out, double width, double height) {
    double header = 0;
    kesto_chrome_metrics(&header, nullptr);
    out->surfaces[0] = {0, 0, width, height};
    out->surfaces[1] = {0, 0, 0, height};
    out->surfaces[2] = {0, 0, width, header};
    out->surfaces[3] = {6, header + 6, width - 12, height - header - 12};
    out->surfaces[4] = {0, 0, 0, 0};
}

void qiv_frame_timing(double, double) {}
uint64_t qiv_workspace_generation(void) { return 1; }
uint64_t qiv_ui_owner(int32_t surface) { return surface == 3 ? 1 : 0; }
void qiv_pointer(int32_t, int32_t, double, double, double, double) {}
int32_t qiv_scrollbar_hit(int32_t, double, double) { return 0; }
void qiv_magnify(int32_t, double, double, double) {}
int32_t qiv_cancel_workspace_drag(void) {
    Receive("cancel drag");
    return 0;
}
void qiv_pan_bars(int32_t bars) { Receive("pan " + std::to_string(bars)); }
int32_t qiv_focused_is_chart(void) { return 1; }
void qiv_popout_focused(int32_t) {}
void qiv_popout_geometry(int32_t, double, double, double, double) {}
void qiv_popout_closed(int32_t) {}
void qiv_action(int32_t action) {
    if (action == captureAction) {
        kesto_shortcut_capture(3, captureAction);
        return;
    }
    Receive("action " + std::to_string(action));
}
void qiv_sidebar_context(int32_t, int32_t) {}
void qiv_search(const char* text, uint64_t length) {
    const std::string command(text, length);
    Receive("command " + command);
    kesto_history_record(command.c_str());
}
void qiv_input(int32_t, const char*, uint64_t) {}
void qiv_input_end(int32_t, int32_t) {}
void qiv_input_submit(int32_t) {}
const char* qiv_rpc(const char*, uint64_t) { return ""; }

void qiv_command_draft(const char* text, uint64_t length) {
    std::fprintf(stderr, "demo: draft %.*s\n", static_cast<int>(length), text);
}
const char* qiv_command_hint(void) { return "Type a security and a function, then <GO>"; }
const char* qiv_suggestions(const char* text, uint64_t length) {
    const std::string_view draft(text, length);
    suggestions = "[";
    for (const Security& security : securities) {
        const std::string_view key = security.key;
        if (draft.empty() || key.substr(0, std::min(draft.size(), key.size())) != draft) continue;
        if (suggestions.size() > 1) suggestions += ",";
        suggestions += std::string(R"({"label":")") + security.key + R"(","command":")" + security.key + " " +
                       security.assetClass + R"(","key":")" + security.key + R"(","name":")" + security.name +
                       R"(","asset_class":")" + security.assetClass + "\"}";
    }
    suggestions += "]";
    return suggestions.c_str();
}
int32_t qiv_command_opens_ticket(const char*, uint64_t) { return 0; }
const char* qiv_palette_items(const char*, uint64_t) {
    paletteRows =
        R"([{"label":"Chart","detail":"Price chart of the focused security","command":"GP","kind":"panel","hotkey":"Cmd+G","target_id":"1","recent":true},)"
        R"({"label":"AAPL US Equity","detail":"Apple Inc","command":"AAPL US Equity","kind":"ticker","target_id":"2","recent":true},)"
        R"({"label":"Split Right","detail":"Split the focused pane","command":"SPLIT RIGHT","kind":"action","hotkey":"Cmd+D","target_id":"3"},)"
        R"({"label":"Dark theme","detail":"","command":"THEME DARK","kind":"theme","target_id":"4"},)"
        R"({"label":"Four Charts","detail":"Layout preset","command":"LAYOUT 4","kind":"layout","hotkey":"Cmd+Alt+4","target_id":"5"},)"
        R"({"label":"Shortcuts","detail":"Settings section","command":"PREFS","kind":"settings","target_id":"6"},)"
        R"({"label":"Open palette","detail":"","command":"PALETTE","kind":"command","hotkey":"Cmd+Shift+P","target_id":"7"}])";
    return paletteRows.c_str();
}
uint64_t qiv_palette_size(void) { return paletteRows.size(); }
void qiv_palette_execute(uint64_t target) { Receive("palette " + std::to_string(target)); }
int32_t qiv_shortcut_recorded(int32_t action, const char* chord, uint64_t length) {
    recordedChord.assign(chord, length);
    Receive("recorded " + std::to_string(action) + " " + recordedChord);
    return 0;
}
}

int main() {
    kesto_set_shortcuts(
        R"([{"command":"PALETTE","key":112,"modifiers":9},{"command":"NEWS","key":110,"modifiers":8},)"
        R"({"command":"LAYOUT 1","key":49,"modifiers":1}])");
    kesto_run();
    return 0;
}
