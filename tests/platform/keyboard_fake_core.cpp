#include "platform/keyboard_fake_core.hpp"

#include "boundary/qiv.h"

#include <algorithm>

namespace keys {

Core& core() {
    static Core instance;
    return instance;
}

void ResetCore() { core() = Core{}; }

std::vector<std::string> CallsStartingWith(std::string_view prefix) {
    std::vector<std::string> matching;
    for (const std::string& call : core().calls) {
        if (std::string_view(call).starts_with(prefix)) matching.push_back(call);
    }
    return matching;
}

namespace {
void Record(std::string line) { core().calls.push_back(std::move(line)); }
} // namespace

} // namespace keys

using keys::core;

extern "C" {

void qiv_draw(int32_t surface, double, double) {
    if (auto found = core().frames.find(surface); found != core().frames.end() && found->second)
        found->second();
}
void qiv_action(int32_t action) { keys::Record("qiv_action " + std::to_string(action)); }
void qiv_search(const char* text, uint64_t length) {
    keys::Record("qiv_search " + std::string(text, length));
}
void qiv_pan_bars(int32_t bars) { keys::Record("qiv_pan_bars " + std::to_string(bars)); }
int32_t qiv_cancel_workspace_drag(void) {
    keys::Record("qiv_cancel_workspace_drag");
    return 0;
}
int32_t qiv_focused_is_chart(void) { return core().chartFocused ? 1 : 0; }
uint64_t qiv_workspace_generation(void) { return core().generation; }
uint64_t qiv_ui_owner(int32_t surface) {
    const auto found = core().owners.find(surface);
    return found == core().owners.end() ? 0 : found->second;
}

void qiv_command_draft(const char* text, uint64_t length) {
    keys::Record("qiv_command_draft " + std::string(text, length));
}
const char* qiv_command_hint(void) { return core().hint.c_str(); }
const char* qiv_suggestions(const char* text, uint64_t length) {
    const auto found = core().suggestions.find(std::string_view(text, length));
    return found == core().suggestions.end() ? "[]" : found->second.c_str();
}
int32_t qiv_command_opens_ticket(const char* text, uint64_t length) {
    const std::string command(text, length);
    return std::ranges::find(core().ticketCommands, command) != core().ticketCommands.end() ? 1 : 0;
}
const char* qiv_palette_items(const char* query, uint64_t length) {
    core().paletteQueries.emplace_back(query, length);
    return core().palette.data();
}
uint64_t qiv_palette_size(void) { return core().palette.size(); }
void qiv_palette_execute(uint64_t target) { keys::Record("qiv_palette_execute " + std::to_string(target)); }
int32_t qiv_shortcut_recorded(int32_t action, const char* chord, uint64_t length) {
    keys::Record("qiv_shortcut_recorded " + std::to_string(action) + " " + std::string(chord, length));
    return 0;
}

// The rest of the core does nothing here.
void qiv_tick(void) {}
void qiv_shutdown(void) {}
void qiv_layout(QivSurfaceLayout* out, double, double) { *out = {}; }
void qiv_frame_timing(double, double) {}
void qiv_pointer(int32_t, int32_t, double, double, double, double) {}
int32_t qiv_scrollbar_hit(int32_t, double, double) { return 0; }
void qiv_magnify(int32_t, double, double, double) {}
void qiv_popout_focused(int32_t) {}
void qiv_popout_geometry(int32_t, double, double, double, double) {}
void qiv_popout_closed(int32_t) {}
void qiv_sidebar_context(int32_t, int32_t) {}
void qiv_input(int32_t, const char*, uint64_t) {}
void qiv_input_end(int32_t, int32_t) {}
void qiv_input_submit(int32_t) {}
const char* qiv_rpc(const char*, uint64_t) { return R"({"ok":true})"; }

} // extern "C"
