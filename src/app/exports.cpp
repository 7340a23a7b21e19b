#include "app/exports.hpp"

#include "app/app.hpp"
#include "app/lifecycle.hpp"
#include "app/render.hpp"
#include "platform/qiv.h"

namespace app::exports {
namespace {

App* current = nullptr;

// The settings window's pane owns the keyboard of its window while the window is open.
inline constexpr std::uint64_t settingsPane = 130001;

} // namespace

void install(App* app) { current = app; }

} // namespace app::exports

using app::exports::current;

extern "C" {

void qiv_tick(void) {
    if (current) app::lifecycle::tick(*current);
}

void qiv_shutdown(void) {
    if (current) app::lifecycle::shutdown(*current);
}

void qiv_draw(int32_t surface, double width, double height) {
    if (current) app::render::draw(*current, surface, width, height);
}

void qiv_layout(QivSurfaceLayout* out, double width, double height) {
    if (!current || !out) return;
    const app::render::SurfaceLayout layout = app::render::layout(*current, width, height);
    for (std::size_t i = 0; i < layout.size(); ++i)
        out->surfaces[i] = {layout[i].x, layout[i].y, layout[i].w, layout[i].h};
}

void qiv_frame_timing(double drawMilliseconds, double intervalMilliseconds) {
    if (current) app::lifecycle::frameTiming(*current, drawMilliseconds, intervalMilliseconds);
}

uint64_t qiv_workspace_generation(void) { return current ? current->workspaceGeneration : 0; }

uint64_t qiv_ui_owner(int32_t surface) {
    if (!current) return 0;
    if (surface == ui::surface::settingsWindow)
        return current->globals.settings_window_open ? app::exports::settingsPane : 0;
    return 0;
}

const char* qiv_rpc(const char* request, uint64_t length) {
    if (!current) return app::rpc::outOfMemoryReply.data();
    return app::rpc::handleRequest(*current,
                                   request ? std::string_view{request, length} : std::string_view{});
}

// Pointer, action, command-bar and text-field events: the core has no routing for them yet, so
// they are accepted and change nothing.
void qiv_pointer(int32_t, int32_t, double, double, double, double) {}
int32_t qiv_scrollbar_hit(int32_t, double, double) { return 0; }
void qiv_magnify(int32_t, double, double, double) {}
void qiv_cancel_workspace_drag(void) {}
void qiv_pan_bars(int32_t) {}
int32_t qiv_focused_is_chart(void) { return 0; }
void qiv_popout_focused(int32_t) {}
void qiv_popout_geometry(int32_t, double, double, double, double) {}
void qiv_popout_closed(int32_t) {}
void qiv_action(int32_t) {}
void qiv_sidebar_context(int32_t, int32_t) {}
void qiv_search(const char*, uint64_t) {}
void qiv_input(int32_t, const char*, uint64_t) {}
void qiv_input_end(int32_t, int32_t) {}
void qiv_input_submit(int32_t) {}

// Transport answers: the core sends no request yet, so none can be waiting for them.
void qiv_received(uint64_t, int32_t, const char*, uint64_t) {}
void qiv_stream_received(uint64_t, int32_t, const char*, uint64_t) {}

// The command bar, the palette and shortcut recording: nothing to suggest, list or record yet.
void qiv_command_draft(const char*, uint64_t) {}
const char* qiv_command_hint(void) { return ""; }
const char* qiv_suggestions(const char*, uint64_t) { return "[]"; }
int32_t qiv_command_opens_ticket(const char*, uint64_t) { return 0; }
const char* qiv_palette_items(const char*, uint64_t) { return "[]"; }
uint64_t qiv_palette_size(void) { return 2; }
void qiv_palette_execute(uint64_t) {}
int32_t qiv_shortcut_recorded(int32_t, const char*, uint64_t) { return 0; }

} // extern "C"
