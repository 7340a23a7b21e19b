// The core's entry points as the unit tests need them: present, and doing nothing.
#include "platform/qiv.h"

extern "C" {
void qiv_tick(void) {}
void qiv_shutdown(void) {}
void qiv_draw(int32_t, double, double) {}
void qiv_layout(QivSurfaceLayout* out, double, double) { *out = {}; }
void qiv_frame_timing(double, double) {}
uint64_t qiv_workspace_generation(void) { return 1; }
uint64_t qiv_ui_owner(int32_t) { return 0; }
void qiv_pointer(int32_t, int32_t, double, double, double, double) {}
int32_t qiv_scrollbar_hit(int32_t, double, double) { return 0; }
void qiv_magnify(int32_t, double, double, double) {}
void qiv_cancel_workspace_drag(void) {}
void qiv_pan_bars(int32_t) {}
int32_t qiv_focused_is_chart(void) { return 0; }
void qiv_popout_focused(int32_t) {}
void qiv_action(int32_t) {}
void qiv_sidebar_context(int32_t, int32_t) {}
void qiv_search(const char*, uint64_t) {}
void qiv_input(int32_t, const char*, uint64_t) {}
void qiv_input_end(int32_t, int32_t) {}
void qiv_input_submit(int32_t) {}
const char* qiv_rpc(const char*, uint64_t) { return ""; }
}
