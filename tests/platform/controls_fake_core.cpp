#include "platform/controls_fake_core.hpp"

#include "boundary/qiv.h"

#include <cstdio>

namespace fake {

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

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void Record(std::string line) { core().calls.push_back(std::move(line)); }

} // namespace

} // namespace fake

using fake::core;

extern "C" {

void qiv_draw(int32_t surface, double, double) {
    ++core().drawn[surface];
    if (auto found = core().frames.find(surface); found != core().frames.end() && found->second)
        found->second();
}

void qiv_action(int32_t action) { fake::Record("qiv_action " + std::to_string(action)); }

void qiv_sidebar_context(int32_t ownerAction, int32_t index) {
    fake::Record("qiv_sidebar_context " + std::to_string(ownerAction) + " " + std::to_string(index));
}

uint64_t qiv_workspace_generation(void) { return core().generation; }

void qiv_pointer(int32_t surface, int32_t kind, double x, double y, double dx, double dy) {
    fake::Record("qiv_pointer " + std::to_string(surface) + " " + std::to_string(kind) + " " +
                 fake::Number(x) + " " + fake::Number(y) + " " + fake::Number(dx) + " " + fake::Number(dy));
}

int32_t qiv_cancel_workspace_drag(void) {
    fake::Record("qiv_cancel_workspace_drag");
    return 0;
}

void qiv_input(int32_t action, const char* text, uint64_t length) {
    fake::Record("qiv_input " + std::to_string(action) + " " + std::string(text, length));
    if (core().onInput) core().onInput(action);
}

void qiv_input_end(int32_t action, int32_t cancelled) {
    fake::Record("qiv_input_end " + std::to_string(action) + " " + std::to_string(cancelled));
}

void qiv_input_submit(int32_t action) { fake::Record("qiv_input_submit " + std::to_string(action)); }

void qiv_popout_focused(int32_t surface) { core().focused.push_back(surface); }

void qiv_popout_geometry(int32_t surface, double x, double y, double width, double height) {
    fake::Record("qiv_popout_geometry " + std::to_string(surface) + " " + fake::Number(x) + " " +
                 fake::Number(y) + " " + fake::Number(width) + " " + fake::Number(height));
}

void qiv_popout_closed(int32_t surface) { fake::Record("qiv_popout_closed " + std::to_string(surface)); }

const char* qiv_rpc(const char* request, uint64_t length) {
    core().rpcThread = std::this_thread::get_id();
    ++core().rpcCalls;
    if (core().rpc) return core().rpc(std::string_view(request, length));
    return R"({"ok":true})";
}

// The rest of the core does nothing here.
void qiv_tick(void) {}
void qiv_shutdown(void) {}
void qiv_layout(QivSurfaceLayout* out, double, double) { *out = {}; }
void qiv_frame_timing(double, double) {}
uint64_t qiv_ui_owner(int32_t) { return 0; }
int32_t qiv_scrollbar_hit(int32_t, double, double) { return 0; }
void qiv_magnify(int32_t, double, double, double) {}
void qiv_pan_bars(int32_t) {}
int32_t qiv_focused_is_chart(void) { return 0; }
void qiv_search(const char*, uint64_t) {}

} // extern "C"
