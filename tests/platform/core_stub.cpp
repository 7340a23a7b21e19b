// The core's entry points as the unit tests need them: a frame runs the test's drawing, and
// everything else does nothing.
#include "platform/core_stub.hpp"

#include "boundary/qiv.h"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <string>

namespace platform_test {

namespace {

// Before any test runs: no display, and preferences that start empty in a folder of their own.
const bool environmentReady = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Removed again when the test program exits.
    static const test_support::TempDir folder;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    ::unsetenv("QIV_KESTO_PREFS_SUITE");
    return true;
}();

} // namespace

std::function<void(int, double, double)>& drawHook() {
    static std::function<void(int, double, double)> hook;
    return hook;
}

} // namespace platform_test

extern "C" {
void qiv_tick(void) {}
void qiv_shutdown(void) {}
void qiv_draw(int32_t surface, double width, double height) {
    if (platform_test::drawHook()) platform_test::drawHook()(surface, width, height);
}
void qiv_layout(QivSurfaceLayout* out, double, double) { *out = {}; }
void qiv_frame_timing(double, double) {}
uint64_t qiv_workspace_generation(void) { return 1; }
uint64_t qiv_ui_owner(int32_t) { return 0; }
void qiv_pointer(int32_t, int32_t, double, double, double, double) {}
int32_t qiv_scrollbar_hit(int32_t, double, double) { return 0; }
void qiv_magnify(int32_t, double, double, double) {}
int32_t qiv_cancel_workspace_drag(void) { return 0; }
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
const char* qiv_rpc(const char*, uint64_t) { return ""; }
}
