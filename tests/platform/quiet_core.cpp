// Every entry point of the core, answering as a core with nothing to show would. The definitions
// are weak, so each test program's own core replaces those it looks at, and a new entry point
// needs adding here only once.
#include "boundary/qiv.h"

#define QIV_QUIET __attribute__((weak))

extern "C" {
QIV_QUIET void qiv_tick(void) {}
QIV_QUIET void qiv_shutdown(void) {}
QIV_QUIET void qiv_draw(int32_t, double, double) {}
QIV_QUIET void qiv_layout(QivSurfaceLayout* out, double, double) {
    if (out != nullptr) *out = {};
}
QIV_QUIET void qiv_frame_timing(double, double) {}
QIV_QUIET uint64_t qiv_workspace_generation(void) { return 1; }
QIV_QUIET uint64_t qiv_ui_owner(int32_t) { return 0; }
QIV_QUIET void qiv_pointer(int32_t, int32_t, double, double, double, double) {}
QIV_QUIET int32_t qiv_scrollbar_hit(int32_t, double, double) { return 0; }
QIV_QUIET void qiv_magnify(int32_t, double, double, double) {}
QIV_QUIET int32_t qiv_cancel_workspace_drag(void) { return 0; }
QIV_QUIET void qiv_pan_bars(int32_t) {}
QIV_QUIET int32_t qiv_focused_is_chart(void) { return 0; }
QIV_QUIET int32_t qiv_context_target(int32_t, double, double) { return 0; }
QIV_QUIET int32_t qiv_chart_menu_owner(void) { return 0; }
QIV_QUIET const char* qiv_chart_menu_json(void) { return nullptr; }
QIV_QUIET uint64_t qiv_chart_menu_fingerprint(int32_t) { return 0; }
QIV_QUIET void qiv_popout_focused(int32_t) {}
QIV_QUIET void qiv_popout_geometry(int32_t, double, double, double, double) {}
QIV_QUIET void qiv_popout_closed(int32_t) {}
QIV_QUIET void qiv_action(int32_t) {}
QIV_QUIET void qiv_sidebar_context(int32_t, int32_t) {}
QIV_QUIET void qiv_search(const char*, uint64_t) {}
QIV_QUIET void qiv_command_draft(const char*, uint64_t) {}
QIV_QUIET const char* qiv_command_hint(void) { return ""; }
QIV_QUIET const char* qiv_suggestions(const char*, uint64_t) { return "[]"; }
QIV_QUIET int32_t qiv_command_opens_ticket(const char*, uint64_t) { return 0; }
QIV_QUIET const char* qiv_palette_items(const char*, uint64_t) { return "[]"; }
QIV_QUIET uint64_t qiv_palette_size(void) { return 2; }
QIV_QUIET void qiv_palette_execute(uint64_t) {}
QIV_QUIET int32_t qiv_shortcut_recorded(int32_t, const char*, uint64_t) { return 0; }
QIV_QUIET void qiv_input(int32_t, const char*, uint64_t) {}
QIV_QUIET void qiv_input_end(int32_t, int32_t) {}
QIV_QUIET void qiv_input_submit(int32_t) {}
QIV_QUIET void qiv_received(uint64_t, int32_t, const char*, uint64_t) {}
QIV_QUIET void qiv_stream_received(uint64_t, int32_t, const char*, uint64_t) {}
QIV_QUIET void qiv_congress_received(uint64_t, int32_t, int32_t, const char*, uint64_t) {}
QIV_QUIET const char* qiv_rpc(const char*, uint64_t) { return "{}"; }
}
