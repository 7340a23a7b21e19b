// The news, yield-curve and live-markets panes in the running application: requests sent from
// the tick, replies routed by their token, failures that keep what was shown, the headline menu,
// the agent's market_data read, and a heatmap cell that opens its contract's chart.
#include "app/rpc_fixture.hpp"

#include "app/agent/pane_data.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/crypto/crypto.hpp"
#include "app/markets/live_markets.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/shell/lifecycle.hpp"
#include "app/window/market_data_section.hpp"
#include "market/market_panel_draw.hpp"

#include "app/failing_allocation.hpp"

#include <gmock/gmock.h>

namespace {

using recording_kesto::Kind;
using workspace::DockZone;
using workspace::PaneKind;
namespace pane_actions = app::pane_actions;

constexpr std::string_view headlines =
    R"({"news":[{"title":"Apple rises","link":"https://news.example/a","providerPublishTime":1699999000,)"
    R"("publisher":"Wire","relatedTickers":["AAPL"]}]})";

class MonitorPanes : public rpc_test::RpcApp {
protected:
    ui::PaneId add(PaneKind kind, std::string_view symbol) {
        const base::Result<ui::PaneId> id = pane_actions::addDockedPane(*app, kind, symbol, DockZone::right);
        EXPECT_TRUE(id);
        return id ? *id : 0;
    }
    // The tick's requests from position `from` of the log on.
    std::vector<recording_kesto::Call> requestsSince(std::size_t from) {
        return callsSince(from, Kind::request);
    }
    void answer(const recording_kesto::Call& request, std::int32_t status, std::string_view body) {
        qiv_received(request.token, status, body.data(), body.size());
    }
    app::monitor_panes::State& panel(ui::PaneId id) { return *app->monitors.panels.at(id); }
};

TEST_F(MonitorPanes, TheRefreshActionFetchesTheBoundMonitorAtOnce) {
    add(PaneKind::news, "AAPL");
    const std::size_t start = recording_kesto::calls().size();
    qiv_tick();
    std::vector<recording_kesto::Call> sent = requestsSince(start);
    ASSERT_EQ(sent.size(), 1u);
    answer(sent.back(), 200, headlines);

    const std::size_t from = recording_kesto::calls().size();
    qiv_action(100);
    EXPECT_EQ(app->status.text, "");
    sent = requestsSince(from);
    ASSERT_EQ(sent.size(), 1u) << "no tick needed";
    EXPECT_EQ(sent[0].token >> 56, 0x31u);
}

TEST_F(MonitorPanes, ANewsPaneFetchesOnTheTickAndKeepsItsHeadlinesWhenASourceFails) {
    const ui::PaneId news = add(PaneKind::news, "AAPL");
    std::size_t from = recording_kesto::calls().size();
    qiv_tick();
    std::vector<recording_kesto::Call> sent = requestsSince(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0].text,
        "https://query2.finance.yahoo.com/v1/finance/search?q=AAPL&quotesCount=0&newsCount=25&listsCount=0");
    EXPECT_EQ(sent[0].token >> 56, 0x31u);

    qiv_received(sent[0].token + 1, 200, headlines.data(), headlines.size());
    EXPECT_FALSE(panel(news).feed) << "a token nobody waits for is dropped";
    answer(sent[0], 200, headlines);
    ASSERT_TRUE(panel(news).feed);
    drawWorkspace();
    EXPECT_THAT(recording_kesto::drawnTexts(), testing::Contains("Apple rises"));

    // The next fetch is not answered: 20 s later it is still waited for, at 21 s it has failed.
    app_test::unixNow += 300;
    from = recording_kesto::calls().size();
    qiv_tick();
    ASSERT_EQ(requestsSince(from).size(), 1u);
    const recording_kesto::Call late = requestsSince(from)[0];
    app_test::unixNow += 20;
    qiv_tick();
    EXPECT_TRUE(panel(news).inFlight);
    app_test::unixNow += 1;
    qiv_tick();
    EXPECT_TRUE(panel(news).failed);
    EXPECT_EQ(panel(news).statusText, "Source request timed out; retaining previous data.");
    answer(late, 200, R"({"news":[]})");
    ASSERT_TRUE(panel(news).feed);
    EXPECT_EQ(panel(news).feed->items.size(), 1u) << "the late reply is stale";
    drawWorkspace();
    EXPECT_THAT(recording_kesto::drawnTexts(),
                testing::Contains(testing::HasSubstr("retaining previous data")));
}

TEST_F(MonitorPanes, AHeadlineMenuCopiesOrOpensItsLink) {
    const ui::PaneId news = add(PaneKind::news, "AAPL");
    std::size_t from = recording_kesto::calls().size();
    qiv_tick();
    answer(requestsSince(from).at(0), 200, headlines);
    drawWorkspace();
    const ui::ActionId row = rpc_test::paneAction(news, 760);
    qiv_sidebar_context(row, 1);
    EXPECT_EQ(recording_kesto::callsOf(Kind::copyText).back().text, "https://news.example/a");
    qiv_sidebar_context(row, 0);
    EXPECT_EQ(recording_kesto::callsOf(Kind::openUrl).back().text, "https://news.example/a");
    recording_kesto::answers().copies = false;
    qiv_sidebar_context(row, 1);
    EXPECT_EQ(app->status.text, "ClipboardUnavailable");
    recording_kesto::answers().opensLinks = false;
    qiv_sidebar_context(row, 0);
    EXPECT_EQ(app->status.text, "Unable to open source");
    EXPECT_TRUE(app->status.isError);
}

// The replies' exact bytes: member order, null against absent and the number notation.
TEST_F(MonitorPanes, TheAgentRepliesKeepTheirBytes) {
    const ui::PaneId news = add(PaneKind::news, "AAPL");
    const std::size_t from = recording_kesto::calls().size();
    qiv_tick();
    answer(requestsSince(from).at(0), 200, headlines);
    drawWorkspace();
    EXPECT_EQ(
        call(R"({"method":"market_data","pane_id":)" + std::to_string(news) + "}"),
        R"({"ok":true,"pane_id":2,"data":{"view":"news","symbol":"AAPL","source":"Yahoo","simulated":false,)"
        R"("loading":false,"failed":false,"error_message":null,"updated_at":1700000000,"scroll_y":0,)"
        R"("scroll_max":0,"page":0,"page_size":10,"filter":"","news_global":false,"news_crypto":false,)"
        R"("headlines":[{"title":"Apple rises","publisher":"Wire","link":"https://news.example/a",)"
        R"("ts":1699999000,"tickers":["AAPL"]}],"filtered_headlines":[0],"yield_curves":{"current":null,)"
        R"("month_ago":null,"year_ago":null},"selected_tenor":8,"curve_month":true,"curve_year_ago":true}})");
    const ui::PaneId curve = add(PaneKind::curve, "SPX");
    drawWorkspace();
    EXPECT_EQ(
        call(R"({"method":"market_data","pane_id":)" + std::to_string(curve) + "}"),
        R"({"ok":true,"pane_id":3,"data":{"view":"yield_curve","symbol":"SPX","source":"Sample",)"
        R"("simulated":true,"loading":true,"failed":false,"error_message":null,"updated_at":0,"scroll_y":0,)"
        R"("scroll_max":0,"page":0,"page_size":12,"filter":"","news_global":false,"news_crypto":false,)"
        R"("headlines":[],"filtered_headlines":[],"yield_curves":{"current":{"ts":1700000000,"values":[4.2,)"
        R"(4.2,4.2,4.1,4,4,4,4.1,4.2,4.5,4.4]},"month_ago":{"ts":1697408000,"values":[4.3500000000000005,)"
        R"(4.3500000000000005,4.3500000000000005,4.25,4.15,4.15,4.15,4.25,4.3500000000000005,4.65,)"
        R"(4.550000000000001]},"year_ago":{"ts":1668464000,"values":[4.55,4.55,4.55,4.449999999999999,4.35,)"
        R"(4.35,4.35,4.449999999999999,4.55,4.85,4.75]}},"selected_tenor":8,"curve_month":true,)"
        R"("curve_year_ago":true}})");
}

TEST_F(MonitorPanes, TheAgentReadsAPanelWithoutMovingFocus) {
    const ui::PaneId curve = add(PaneKind::curve, "SPX");
    const ui::PaneId chart = add(PaneKind::chart, "AAPL");
    EXPECT_EQ(error(R"({"method":"market_data","pane_id":)" + std::to_string(chart) + "}"),
              "MarketPanelNotVisible");
    const json::Value answer = reply(R"({"method":"market_data","pane_id":)" + std::to_string(curve) + "}");
    EXPECT_EQ(*ws().focusedId(), chart);
    const json::Value* data = answer.find("data");
    ASSERT_TRUE(data);
    std::vector<std::string> keys;
    for (const json::Member& member : data->asObject()->members()) keys.push_back(member.key);
    EXPECT_THAT(keys, testing::ElementsAre("view", "symbol", "source", "simulated", "loading", "failed",
                                           "error_message", "updated_at", "scroll_y", "scroll_max", "page",
                                           "page_size", "filter", "news_global", "news_crypto", "headlines",
                                           "filtered_headlines", "yield_curves", "selected_tenor",
                                           "curve_month", "curve_year_ago"));
    EXPECT_EQ(*data->find("view")->asString(), "yield_curve");
    EXPECT_EQ(*data->find("source")->asString(), "Sample");
    EXPECT_TRUE(*data->find("simulated")->asBool());
    EXPECT_EQ(data->find("yield_curves")->find("current")->find("values")->asArray()->size(), 11u);
}

// The curve pane's data row reads the monitor as it goes: the sample while the first fetch runs,
// the official source once it answers, and a failed refresh over the curve it keeps.
TEST_F(MonitorPanes, TheCurveDataRowFollowsItsFetches) {
    add(PaneKind::curve, "SPX");
    const auto text = [](const json::Value& s, std::string_view key) {
        const json::Value* value = s.find(key);
        return value && value->asString() ? *value->asString() : std::string{"<none>"};
    };
    const auto flag = [](const json::Value& s, std::string_view key) {
        const json::Value* value = s.find(key);
        return value && value->asBool() && *value->asBool();
    };
    // Answers every request sent from position `from` of the log on, and those the answers
    // send in turn, until the monitor asks for no more.
    const auto answerAll = [&](std::size_t from, std::int32_t status, std::string_view body) {
        for (int round = 0; round < 32; ++round) {
            const std::vector<recording_kesto::Call> sent = requestsSince(from);
            from = recording_kesto::calls().size();
            if (sent.empty()) return;
            for (const recording_kesto::Call& request : sent) answer(request, status, body);
        }
        ADD_FAILURE() << "the monitor kept asking";
    };

    std::size_t from = recording_kesto::calls().size();
    qiv_tick();
    std::vector<recording_kesto::Call> sent = requestsSince(from);
    ASSERT_EQ(sent.size(), 1u);
    json::Value s = reply(R"({"method":"state"})");
    EXPECT_EQ(text(s, "panel"), "curve");
    EXPECT_EQ(text(s, "source"), "Sample");
    EXPECT_TRUE(flag(s, "simulated"));
    EXPECT_TRUE(flag(s, "loading"));
    EXPECT_FALSE(flag(s, "fetch_failed"));
    EXPECT_EQ(app::rpc::paneContentSummary(app::rpc::panelDataInfo(*app)),
              "Source: Sample.  Simulated values. Refresh in progress.");

    const std::string csv =
        "Date,\"1 Mo\",\"3 Mo\",\"6 Mo\",\"1 Yr\",\"2 Yr\",\"3 Yr\",\"5 Yr\",\"7 Yr\","
        "\"10 Yr\",\"20 Yr\",\"30 Yr\"\n11/10/2023,5.5,5.5,5.5,5.4,5.0,4.8,4.6,4.6,4.6,4.9,4.7\n";
    answerAll(from, 200, csv);
    s = reply(R"({"method":"state"})");
    EXPECT_EQ(text(s, "source"), "US Treasury");
    EXPECT_FALSE(flag(s, "simulated"));
    EXPECT_FALSE(flag(s, "loading"));
    EXPECT_FALSE(flag(s, "fetch_failed"));
    EXPECT_EQ(app::rpc::paneContentSummary(app::rpc::panelDataInfo(*app)), "Source: US Treasury. ");

    // The next refresh fails at every source: the curve shown stays, and the row says so.
    app_test::unixNow += 901;
    from = recording_kesto::calls().size();
    qiv_tick();
    ASSERT_FALSE(requestsSince(from).empty());
    answerAll(from, 503, "");
    s = reply(R"({"method":"state"})");
    EXPECT_EQ(text(s, "source"), "US Treasury");
    EXPECT_FALSE(flag(s, "loading"));
    EXPECT_TRUE(flag(s, "fetch_failed"));
    EXPECT_EQ(text(s, "data_error"), "US Treasury and FRED unavailable; previous yield curve retained.");
    EXPECT_EQ(app::rpc::paneContentSummary(app::rpc::panelDataInfo(*app)),
              "Source: US Treasury.  Latest refresh failed; retained data may be shown.");
}

TEST_F(MonitorPanes, TheFilterFieldAndItsAgentFieldNarrowTheHeadlines) {
    const ui::PaneId news = add(PaneKind::news, "AAPL");
    std::size_t from = recording_kesto::calls().size();
    qiv_tick();
    answer(requestsSince(from).at(0), 200, headlines);
    const std::string none = "zzz";
    qiv_input(rpc_test::paneAction(news, 710), none.data(), none.size());
    EXPECT_TRUE(panel(news).filteredRows.empty());
    EXPECT_EQ(error(R"({"method":"set_field","field":"news.filter","value":"apple"})"), "");
    EXPECT_EQ(panel(news).filteredRows.size(), 1u);
    EXPECT_EQ(
        error(R"({"method":"set_field","field":"news.filter","value":")" + std::string(192, 'a') + R"("})"),
        "InvalidNewsFilter");
}

TEST_F(MonitorPanes, AHeatmapCellOpensItsContractWhateverItIsCalled) {
    const ui::PaneId heatmap = add(PaneKind::heatmap, "LINKUSD");
    ASSERT_TRUE(app->registry.find("LINKUSD"));
    workspace::Pane& pane = *ws().pane(heatmap);
    pane.query = "LINK";
    drawWorkspace();
    const app::panes::live_markets::State& state = *app->liveMarkets.panes.at(heatmap);
    ASSERT_FALSE(state.targets.empty());
    qiv_action(rpc_test::paneAction(heatmap, 15050));
    EXPECT_NE(app->status.text, "InvalidLink");
    EXPECT_TRUE(app->status.text.empty()) << app->status.text;
    const workspace::Pane* focused = pane_actions::focusedPane(*app);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->kind, PaneKind::chart);
    EXPECT_EQ(focused->symbol, "LINKUSD");
}

TEST_F(MonitorPanes, ARadarInspectingARecordedMomentOffersLive) {
    const ui::PaneId radar = add(PaneKind::radar, "BTCUSD");
    drawWorkspace();
    EXPECT_EQ(control(radar, 15009), nullptr) << "live already";
    const std::uint64_t at = static_cast<std::uint64_t>(app_test::unixNow) * 1000;
    const std::string select = R"({"method":"flow_cursor","operation":"select","pane_id":)" +
                               std::to_string(radar) + R"(,"network":"live","contract":"BTC","from_ms":)" +
                               std::to_string(at - 1000) + R"(,"to_ms":)" + std::to_string(at) +
                               R"(,"selected_ms":)" + std::to_string(at - 500) + "}";
    ASSERT_EQ(error(select), "");
    drawWorkspace();
    ASSERT_NE(control(radar, 15009), nullptr);
    qiv_action(rpc_test::paneAction(radar, 15009));
    drawWorkspace();
    EXPECT_EQ(control(radar, 15009), nullptr) << "back to live";
}

TEST_F(MonitorPanes, ALiveMarketsPaneReadsTheMillisecondClock) {
    // A context received in the current second is fresh at once, and a pause keeps its moment.
    const ui::PaneId radar = add(PaneKind::radar, "BTCUSD");
    app_test::unixMillisecond = 750;
    const std::uint64_t now = static_cast<std::uint64_t>(app_test::unixNow) * 1000 + 750;
    EXPECT_EQ(app::panes::live_markets::sourceOf(*app).nowMs, now);
    const app::panes::live_markets::Source source = app::panes::live_markets::sourceOf(*app);
    ASSERT_EQ(
        app::panes::live_markets::field(app->liveMarkets, source, *ws().pane(radar), "live.paused", "true")
            .error,
        base::Error::none);
    EXPECT_EQ(app->liveMarkets.panes.at(radar)->captureTime, now);
}

TEST_F(MonitorPanes, LiveMarketSettingsAreCheckedAsAWhole) {
    const ui::PaneId radar = add(PaneKind::radar, "BTCUSD");
    workspace::Pane& pane = *ws().pane(radar);
    app::panes::live_markets::States& states = app->liveMarkets;
    const app::panes::live_markets::Source source = app::panes::live_markets::sourceOf(*app);
    using app::panes::live_markets::field;
    const std::tuple<std::string_view, std::string_view, base::Error> cases[] = {
        {"live.paused", "True", base::Error::InvalidBoolean},
        {"radar.spread_bps", "20000", base::Error::InvalidPanePreferences},
        {"radar.depth_drop_percent", "abc", base::Error::InvalidThreshold},
        {"live.metric", "price", base::Error::InvalidMetric},
        {"live.window", "h1", base::Error::InvalidWindow},
        {"radar.filter", "All", base::Error::InvalidEventFilter},
        {"radar.spread_bps", "2.5e1", base::Error::none},
    };
    for (const auto& [key, value, error] : cases) {
        const auto result = field(states, source, pane, key, value);
        EXPECT_TRUE(result.handled) << key;
        EXPECT_EQ(result.error, error) << key << " " << value;
    }
    EXPECT_DOUBLE_EQ(app::panes::live_markets::settingsOf(pane).spread_bps, 25);
    EXPECT_FALSE(field(states, source, pane, "chart.studies", "x").handled);
    // Doubling stays within the bounds.
    auto settings = app::panes::live_markets::settingsOf(pane);
    settings.large_trade_usd = 1e15;
    app::panes::live_markets::storeSettings(pane, settings);
    drawWorkspace();
    qiv_action(rpc_test::paneAction(radar, 15005));
    EXPECT_DOUBLE_EQ(app::panes::live_markets::settingsOf(pane).large_trade_usd, 1e15);
}

} // namespace

namespace {

TEST_F(MonitorPanes, ResearchRepliesReachTheirPendingEntryOnly) {
    app::crypto::crypto::Controller& crypto = app->crypto;
    crypto.research = {};
    constexpr std::uint64_t token = (std::uint64_t{0x22} << 56) | 1;
    crypto.research[0] = {.token = token, .used = true};
    const auto received = recording_kesto::cryptoCallbacks().received;
    ASSERT_NE(received, nullptr);
    const std::string_view book = R"({"coin":"BTC","levels":[[],[]]})";
    received(token + 1, 200, book.data(), book.size());
    EXPECT_EQ(crypto.research[0].state, app::crypto::crypto::ResearchEntry::State::pending)
        << "another token";
    received(token, 429, "", 0);
    EXPECT_EQ(crypto.research[0].state, app::crypto::crypto::ResearchEntry::State::failed);
    EXPECT_EQ(crypto.research[0].error, "RateLimited");
    crypto.research[1] = {.token = token + 1, .used = true};
    received(token + 1, 200, book.data(), book.size());
    EXPECT_EQ(crypto.research[1].state, app::crypto::crypto::ResearchEntry::State::done);
    ASSERT_TRUE(crypto.research[1].document);
    crypto.research = {};
}

} // namespace

namespace {

TEST_F(MonitorPanes, VisibleLiveMarketsPanesAskForTheirContracts) {
    const ui::PaneId radar = add(PaneKind::radar, "ETHUSD");
    ws().pane(radar)->query = "ETH";
    const ui::PaneId heatmap = add(PaneKind::heatmap, "BTCUSD");
    ws().pane(heatmap)->query = "BTC";
    const auto keys = [&](const std::vector<std::size_t>& indices) {
        std::vector<std::string> out;
        for (const std::size_t index : indices) out.emplace_back(app->registry.record(index).key);
        return out;
    };
    app::panes::live_markets::Interest interest = app::panes::live_markets::marketInterest(*app);
    EXPECT_THAT(keys(interest.flows), testing::ElementsAre("ETHUSD"));
    EXPECT_THAT(keys(interest.contexts), testing::ElementsAre("BTCUSD"));
    // A pane behind another tab of its group is not shown and wants nothing.
    ASSERT_TRUE(ws().dock(heatmap, radar, DockZone::center));
    interest = app::panes::live_markets::marketInterest(*app);
    EXPECT_TRUE(interest.flows.empty());
    EXPECT_THAT(keys(interest.contexts), testing::ElementsAre("BTCUSD"));
}

TEST_F(MonitorPanes, TheMarketDataSectionOffersBothNetworks) {
    recording_kesto::reset();
    app->ui.controls.clear();
    app::market_data_section::drawMarketDataSection(*app, 20, 20, 400);
    const std::vector<recording_kesto::Call> choices = recording_kesto::callsOf(Kind::choice);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].action, 16060);
    EXPECT_EQ(choices[0].value, 1) << "live is the default network";
    EXPECT_THAT(recording_kesto::drawnTexts(), testing::Contains(testing::HasSubstr("Public stream")));
}

} // namespace

namespace {

TEST_F(MonitorPanes, AShortPaneScrollsItsWholeBodyBelowTheHeader) {
    const ui::PaneId news = add(PaneKind::news, "AAPL");
    std::size_t from = recording_kesto::calls().size();
    qiv_tick();
    answer(requestsSince(from).at(0), 200, headlines);
    app->window = {1000, 330};
    recording_kesto::reset();
    drawWorkspace();
    EXPECT_THAT(recording_kesto::drawnTexts(), testing::Contains("Apple rises"));
    EXPECT_FALSE(recording_kesto::callsOf(Kind::pushOrigin).empty());
    const app::monitor_panes::State& state = panel(news);
    ASSERT_GT(state.bodyHeight, 0);
    EXPECT_LT(state.bodyHeight, app::monitor_panes::compactNewsHeight);
    EXPECT_GT(app::monitor_panes::scrollLimit(state, state.bodyWidth, state.bodyHeight), 0u);
}

// Just above the width where the short form gives way, the long status line still ends before
// the pause button: it shrinks to its clip instead of being cut there.
TEST_F(MonitorPanes, ALiveMarketsStatusLineFitsBesideThePauseButton) {
    add(PaneKind::heatmap, "");
    int longLines = 0;
    for (double width = 700; width <= 1400; width += 10) {
        app->window = {width, 700};
        recording_kesto::reset();
        drawWorkspace();
        const std::vector<recording_kesto::Call>& calls = recording_kesto::calls();
        double clip = 0;
        for (const recording_kesto::Call& call : calls) {
            if (call.kind == Kind::clip) clip = call.w;
            if (call.kind != Kind::text || !call.text.starts_with("Hyperliquid")) continue;
            ++longLines;
            EXPECT_LE(recording_kesto::textWidth(call.text, call.mono, call.size), clip + 0.01)
                << "window width " << width;
        }
    }
    EXPECT_GT(longLines, 0);
}

} // namespace

namespace {

namespace live = app::panes::live_markets;

TEST_F(MonitorPanes, ALiveMarketsPaneRegistersASymbolTheRegistryLacks) {
    const ui::PaneId heatmap = add(PaneKind::heatmap, "QIVTEST");
    ASSERT_FALSE(app->registry.find("QIVTEST"));
    live::marketInterest(*app);
    const std::optional<std::size_t> found = app->registry.find("QIVTEST");
    ASSERT_TRUE(found) << "the tick registers it";
    EXPECT_NE(app->securitySlots.at(*found), nullptr) << "with its slot";

    // Drawing registers the pane's symbol too, before its contracts are worked out.
    ASSERT_TRUE(ws().setSymbol(heatmap, "QIVOTHER"));
    drawWorkspace();
    EXPECT_TRUE(app->registry.find("QIVOTHER"));
    EXPECT_TRUE(app->status.text.empty()) << app->status.text;
}

TEST_F(MonitorPanes, ALiveMarketsSymbolWithoutRoomForItsSlotIsReported) {
    // Fill the slots' room so that the pane's symbol makes them grow.
    ASSERT_TRUE(app::security_lookup::ensureSlots(*app));
    for (int n = 0; app->registry.count() < app->securitySlots.capacity(); ++n)
        ASSERT_TRUE(market::securities::registerText(app->registry, "QIVFILL" + std::to_string(n)));
    ASSERT_TRUE(app::security_lookup::ensureSlots(*app));
    const std::size_t count = app->registry.count() + 1;
    const ui::PaneId radar = add(PaneKind::radar, "QIVTEST");
    {
        const failing_allocation::Guard fails{(count + count / 2 + 1) *
                                              sizeof(market::security_slots::SecuritySlot)};
        live::registerSymbol(*app, *ws().pane(radar));
    }
    EXPECT_EQ(app->status.text, "OutOfMemory");
    EXPECT_TRUE(app->status.isError);
    const std::optional<std::size_t> found = app->registry.find("QIVTEST");
    ASSERT_TRUE(found) << "registered all the same";
    EXPECT_EQ(app->securitySlots.at(*found), nullptr);
    EXPECT_THAT(live::collectInterest(live::sourceOf(*app), *ws().pane(radar)),
                testing::Not(testing::Contains(*found)));
}

TEST_F(MonitorPanes, APauseThatCannotTakeItsCopyIsReportedAndLeavesThePaneLive) {
    const ui::PaneId heatmap = add(PaneKind::heatmap, "BTCUSD");
    ws().pane(heatmap)->query = "BTC";
    drawWorkspace();
    {
        const failing_allocation::Guard fails{sizeof(live::Row)};
        qiv_action(rpc_test::paneAction(heatmap, 15002));
    }
    EXPECT_EQ(app->status.text, "OutOfMemory");
    EXPECT_TRUE(app->status.isError);
    EXPECT_FALSE(live::settingsOf(*ws().pane(heatmap)).paused);
    qiv_action(rpc_test::paneAction(heatmap, 15002));
    EXPECT_TRUE(live::settingsOf(*ws().pane(heatmap)).paused);
    EXPECT_TRUE(app->liveMarkets.panes.at(heatmap)->captured);
}

TEST_F(MonitorPanes, AnEventInspectedFromAFloatingRadarOpensATapeBesideTheFirstGroup) {
    // The first group holds the chart and a second tab; the focus is on a pane elsewhere.
    const base::Result<ui::PaneId> tab =
        pane_actions::addDockedPane(*app, PaneKind::chart, "ETHUSD", DockZone::center, ui::PaneId{1});
    ASSERT_TRUE(tab);
    const base::Result<ui::PaneId> news =
        pane_actions::addDockedPane(*app, PaneKind::news, "AAPL", DockZone::right, *tab);
    ASSERT_TRUE(news);
    const ui::PaneId radar = add(PaneKind::radar, "BTCUSD");
    ASSERT_TRUE(ws().popOut(radar));
    ASSERT_TRUE(pane_actions::focusPane(*app, *news));

    const std::uint64_t at = static_cast<std::uint64_t>(app_test::unixNow) * 1000;
    const live::Target target{*app->registry.find("BTCUSD"), "BTC", true,
                              market::activity::Event{.id = 3, .time = at, .value = 250000}};
    ASSERT_TRUE(live::inspectRadarEvent(*app, *ws().pane(radar), target));
    const workspace::Pane* tape = pane_actions::focusedPane(*app);
    ASSERT_TRUE(tape);
    EXPECT_EQ(tape->kind, PaneKind::tape);
    EXPECT_EQ(tape->symbol, "BTCUSD");
    EXPECT_THAT(ws().tree().panesInOrder(), testing::ElementsAre(1, *tab, tape->id, *news));
}

// A narrow yield-curve pane whose legend wraps is compact below the same height its scroll limit
// is worked out for: drawn at its own size from that height on, scrolled whole below it.
TEST_F(MonitorPanes, ANarrowCurvePaneIsCompactBelowItsLegendsThreshold) {
    const ui::PaneId curve = add(PaneKind::curve, "US10Y");
    drawWorkspace();
    app::monitor_panes::State& state = panel(curve);
    state.curveData = true;
    const double width = 240;
    const double threshold = market::market_panel_draw::curveCompactBelow(state, width);
    ASSERT_GT(threshold, 300) << "the legend wraps at this width";
    const auto compact = [&](double height) {
        recording_kesto::reset();
        app::monitor_panes::draw(*app, *ws().pane(curve), width, height);
        return !recording_kesto::callsOf(Kind::pushOrigin).empty();
    };
    EXPECT_TRUE(compact(threshold - 1));
    EXPECT_EQ(app::monitor_panes::scrollLimit(state, width, threshold - 1),
              static_cast<std::uint64_t>(800 - (threshold - 1)));
    EXPECT_FALSE(compact(threshold));
    EXPECT_LT(app::monitor_panes::scrollLimit(state, width, threshold), 800 - threshold);
}

} // namespace
