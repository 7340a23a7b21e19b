// The chart's commands, actions, menu choices, context target and the `bars` agent method, on an
// offline application whose focused pane is a chart of sample bars.
#include "app/app_fixture.hpp"
#include "app/charts/chart_flow.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/commands/commands.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/shell/persistence.hpp"
#include "app/shell/render.hpp"
#include "boundary/qiv.h"
#include "chart/chart_menu.hpp"
#include "ui/draw.hpp"
#include "workspace/workspace_controller.hpp"

#include "json/value.hpp"

#include <gmock/gmock.h>

#include <string>

namespace {

using action_range::ChartFlowMenu;
using action_range::ChartMenu;
using app_test::AppTest;
using chart::chart::ChartType;
using chart::chart::DrawTool;
using recording_kesto::Kind;
namespace studies = chart::chart_studies;
namespace menu = chart::chart_menu;

class BoundChart : public app_test::RunningApp {
protected:
    void SetUp() override {
        RunningApp::SetUp();
        ASSERT_NE(chart(), nullptr);
    }
    app::Environment environment() const override { return {.offline = true}; }
    ui::PaneId paneId() { return ws().focusedPane()->id; }
    app::chart_pane::PaneChart* chart() {
        const workspace::Pane* pane = ws().focusedPane();
        return pane && pane->kind == workspace::PaneKind::chart ? app::chart_pane::bind(*app, *pane)
                                                                : nullptr;
    }
    chart::chart::State& state() { return chart()->state; }
    std::vector<std::string> studyLabels() {
        std::vector<std::string> out;
        // Held: the range of a temporary's member would not outlive the loop's first line.
        const studies::List list = state().studyList();
        for (const studies::Spec& spec : list.items()) out.push_back(studies::label(spec));
        return out;
    }
    base::Result<void> run(std::string_view text) { return app::commands::execute(*app, text); }
    std::string status() const { return app->status.text; }

    void drawWorkspace() {
        const app::render::SurfaceLayout surfaces =
            app::render::layout(*app, app->window.width, app->window.height);
        const ui::Rect& area = surfaces[ui::surface::workspace];
        qiv_draw(ui::surface::workspace, area.w, area.h);
    }
    // The focused chart's body on the workspace surface, layout units.
    ui::Rect body() {
        const app::render::SurfaceLayout surfaces =
            app::render::layout(*app, app->window.width, app->window.height);
        const ui::Rect& area = surfaces[ui::surface::workspace];
        const workspace::Layout layout =
            *app::workspace_draw::workspaceLayout(*app, {0, 0, area.w, area.h / app->ui.verticalScale});
        for (const workspace::GroupFrame& group : layout.groups)
            if (group.active == paneId()) return workspace::workspace_controller::contentRect(group);
        return {};
    }
};

TEST_F(BoundChart, ChartCommandsChangeTheBoundChart) {
    ASSERT_TRUE(run("LINE"));
    EXPECT_EQ(state().chartType, ChartType::line);
    ASSERT_TRUE(run("SMA 7"));
    ASSERT_TRUE(run("SMA 20"));
    EXPECT_THAT(studyLabels(), testing::ElementsAre("SMA 50", "SMA 7"));
    ASSERT_TRUE(run("BB 10 3"));
    ASSERT_TRUE(run("RSI"));
    EXPECT_THAT(studyLabels(), testing::ElementsAre("SMA 50", "SMA 7", "BB 10 3", "RSI 14"));
    EXPECT_EQ(run("SMA 0"), base::fail(base::Error::InvalidStudyPeriod));
    ASSERT_TRUE(run("LOG"));
    ASSERT_TRUE(run("VOLUME"));
    ASSERT_TRUE(run("MAGNET"));
    EXPECT_TRUE(state().logScale);
    EXPECT_FALSE(state().showVolume);
    EXPECT_TRUE(state().magnet);
    ASSERT_TRUE(run("CLEAR"));
    EXPECT_THAT(studyLabels(), testing::IsEmpty());

    ASSERT_TRUE(run("FIB"));
    EXPECT_EQ(state().pendingTool, DrawTool::fib);
    ASSERT_TRUE(run("ESC"));
    EXPECT_EQ(state().pendingTool, DrawTool::none);
    state().drawings.push_back({.tool = DrawTool::horizontal, .a = {1, 2}, .b = {1, 2}});
    ASSERT_TRUE(run("CLEAR DR"));
    EXPECT_EQ(state().drawings.size(), 1u);
    ASSERT_TRUE(run("CLEAR DRAWINGS"));
    EXPECT_TRUE(state().drawings.empty());
}

TEST_F(BoundChart, ComparisonCommandSetsAndRemovesIt) {
    ASSERT_TRUE(run("CMP ETHUSD"));
    EXPECT_EQ(chart()->comparison, "ETHUSD");
    ASSERT_TRUE(chart()->comparisonSeries);
    EXPECT_NE(chart()->comparisonSeries, chart()->series);
    EXPECT_EQ(run("CMP LOG"), base::fail(base::Error::UnknownComparison));
    EXPECT_EQ(chart()->comparison, "ETHUSD");
    for (const std::string_view off : {"CMP NONE", "CMP"}) {
        ASSERT_TRUE(run("CMP ETHUSD"));
        ASSERT_TRUE(run(off)) << off;
        EXPECT_TRUE(chart()->comparison.empty()) << off;
        EXPECT_FALSE(chart()->comparisonSeries) << off;
    }
}

TEST_F(BoundChart, SettingsSurviveARestart) {
    ASSERT_TRUE(run("AREA"));
    ASSERT_TRUE(run("LOG"));
    ASSERT_TRUE(run("EMA 9"));
    ASSERT_TRUE(run("CMP ETHUSD"));
    state().drawings.push_back(
        {.tool = DrawTool::horizontal, .a = {1'700'000'000, 50}, .b = {1'700'000'000, 50}});
    app::pane_actions::syncFocused(*app);
    app::persistence::savePreferences(*app);
    app::exports::install(nullptr);

    fresh();
    ASSERT_TRUE(start({.offline = true}));
    app::exports::install(app.get());
    ASSERT_NE(chart(), nullptr);
    EXPECT_EQ(state().chartType, ChartType::area);
    EXPECT_TRUE(state().logScale);
    EXPECT_THAT(studyLabels(), testing::ElementsAre("SMA 20", "SMA 50", "EMA 9"));
    EXPECT_EQ(chart()->comparison, "ETHUSD");
    EXPECT_TRUE(chart()->comparisonSeries);
    ASSERT_EQ(state().drawings.size(), 1u);
    EXPECT_EQ(state().drawings.front().a.price, 50);
}

TEST_F(BoundChart, HeaderSegmentsAndViewActionsReachTheChart) {
    const ui::PaneId pane = paneId();
    qiv_action(ui::draw::paneAction(pane, 112));
    EXPECT_EQ(state().chartType, ChartType::line);
    qiv_action(ui::draw::paneAction(pane, 2100));
    EXPECT_EQ(ws().pane(pane)->interval, market::market_types::Timeframe::m1);
    // 2301 to 2307 are 200 to 206: 2305 toggles MACD, 2306 the log scale.
    qiv_action(ui::draw::paneAction(pane, 2305));
    qiv_action(ui::draw::paneAction(pane, 2306));
    EXPECT_THAT(studyLabels(), testing::ElementsAre("SMA 20", "SMA 50", "MACD 12 26 9"));
    EXPECT_TRUE(state().logScale);
    qiv_action(ui::draw::paneAction(pane, 150));
    EXPECT_EQ(status(), "Unknown action");
}

TEST_F(BoundChart, MenuChoicesAreDispatchedThroughTheOwner) {
    ASSERT_TRUE(run("BTCUSD"));
    const ui::PaneId pane = paneId();
    const std::int32_t owner = ui::draw::paneAction(pane, menu::ownerIndex);
    const std::pair<std::int32_t, std::function<bool()>> cases[] = {
        {action_range::id(ChartMenu::chartTypes) + 1, [&] { return state().chartType == ChartType::ohlc; }},
        {action_range::id(ChartMenu::studies) + 5,
         [&] { return state().studyList().contains(studies::presets[5]); }},
        {action_range::id(ChartMenu::tools) + 2, [&] { return state().pendingTool == DrawTool::vertical; }},
        {action_range::id(ChartMenu::logScale), [&] { return state().logScale; }},
        {action_range::id(ChartFlowMenu::heatmap), [&] { return state().showHeatmap; }},
        {action_range::id(ChartMenu::removeStudies), [&] { return state().studyList().empty(); }},
    };
    for (const auto& [item, holds] : cases) {
        qiv_sidebar_context(owner, item);
        EXPECT_TRUE(holds()) << item;
        EXPECT_EQ(status(), "") << item;
    }
    qiv_sidebar_context(owner, action_range::id(ChartMenu::congressMarkers));
    EXPECT_EQ(status(), "CongressUnavailable");
    qiv_sidebar_context(owner, action_range::id(ChartMenu::addToWatchlist));
    EXPECT_NE(std::ranges::find(app->watchlist.items(), *app->registry.find("BTCUSD")),
              app->watchlist.items().end());
}

TEST_F(BoundChart, CustomizeOpensTheStudiesPrompt) {
    const std::int32_t owner = ui::draw::paneAction(paneId(), menu::ownerIndex);
    recording_kesto::answers().promptAnswer = "EMA 9; RSI 21";
    qiv_sidebar_context(owner, action_range::id(ChartMenu::customizeStudies));
    const std::vector<recording_kesto::Call> prompts = recording_kesto::callsOf(Kind::prompt);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts.front().text, "Studies (SMA 7; EMA 9; BB 20 2; RSI 14)");
    EXPECT_EQ(prompts.front().text2, "SMA 20; SMA 50");
    EXPECT_THAT(studyLabels(), testing::ElementsAre("EMA 9", "RSI 21"));

    recording_kesto::answers().promptAnswer = "WMA 3";
    qiv_sidebar_context(owner, action_range::id(ChartMenu::customizeStudies));
    EXPECT_EQ(status(), "UnknownStudy");
    EXPECT_THAT(studyLabels(), testing::ElementsAre("EMA 9", "RSI 21"));
}

TEST_F(BoundChart, RecentFlowShowsTheLastTwentyMinuteBars) {
    qiv_sidebar_context(ui::draw::paneAction(paneId(), menu::ownerIndex),
                        action_range::id(ChartFlowMenu::recentFlow));
    const workspace::Pane& pane = *ws().focusedPane();
    EXPECT_EQ(pane.interval, market::market_types::Timeframe::m1);
    EXPECT_EQ(pane.range, 0);
    EXPECT_EQ(state().initialBarCount, chart::chart::jumpBars);
    EXPECT_TRUE(state().initialFitPending);
}

TEST_F(BoundChart, PointerMoveRegistersAChartSymbolTheRegistryLacks) {
    workspace::Pane pane = *ws().focusedPane();
    ASSERT_TRUE(pane.setSymbol("QZXV"));
    ASSERT_FALSE(app->registry.find(pane.symbol));

    app::panes::chart_flow::flowPointer(*app, pane, state(), ui::PointerKind::leave);
    EXPECT_FALSE(app->registry.find(pane.symbol)) << "only a move looks the security up";

    app::panes::chart_flow::flowPointer(*app, pane, state(), ui::PointerKind::move);
    EXPECT_TRUE(app->registry.find(pane.symbol));
    EXPECT_EQ(app->securitySlots.size(), app->registry.count());
}

TEST_F(BoundChart, ContextTargetOffersTheMenuOnlyOverThePlot) {
    drawWorkspace();
    const ui::Rect b = body();
    const double s = app->ui.verticalScale;
    const double plotX = b.x + 100;
    const double plotY = b.y + state().topInset + 40;
    EXPECT_FALSE(qiv_context_target(ui::surface::sidebar, plotX, plotY * s));
    EXPECT_EQ(qiv_chart_menu_owner(), 0);
    // The header above the plot and the price axis beside it offer nothing.
    EXPECT_FALSE(qiv_context_target(ui::surface::workspace, plotX, (b.y + 10) * s));
    EXPECT_FALSE(qiv_context_target(ui::surface::workspace, b.x + b.w - 10, plotY * s));

    ASSERT_TRUE(qiv_context_target(ui::surface::workspace, plotX, plotY * s));
    const std::int32_t owner = qiv_chart_menu_owner();
    EXPECT_EQ(owner, ui::draw::paneAction(paneId(), menu::ownerIndex));
    ASSERT_NE(qiv_chart_menu_json(), nullptr);
    const std::uint64_t fingerprint = qiv_chart_menu_fingerprint(owner);
    EXPECT_NE(fingerprint, 0u);
    qiv_sidebar_context(owner, action_range::id(ChartMenu::chartTypes) + 3);
    EXPECT_EQ(state().chartType, ChartType::area);
    EXPECT_NE(qiv_chart_menu_fingerprint(owner), fingerprint);

    state().pendingTool = DrawTool::trend;
    EXPECT_FALSE(qiv_context_target(ui::surface::workspace, plotX, plotY * s));
}

// ---- The bars method

std::string barsRequest(std::string_view members = "") {
    return std::string{R"({"method":"bars")"} + std::string{members} + "}";
}

double numberOf(const json::Value& value) {
    return value.asFloat() ? *value.asFloat() : static_cast<double>(*value.asInteger());
}

json::Value rpc(std::string_view request) {
    return *json::parse(std::string{qiv_rpc(request.data(), request.size())});
}

TEST_F(BoundChart, BarsRefusesBadPages) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"(,"limit":2001)", "InvalidPagination"},      {R"(,"limit":0)", "InvalidPagination"},
        {R"(,"offset":10000001)", "InvalidPagination"}, {R"(,"offset":-1)", "InvalidPagination"},
        {R"(,"offset":2.5)", "InvalidPagination"},      {R"(,"offset":"1")", "ExpectedNumber"},
    };
    for (const auto& [members, error] : cases) {
        const json::Value reply = rpc(barsRequest(members));
        EXPECT_EQ(*reply.find("error")->asString(), error) << members;
    }
    EXPECT_TRUE(*rpc(barsRequest(R"(,"limit":2000,"offset":10000000)")).find("ok")->asBool());
}

TEST_F(BoundChart, BarsPagesThroughTheLoadedSeries) {
    const json::Value first = rpc(barsRequest(R"(,"limit":3)"));
    ASSERT_TRUE(*first.find("ok")->asBool());
    EXPECT_EQ(*first.find("pane_id")->asInteger(), static_cast<std::int64_t>(paneId()));
    EXPECT_EQ(*first.find("source")->asString(), "sample");
    EXPECT_TRUE(first.find("paging")->isNull());
    EXPECT_TRUE(first.find("failure")->isNull());
    const std::span<const market::market_types::Bar> bars =
        app->history.store->entry(*chart()->series)->series->view();
    EXPECT_EQ(*first.find("total")->asInteger(), static_cast<std::int64_t>(bars.size()));
    const json::Array& page = *first.find("bars")->asArray();
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(*page[1].find("ts")->asInteger(), bars[1].time);
    EXPECT_DOUBLE_EQ(numberOf(*page[1].find("close")), bars[1].close);

    const std::string beyond = barsRequest(R"(,"offset":)" + std::to_string(bars.size() + 5));
    const json::Value past = rpc(beyond);
    EXPECT_EQ(*past.find("offset")->asInteger(), static_cast<std::int64_t>(bars.size()));
    EXPECT_TRUE(past.find("bars")->asArray()->empty());
}

TEST_F(BoundChart, BarsNeedsAChart) {
    ASSERT_TRUE(run("WL"));
    EXPECT_EQ(*rpc(barsRequest()).find("error")->asString(), "ChartNotVisible");
    const std::string named = barsRequest(R"(,"pane_id":)" + std::to_string(ws().focusedPane()->id));
    EXPECT_EQ(*rpc(named).find("error")->asString(), "ChartNotVisible");
}

} // namespace
