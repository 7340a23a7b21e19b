// Opening and closing panes leaves nothing behind: the heap in use stays flat over many cycles of
// each pane kind.
#include "app/app_fixture.hpp"
#include "app/commands/commands.hpp"
#include "app/shell/lifecycle.hpp"

#include "boundary/qiv.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <string>

namespace {

using app_test::RunningApp;

// Cycles before the measurement (caches and pools filling up) and measured ones.
constexpr int warmUpCycles = 20;
constexpr int measuredCycles = 60;
// Heap growth per cycle allowed for containers whose capacity steps up now and then, bytes; a
// pane's state left behind is kilobytes.
constexpr double allowedBytesPerCycle = 256;

class PaneRelease : public RunningApp {
protected:
    // Opens a pane with `opener`, draws and ticks, closes it and draws and ticks again.
    void cycle(const std::string& opener) {
        ASSERT_TRUE(app::commands::execute(*app, opener)) << opener;
        frame();
        ASSERT_TRUE(app::commands::execute(*app, "CLOSE")) << opener;
        frame();
        recording_kesto::clearCalls();
    }
    void frame() {
        qiv_draw(ui::surface::workspace, 1200, 800);
        qiv_draw(ui::surface::settingsWindow, 800, 600);
        app::lifecycle::tick(*app);
    }
};

TEST_F(PaneRelease, EveryKindLeavesTheHeapAsItFoundIt) {
    const std::size_t panes = ws().panes().size();
    for (const char* opener :
         {"NEW CHART", "NEW WL",   "NEW NEWS",  "NEW BOOK",  "NEW OMON",    "NEW PORT",   "NEW WEI",
          "NEW GC",    "NEW CONG", "AAPL CONG", "NEW POL",   "NEW ALRT",    "SECF apple", "PREFS",
          "NEW HELP",  "NEW TAPE", "NEW MHEAT", "NEW RADAR", "NEW FUNDING", "NEW VOLMAP"}) {
        for (int i = 0; i < warmUpCycles; ++i) cycle(opener);
        const auto before = static_cast<double>(mallinfo2().uordblks);
        for (int i = 0; i < measuredCycles; ++i) cycle(opener);
        const double grown = static_cast<double>(mallinfo2().uordblks) - before;
        EXPECT_LT(grown / measuredCycles, allowedBytesPerCycle) << opener;
        ASSERT_EQ(ws().panes().size(), panes) << opener << " closes what it opened";
    }
}

} // namespace
