// The watchlist table in a pane and on the side panel: the rows it shows and pages through, its
// hover, pills and menus, what its rows open, the pane's data status, and charts a link jump
// retargets.
#include "app/agent/pane_data.hpp"
#include "app/app_fixture.hpp"
#include "app/charts/flow_cursor.hpp"
#include "app/commands/commands.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/markets/watchlist_panel.hpp"
#include "app/shell/render.hpp"
#include "boundary/qiv.h"
#include "market/result_matchers.hpp"
#include "ui/security_actions.hpp"

#include <gmock/gmock.h>

#include <numeric>
#include <vector>

namespace {

using app::panes::watchlist_panel::RowAction;
using market::testing::FailsWith;
using recording_kesto::Kind;
using workspace::PaneKind;
namespace panel = app::panes::watchlist_panel;

constexpr std::int32_t move = 1;
constexpr std::int32_t scroll = 3;
constexpr std::int32_t press = 6;
constexpr std::int32_t release = 7;

class WatchlistPanel : public app_test::RunningApp {
protected:
    std::size_t index(std::string_view key) { return *app->registry.find(key); }
    void watch(std::vector<std::uint64_t> indices) {
        const std::vector<std::uint64_t> all = app->watchlist.items();
        ASSERT_TRUE(app->watchlist.removeBatch(all, app->registry.count()));
        ASSERT_TRUE(app->watchlist.appendBatch(indices, app->registry.count()));
    }
    void watchFirst(std::size_t count) {
        std::vector<std::uint64_t> indices(count);
        std::iota(indices.begin(), indices.end(), 0);
        watch(indices);
    }
    // The calls of the last frame drawn, of one kind.
    std::vector<recording_kesto::Call> frameCalls(Kind kind) const {
        const std::vector<recording_kesto::Call>& all = recording_kesto::calls();
        std::vector<recording_kesto::Call> out;
        for (std::size_t i = frameStart; i < all.size(); ++i)
            if (all[i].kind == kind) out.push_back(all[i]);
        return out;
    }
    // The controls of the last frame on a surface, in declaration order.
    std::vector<recording_kesto::Call> controls(std::int32_t surface) const {
        std::vector<recording_kesto::Call> out;
        for (const recording_kesto::Call& call : frameCalls(Kind::control))
            if (call.surface == surface) out.push_back(call);
        return out;
    }
    std::vector<std::string> frameTexts() const {
        std::vector<std::string> out;
        for (const recording_kesto::Call& call : frameCalls(Kind::text)) out.push_back(call.text);
        return out;
    }
    std::vector<recording_kesto::Call> drawSide(double width, double height) {
        frameStart = recording_kesto::calls().size();
        qiv_draw(ui::surface::watchlistPanel, width, height);
        return controls(ui::surface::watchlistPanel);
    }
    // The row control whose label starts with the key.
    static std::optional<ui::ActionId> rowOf(const std::vector<recording_kesto::Call>& calls,
                                             std::string_view key) {
        for (const recording_kesto::Call& call : calls)
            if (call.action < 0 && call.text.starts_with(std::string{key} + ", ")) return call.action;
        return std::nullopt;
    }
    std::string menuOf(ui::ActionId action) const {
        for (const recording_kesto::Call& call : frameCalls(Kind::controlMenuTree))
            if (call.action == action) return call.text;
        return {};
    }
    // The watchlist pane's body in the main window's workspace, layout units.
    ui::Rect watchlistBody() {
        const app::render::SurfaceLayout surfaces =
            app::render::layout(*app, app->window.width, app->window.height);
        const ui::Rect& area = surfaces[ui::surface::workspace];
        const workspace::Layout layout = *app::workspace_draw::workspaceLayout(*app, {0, 0, area.w, area.h});
        for (const workspace::GroupFrame& group : layout.groups)
            if (ws().pane(group.active)->kind == PaneKind::watchlist)
                return workspace::workspace_controller::contentRect(group);
        ADD_FAILURE() << "no watchlist pane";
        return {};
    }
    void drawWorkspace() {
        const app::render::SurfaceLayout surfaces =
            app::render::layout(*app, app->window.width, app->window.height);
        frameStart = recording_kesto::calls().size();
        qiv_draw(ui::surface::workspace, surfaces[ui::surface::workspace].w,
                 surfaces[ui::surface::workspace].h);
    }

    std::size_t frameStart = 0;
};

TEST_F(WatchlistPanel, SidePanelShowsTheVisibleRowsAndPagesByWholeRows) {
    watchFirst(40);
    // 300 high leaves 250 points of rows: ceil(250 / 22) = 12 rows.
    std::vector<recording_kesto::Call> drawn = drawSide(400, 300);
    EXPECT_EQ(std::ranges::count_if(drawn, [](const auto& c) { return c.action < 0; }), 12);
    EXPECT_THAT(frameTexts(), testing::Contains("1\u201312/40"));

    qiv_action(panel::sideNextPage);
    EXPECT_EQ(app->marketPanes.sidePanel.offset, 242u) << "11 whole rows";
    drawSide(400, 300);
    EXPECT_THAT(frameTexts(), testing::Contains("12\u201323/40"));
    qiv_action(panel::sidePreviousPage);
    EXPECT_EQ(app->marketPanes.sidePanel.offset, 0u);

    // Scrolled to the end, then the list shrinks: the offset comes down so the last row stays at
    // the bottom.
    app->marketPanes.sidePanel.offset = 630;
    watchFirst(20);
    drawSide(400, 300);
    EXPECT_EQ(app->marketPanes.sidePanel.offset, 22u * 20 - 250);

    // Too small to draw: nothing is declared and no row stays bound.
    for (const auto& [width, height] : {std::pair{99.0, 300.0}, std::pair{400.0, 53.0}}) {
        EXPECT_TRUE(drawSide(width, height).empty()) << width << " x " << height;
        EXPECT_TRUE(std::ranges::none_of(app->ui.securityRows.records(), [](const auto& r) {
            return r.surface == ui::surface::watchlistPanel;
        }));
    }
}

TEST_F(WatchlistPanel, SidePanelScrollbarDragsItsOwnOffset) {
    watchFirst(40);
    drawSide(400, 300);
    qiv_pointer(ui::surface::watchlistPanel, press, 395, 271.5, 0, 0);
    qiv_pointer(ui::surface::watchlistPanel, release, 395, 271.5, 0, 0);
    EXPECT_EQ(app->marketPanes.sidePanel.offset, 630u);
    qiv_pointer(ui::surface::watchlistPanel, press, 395, 22, 0, 0);
    EXPECT_EQ(app->marketPanes.sidePanel.offset, 0u);
    qiv_pointer(ui::surface::watchlistPanel, release, 395, 22, 0, 0);

    // The wheel scrolls the panel's list, as tall as the window's workspace (871 points here, so
    // 59 points of rows are hidden); the panel is laid out with no width, so nothing is hovered.
    for (const auto& [dy, offset] : {std::pair{-44.0, 44u}, std::pair{-44.0, 59u}, std::pair{100.0, 0u}}) {
        qiv_pointer(ui::surface::watchlistPanel, scroll, 10, 50, 0, dy);
        EXPECT_EQ(app->marketPanes.sidePanel.offset, offset) << dy;
    }
    EXPECT_FALSE(app->marketPanes.watchlistHover.pane);
}

TEST_F(WatchlistPanel, RowMenusFollowTheClassAndRefuseStaleRows) {
    const std::size_t btc = index("BTCUSD");
    const std::size_t spy = index("SPY");
    watch({index("AAPL"), btc, spy});
    const std::vector<recording_kesto::Call> drawn = drawSide(400, 300);
    const ui::ActionId aapl = *rowOf(drawn, "AAPL");
    EXPECT_EQ(menuOf(aapl), R"([{"label":"Buy AAPL…","index":0},{"label":"Sell AAPL…","index":1},)"
                            R"({"separator":true},{"label":"Open Chart","index":2},)"
                            R"({"label":"Who in Congress Traded This","index":3},{"separator":true},)"
                            R"({"label":"Remove from Watchlist","index":4}])");
    const ui::ActionId bitcoin = *rowOf(drawn, "BTCUSD");
    EXPECT_EQ(menuOf(bitcoin), R"([{"label":"Open Chart","index":2},{"separator":true},)"
                               R"({"label":"Remove from Watchlist","index":4}])");

    const std::pair<ui::ActionId, std::int32_t> refused[] = {{*rowOf(drawn, "SPY"), 0}, {bitcoin, 3}};
    for (const auto& [row, item] : refused) {
        qiv_sidebar_context(row, item);
        EXPECT_EQ(app->status.text, "UnsupportedSecurityAction") << item;
    }
    app->notifications.lastPoll = app->clock.unixSeconds();
    qiv_sidebar_context(bitcoin, 4);
    EXPECT_THAT(app->watchlist.items(), testing::Not(testing::Contains(btc)));
    EXPECT_EQ(app->notifications.lastPoll, 0) << "the alerts refresh on the next frame";
    qiv_sidebar_context(bitcoin, 2);
    EXPECT_EQ(app->status.text, "StaleWatchlistRow");
}

TEST_F(WatchlistPanel, RowOpensItsSecurityWhateverItIsCalled) {
    // LINK is also the command word that links panes: run as command text it would fail.
    ASSERT_TRUE(app::commands::execute(*app, "WL ADD LINKUSD"));
    ASSERT_TRUE(panel::drainWatchlist(*app, index("LINKUSD"), RowAction::openChart, false));
    EXPECT_EQ(ws().focusedPane()->kind, PaneKind::chart);
    EXPECT_EQ(ws().focusedPane()->symbol, "LINKUSD");

    EXPECT_THAT(panel::drainWatchlist(*app, index("US10Y"), RowAction::openChart, false),
                FailsWith(base::Error::StaleWatchlistRow));
    EXPECT_THAT(panel::drainWatchlist(*app, app->registry.count(), RowAction::remove, true),
                FailsWith(base::Error::StaleWatchlistRow));
}

TEST_F(WatchlistPanel, OpenChartFromALinkedPaneRetargetsTheGroupsChart) {
    ASSERT_TRUE(app::commands::execute(*app, "WL"));
    const ui::PaneId list = *ws().focusedId();
    ASSERT_TRUE(app::pane_actions::setLink(*app, list, workspace::LinkGroup::red));
    ASSERT_TRUE(app::pane_actions::setLink(*app, 1, workspace::LinkGroup::red));
    ASSERT_TRUE(app::pane_actions::focusPane(*app, list));
    ASSERT_TRUE(panel::drainWatchlist(*app, index("ETHUSD"), RowAction::openChart, false));
    EXPECT_EQ(ws().pane(1)->symbol, "ETHUSD");
    EXPECT_EQ(*ws().focusedId(), list) << "no command ran";

    ASSERT_TRUE(app::pane_actions::setLink(*app, list, std::nullopt));
    ASSERT_TRUE(panel::drainWatchlist(*app, index("BTCUSD"), RowAction::openChart, false));
    EXPECT_EQ(ws().focusedPane()->kind, PaneKind::chart);
    EXPECT_EQ(ws().focusedPane()->symbol, "BTCUSD");
}

TEST_F(WatchlistPanel, PointerHoversRowsShowsPillsAndScrollsThePane) {
    watchFirst(40);
    ASSERT_TRUE(app::commands::execute(*app, "WL"));
    const ui::PaneId list = *ws().focusedId();
    const ui::Rect body = watchlistBody();
    // The first row is AAPL, an equity: hovering it shows its buy and sell pills.
    qiv_pointer(ui::surface::workspace, move, body.x + 40, body.y + 30, 0, 0);
    EXPECT_EQ(app->marketPanes.watchlistHover.pane, list);
    drawWorkspace();
    const std::vector<recording_kesto::Call> drawn = controls(ui::surface::workspace);
    EXPECT_EQ(std::ranges::count_if(drawn, [](const auto& c) { return c.text == "Buy security"; }), 1);
    const auto buy = std::ranges::find(drawn, "Buy security", &recording_kesto::Call::text);
    ASSERT_NE(buy, drawn.end());
    const std::vector<recording_kesto::Call> tips = frameCalls(Kind::controlTip);
    EXPECT_THAT(tips, testing::Contains(testing::Field(&recording_kesto::Call::text, "Buy AAPL (\u21E7B)")));

    qiv_pointer(ui::surface::workspace, scroll, body.x + 40, body.y + 30, 0, -30);
    EXPECT_EQ(ws().pane(list)->scroll, 30u);
    EXPECT_EQ(app->panes.bound.listOffset, 30u);
    qiv_pointer(ui::surface::workspace, move, body.x + 40, body.y + 2, 0, 0);
    EXPECT_FALSE(app->marketPanes.watchlistHover.pane) << "the header row is not a row";
}

TEST_F(WatchlistPanel, RowsOfOtherPaintersOpenTheirSecurity) {
    const std::size_t eth = index("ETHUSD");
    const auto rowOn = [&](std::string_view key, std::uint8_t kind) {
        const ui::ActionId id = *ui::security_actions::bind(
            app->ui.securityRows,
            {.security = eth, .key = key, .surface = ui::surface::sidebar, .kind = kind});
        ui::FrameControl control;
        control.surface = ui::surface::sidebar;
        control.action = id;
        app->ui.controls.push_back(control);
        return id;
    };
    qiv_action(rowOn("ETHUSD", panel::row_kind::sidebarRow));
    EXPECT_EQ(ws().focusedPane()->symbol, "ETHUSD");
    EXPECT_TRUE(app->status.text.empty());
    qiv_action(rowOn("ETH", panel::row_kind::bodyRow));
    EXPECT_EQ(app->status.text, "StaleSecurityControl");
    watch({index("AAPL")});
    qiv_action(rowOn("ETHUSD", panel::row_kind::sidebarRow));
    EXPECT_EQ(app->status.text, "StaleSecurityControl") << "no longer on the watchlist";
}

TEST_F(WatchlistPanel, ToggleAddsAndClosesTheWatchlistPane) {
    qiv_action(action_range::id(action_range::AppToggle::toggleWatchlist));
    EXPECT_EQ(ws().focusedPane()->kind, PaneKind::watchlist);
    qiv_action(action_range::id(action_range::AppToggle::toggleWatchlist));
    EXPECT_TRUE(
        std::ranges::none_of(ws().panes(), [](const auto& p) { return p.kind == PaneKind::watchlist; }));
}

// Without a quote a row shows its daily history, and the pane's data status reports how that
// history's load is going.
TEST_F(WatchlistPanel, SecuritiesWithoutQuotesReportTheirHistory) {
    const std::size_t btc = index("BTCUSD");
    const std::size_t eth = index("ETHUSD");
    watch({btc, eth});
    app::quote_feed::syncStreams(*app);
    ASSERT_TRUE(app::commands::execute(*app, "WL"));
    history::history_store::Store& store = *app->history.store;
    const auto handleOf = [&](std::size_t security) {
        return *store.find(app->registry.record(security).key, 3, market::market_types::Timeframe::d1);
    };
    ASSERT_NE(app::quote_feed::watchSeries(*app, btc), nullptr);

    const history::history_store::Handle failing = handleOf(btc);
    const std::uint64_t token =
        store.entry(failing)->token ? store.entry(failing)->token : *store.begin(failing);
    store.fail(failing, token, history::history_store::FailReason::unreadableReply);
    app::rpc::PaneDataInfo info = app::rpc::panelDataInfo(*app);
    EXPECT_EQ(info.source, "unavailable");
    EXPECT_TRUE(info.fetchFailed);
    EXPECT_EQ(info.errorText, "parse");
    EXPECT_EQ(info.loading, store.entry(handleOf(eth))->pending);

    const market::market_types::Bar bars[] = {{1'699'900'000, 10, 12, 9, 11, 5},
                                              {1'699'986'400, 11, 13, 10, 12.5, 5}};
    ASSERT_TRUE(store.replace(handleOf(eth), bars, market::data_source::Source::hyperliquid,
                              app_test::unixNow, history::history_store::Merge::replace,
                              history::history_store::Completion::complete));
    info = app::rpc::panelDataInfo(*app);
    EXPECT_EQ(info.source, "hyperliquid");
    EXPECT_FALSE(info.simulated);
    // Once quoted, a security's failed history no longer speaks for the pane.
    app->securitySlots.at(btc)->streamed = app->securitySlots.at(btc)->live = true;
    info = app::rpc::panelDataInfo(*app);
    EXPECT_EQ(info.source, "hyperliquid");
    EXPECT_FALSE(info.fetchFailed);
    EXPECT_FALSE(info.simulated);
    watch({eth});
    drawSide(400, 300);
    EXPECT_THAT(frameTexts(), testing::Contains("12.50"));
}

TEST_F(WatchlistPanel, LinkJumpShowsTheTargetChartsCachedBarsAtOnce) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD TAPE"));
    const ui::PaneId tape = *ws().focusedId();
    for (const ui::PaneId id : {tape, ui::PaneId{1}})
        ASSERT_TRUE(app::pane_actions::setLink(*app, id, workspace::LinkGroup::blue));
    history::history_store::Store& store = *app->history.store;
    const history::history_store::Handle series =
        *store.getOrCreate("BTCUSD", 0, market::market_types::Timeframe::m1);
    std::vector<market::market_types::Bar> bars;
    for (std::int64_t i = 0; i < 30; ++i)
        bars.push_back({app_test::unixNow - 1800 + i * 60, 100, 101, 99, 100.5, 1});
    ASSERT_TRUE(store.replace(series, bars, market::data_source::Source::hyperliquid, app_test::unixNow,
                              history::history_store::Merge::replace,
                              history::history_store::Completion::complete));

    const std::uint64_t selected = static_cast<std::uint64_t>(app_test::unixNow - 600) * 1000;
    const app::panes::flow_cursor::Request request{.contract = "BTC",
                                                   .from_ms = selected,
                                                   .to_ms = selected + 1,
                                                   .selected_ms = selected,
                                                   .network = true};
    ASSERT_TRUE(app::panes::flow_cursor::jumpLinked(*app, *ws().pane(tape), request));
    const app::chart_pane::PaneChart* chart = app::chart_pane::find(*app, 1);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(ws().pane(1)->symbol, "BTCUSD");
    EXPECT_EQ(chart->series, series);
    EXPECT_EQ(chart->state.barCount, 30u) << "bound before any frame";

    // The first frames keep the jump's view: the chart is not started over.
    drawWorkspace();
    ASSERT_TRUE(app::pane_actions::focusPane(*app, 1));
    drawWorkspace();
    chart = app::chart_pane::find(*app, 1);
    EXPECT_EQ(chart->state.barCount, 30u);
    // Centred on the bar that holds the selected instant, the 21st.
    EXPECT_DOUBLE_EQ(chart->state.first + chart->state.visible / 2, 20.5);
    EXPECT_EQ(ws().pane(1)->interval, market::market_types::Timeframe::m1);
}

} // namespace
