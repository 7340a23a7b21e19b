// The bars shown for a security: the bound chart's series, or the security's slot, with offline
// sample bars grown into an empty slot.
#include "app/app_fixture.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/history_requests.hpp"
#include "app/commands/commands.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/window/sidebar.hpp"
#include "history/sample_history.hpp"

#include <gmock/gmock.h>

#include <optional>
#include <vector>

namespace {

using app::history_requests::barsFor;
using app_test::AppTest;
using market::data_source::Source;
using market::market_types::Bar;
using market::market_types::Timeframe;

constexpr std::size_t threeMonths = 3;
const std::vector<Bar> venueBars = {{.time = 86400, .close = 42}, {.time = 2 * 86400, .close = 43}};

enum class Expect { boundSeries, generatedSample, slotBars, none };

struct Case {
    const char* name;
    bool offline;
    bool bound;                       // asked for the bound chart's security
    std::optional<Source> slotSource; // the slot is given venueBars with this source
    bool outsideSlots;
    Expect expect;
};

class BarsFor : public AppTest {
protected:
    // The bound chart's bars, as the store holds them.
    std::span<const Bar> boundSeries() {
        const app::chart_pane::PaneChart* chart = app::chart_pane::boundChart(*app);
        if (!chart || !chart->series) return {};
        return app->history.store->entry(*chart->series)->series->view();
    }
    std::size_t unbound() const { return (app->view.selected + 1) % app->registry.count(); }
};

TEST_F(BarsFor, TakesTheBoundSeriesOrTheSecuritysSlot) {
    const Case cases[] = {
        // The slot's bars lose to the bound series, even to one still loading.
        {"bound offline", true, true, Source::hyperliquid, false, Expect::boundSeries},
        {"bound online", false, true, Source::hyperliquid, false, Expect::boundSeries},
        {"offline empty sample slot", true, false, std::nullopt, false, Expect::generatedSample},
        {"offline venue slot", true, false, Source::hyperliquid, false, Expect::slotBars},
        {"offline slot of sample bars", true, false, Source::sample, false, Expect::slotBars},
        {"online empty sample slot", false, false, std::nullopt, false, Expect::none},
        {"online slot of sample bars", false, false, Source::sample, false, Expect::none},
        {"online venue slot", false, false, Source::hyperliquid, false, Expect::slotBars},
        {"offline outside the slots", true, false, std::nullopt, true, Expect::none},
        {"online outside the slots", false, false, std::nullopt, true, Expect::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(start({.offline = c.offline}));
        app::pane_actions::bindFocused(*app);
        const std::size_t security = c.outsideSlots ? app->securitySlots.size()
                                     : c.bound      ? app->view.selected
                                                    : unbound();
        if (c.slotSource) {
            market::security_slots::SecuritySlot& slot = *app->securitySlots.at(security);
            slot.bars = venueBars;
            slot.source = *c.slotSource;
        }
        const std::span<const Bar> bars = barsFor(*app, security);
        switch (c.expect) {
        case Expect::boundSeries:
            EXPECT_EQ(bars.size(), boundSeries().size());
            if (c.offline) {
                ASSERT_FALSE(bars.empty()) << "offline charts have sample bars";
                EXPECT_EQ(bars.data(), boundSeries().data());
            }
            break;
        case Expect::generatedSample: {
            const std::vector<Bar> sample = *history::sample_history::sampleHistory(
                app->registry, security, threeMonths, Timeframe::d1, app->clock.unixSeconds());
            ASSERT_FALSE(sample.empty());
            ASSERT_EQ(bars.size(), sample.size());
            EXPECT_EQ(bars.back().close, sample.back().close);
            EXPECT_EQ(bars.data(), app->securitySlots.at(security)->bars.data()) << "kept in the slot";
            EXPECT_EQ(barsFor(*app, security).data(), bars.data()) << "generated once";
            break;
        }
        case Expect::slotBars:
            ASSERT_EQ(bars.size(), venueBars.size());
            EXPECT_EQ(bars.back().close, venueBars.back().close);
            break;
        case Expect::none:
            EXPECT_TRUE(bars.empty());
            if (const auto* slot = app->securitySlots.at(security); slot && !c.slotSource) {
                EXPECT_TRUE(slot->bars.empty()) << "nothing generated online";
            }
            break;
        }
        app::lifecycle::shutdown(*app);
    }
}

TEST_F(BarsFor, OfflineSidebarPricesAreTheLastSampleCloseWhateverChartHasTheFocus) {
    ASSERT_TRUE(start({.offline = true}));
    const std::size_t selected = app->view.selected;
    const auto prices = [&] {
        std::vector<double> out;
        for (const workspace::sidebar_ui::WatchRow& row : app::sidebar::model(*app).watch) {
            const std::span<const Bar> bars = app::history_requests::slotBars(*app, row.security);
            EXPECT_FALSE(bars.empty()) << row.key;
            EXPECT_TRUE(row.price) << row.key;
            if (!row.price || bars.empty()) return out;
            EXPECT_EQ(*row.price, bars.back().close) << row.key;
            out.push_back(*row.price);
        }
        return out;
    };
    const std::vector<double> before = prices();
    ASSERT_FALSE(before.empty());
    // An hourly chart of the selected security takes the focus: its series ends elsewhere, and the
    // sidebar keeps the security's own figure.
    ASSERT_TRUE(app::commands::execute(*app, "1H"));
    app::pane_actions::bindFocused(*app);
    ASSERT_FALSE(boundSeries().empty());
    ASSERT_EQ(app->view.selected, selected);
    EXPECT_NE(boundSeries().back().close, app::history_requests::slotBars(*app, selected).back().close)
        << "the fixture shows two different closes";
    EXPECT_EQ(prices(), before);
}

} // namespace
