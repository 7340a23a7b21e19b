// The flow cursor through the agent: pinning a window of recorded flow, reading it from the
// panes that share it, and returning them to live.
#include "app/app_fixture.hpp"
#include "app/charts/flow_cursor.hpp"
#include "app/commands/commands.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/markets/trade_tape.hpp"
#include "app/rpc_fixture.hpp"
#include "app/shell/render.hpp"
#include "app/window/popouts.hpp"
#include "boundary/qiv.h"
#include "market/request_token.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

namespace {

using recording_kesto::Kind;

class FlowCursor : public rpc_test::RpcApp {
protected:
    void SetUp() override {
        RpcApp::SetUp();
        ASSERT_TRUE(app::commands::execute(*app, "BTCUSD TAPE"));
        tape = *app::pane_actions::current(*app)->focusedId();
        for (const auto& call : recording_kesto::callsOf(Kind::streamOpen))
            if (market::request_token::tagOf(call.token) == market::request_token::TokenTag::publicStream)
                stream = call.token;
        qiv_stream_received(stream, 1, "", 0);
        qiv_tick();
        now = static_cast<std::uint64_t>(app_test::unixNow) * 1000;
        trade(1, now - 3000, "100", false);
        trade(2, now - 2000, "101", true);
        trade(3, now - 1000, "102", false);
    }
    void trade(std::uint64_t tid, std::uint64_t time, std::string_view price, bool sell) {
        const std::string text = R"({"channel":"trades","data":[{"coin":"BTC","side":")" +
                                 std::string{sell ? "A" : "B"} + R"(","px":")" + std::string{price} +
                                 R"(","sz":"2","time":)" + std::to_string(time) + R"(,"tid":)" +
                                 std::to_string(tid) + "}]}";
        qiv_stream_received(stream, 2, text.data(), text.size());
    }
    std::string cursor(std::string_view operation, std::string_view extra = "") const {
        return R"({"method":"flow_cursor","operation":")" + std::string{operation} + R"(","pane_id":)" +
               std::to_string(tape) + std::string{extra} + "}";
    }
    std::string window(std::uint64_t from, std::uint64_t selected, std::uint64_t to,
                       std::string_view extra = "") const {
        return R"(,"network":"live","contract":"BTC","from_ms":)" + std::to_string(from) +
               R"(,"selected_ms":)" + std::to_string(selected) + R"(,"to_ms":)" + std::to_string(to) +
               std::string{extra};
    }

    std::uint64_t stream = 0;
    ui::PaneId tape = 0;
    std::uint64_t now = 0;
};

TEST_F(FlowCursor, PinsAWindowAndReturnsToLive) {
    EXPECT_EQ(reply(cursor("state")).find("inspection")->isNull(), true) << call(cursor("state"));

    const json::Value pinned = reply(
        cursor("select", window(now - 2500, now - 2000, now - 500, R"(,"price_low":101,"price_high":103)")));
    const json::Value* inspection = pinned.find("inspection");
    ASSERT_NE(inspection, nullptr) << call(cursor("state"));
    ASSERT_NE(inspection->asObject(), nullptr) << call(cursor("state"));
    EXPECT_EQ(*inspection->find("owner")->asInteger(), static_cast<std::int64_t>(tape));
    EXPECT_TRUE(inspection->find("link")->isNull());
    EXPECT_EQ(*inspection->find("mode")->asString(), "pinned");
    EXPECT_EQ(*inspection->find("window_trade_count")->asInteger(), 2);
    EXPECT_EQ(*inspection->find("selected_trade_count")->asInteger(), 2);
    const json::Array& trades = *inspection->find("trades")->asArray();
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(*trades[0].find("id")->asString(), "2");
    EXPECT_EQ(*trades[0].find("side")->asString(), "sell");
    EXPECT_TRUE(inspection->find("book")->isNull());
    EXPECT_EQ(*inspection->find("book_status")->asString(), "unrecorded");

    // The tape's own order flow carries the same inspection, and shows the window's trades.
    const json::Value flow = reply(R"({"method":"order_flow","pane_id":)" + std::to_string(tape) + "}");
    EXPECT_EQ(*flow.find("inspection")->find("window_trade_count")->asInteger(), 2);
    // Its pressure is that of the selected moment, as recorded.
    EXPECT_EQ(*flow.find("pressure")->find("recorded")->asBool(), true);
    EXPECT_EQ(*flow.find("pressure")->find("asof_ms")->asInteger(), static_cast<std::int64_t>(now - 2000));
    EXPECT_EQ(app::panes::trade_tape::display(*app, tape, *app->registry.findContract("BTC")).trades.size(),
              2u);

    EXPECT_TRUE(reply(cursor("clear")).find("inspection")->isNull());
    EXPECT_TRUE(reply(cursor("state")).find("inspection")->isNull());
    const json::Value live = reply(R"({"method":"order_flow","pane_id":)" + std::to_string(tape) + "}");
    EXPECT_EQ(*live.find("pressure")->find("recorded")->asBool(), false);
}

// Each recorded moment the book shows is painted in a slot of its own, keyed by its venue time,
// and the book reads as ready once a depth has arrived.
TEST_F(FlowCursor, ARecordedBookHasAPaintSlotPerMoment) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD BOOK"));
    const ui::PaneId book = *app::pane_actions::current(*app)->focusedId();
    qiv_tick();
    const auto depth = [&](std::uint64_t time, std::string_view bid) {
        const std::string message = R"({"channel":"l2Book","data":{"coin":"BTC","time":)" +
                                    std::to_string(time) + R"(,"levels":[[{"px":")" + std::string{bid} +
                                    R"(","sz":"2","n":1}],[{"px":"110","sz":"3","n":1}]]}})";
        qiv_stream_received(stream, 2, message.data(), message.size());
    };
    // Depth is recorded from when the recording started: two moments a few seconds later.
    app_test::unixNow += 10;
    depth(now + 2000, "99");
    depth(now + 5000, "100");
    EXPECT_EQ(*reply(R"({"method":"state"})").find("loading")->asBool(), false);
    const auto painted = [&](std::string_view key) {
        return std::ranges::any_of(app->marketPanes.paints.slots,
                                   [&](const auto& slot) { return slot.key == key; });
    };
    for (const std::uint64_t moment : {now + 3000, now + 6000}) {
        const std::string select = R"({"method":"flow_cursor","operation":"select","pane_id":)" +
                                   std::to_string(book) + window(moment - 500, moment, moment + 500) + "}";
        ASSERT_EQ(error(select), "");
        drawWorkspace();
    }
    EXPECT_TRUE(painted("live/recorded/BTC/" + std::to_string(now + 2000)));
    EXPECT_TRUE(painted("live/recorded/BTC/" + std::to_string(now + 5000)));
}

// A crypto pane switched to its book section draws the venue book panel over its body.
TEST_F(FlowCursor, ACryptoPaneInBookModeDrawsTheBookPanel) {
    ASSERT_TRUE(app::pane_actions::openPanel(*app, app::pane_actions::BoundPanel::portfolio));
    ws().pane(*ws().focusedId())->symbol = "BTCUSD";
    app->commands.cryptoView = app::commands::CryptoView::book;
    const std::size_t before = recording_kesto::calls().size();
    drawWorkspace();
    const auto texts = callsSince(before, Kind::text);
    EXPECT_TRUE(
        std::ranges::any_of(texts, [](const auto& call) { return call.text == "Loading order book\u2026"; }));
}

// An inspection wins over a paused tape: the window's trades are shown with their accent bars and
// no flash, and the button returns live.
TEST_F(FlowCursor, ARecordedWindowWinsOverAPauseAndMarksItsTrades) {
    namespace tape_pane = app::panes::trade_tape;
    ASSERT_TRUE(app::pane_actions::focusPane(*app, tape));
    tape_pane::pause(*app);
    ASSERT_TRUE(tape_pane::currentState(*app)->paused);
    ASSERT_EQ(error(cursor("select", window(now - 2500, now - 2000, now - 500,
                                            R"(,"price_low":101,"price_high":102)"))),
              "");
    const tape_pane::TapeDisplay shown = tape_pane::display(*app, tape, *app->registry.findContract("BTC"));
    EXPECT_TRUE(shown.recorded);
    EXPECT_FALSE(shown.frozen);
    ASSERT_TRUE(shown.inspection);
    EXPECT_EQ(shown.inspection->selected_ms, now - 2000);

    const std::size_t before = recording_kesto::calls().size();
    drawWorkspace();
    std::vector<std::string> texts;
    for (const auto& text : callsSince(before, Kind::text)) texts.push_back(text.text);
    EXPECT_THAT(texts, testing::Contains("Return live"));
    // Of the window's two trades only the one at 101 lies in the price range [101, 102).
    const auto marks = callsSince(before, Kind::rect);
    EXPECT_EQ(std::ranges::count_if(marks,
                                    [&](const auto& r) {
                                        return r.color == app->ui.palette.accentTint &&
                                               r.h == 22 * app->ui.verticalScale;
                                    }),
              1);
    EXPECT_TRUE(callsSince(before, Kind::flash).empty()) << "recorded trades do not flash";
}

// In a narrow tape a price keeps the room the time of day leaves it, and so a readable size.
TEST_F(FlowCursor, ANarrowTapeKeepsItsPricesReadable) {
    trade(4, now - 500, "85883.9", false);
    ASSERT_TRUE(app::pane_actions::focusPane(*app, tape));
    app::pane_actions::bindFocused(*app);
    const std::size_t before = recording_kesto::calls().size();
    app::panes::trade_tape::draw(*app, 150, 600);
    const std::vector<recording_kesto::Call> texts = callsSince(before, Kind::text);
    const auto price = std::ranges::find(texts, std::string{"85883.9"}, &recording_kesto::Call::text);
    ASSERT_NE(price, texts.end());
    const auto time = std::ranges::find_if(texts, [&](const recording_kesto::Call& t) {
        return t.y == price->y && t.text.size() == 8 && t.text[2] == ':';
    });
    ASSERT_NE(time, texts.end());
    EXPECT_GE(price->size, 8.0);
    EXPECT_GE(price->x, time->x + recording_kesto::textWidth(time->text, true, time->size));
}

// Pausing a tape whose contract has no recorded flow still freezes a report, of an empty view.
TEST_F(FlowCursor, PausingWithoutAFlowStoresAnEmptyReport) {
    ASSERT_TRUE(app::commands::execute(*app, "ETH TAPE"));
    app::panes::trade_tape::pause(*app);
    const app::panes::trade_tape::TapeState* state = app::panes::trade_tape::currentState(*app);
    ASSERT_TRUE(state->paused);
    ASSERT_TRUE(state->frozenReport);
    EXPECT_EQ(state->frozenContract, "ETH");
}

TEST_F(FlowCursor, ABookWithoutRecordedDepthSaysWhy) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD BOOK"));
    const ui::PaneId book = *app::pane_actions::current(*app)->focusedId();
    const std::string select = R"({"method":"flow_cursor","operation":"select","pane_id":)" +
                               std::to_string(book) + window(now - 2500, now - 2000, now - 500) + "}";
    ASSERT_EQ(error(select), "");

    const std::size_t before = recording_kesto::calls().size();
    drawWorkspace();
    std::vector<std::string> texts;
    for (const auto& text : callsSince(before, Kind::text)) texts.push_back(text.text);
    EXPECT_THAT(texts, testing::Contains("No depth recorded at this time"));
}

TEST_F(FlowCursor, RefusesBadArguments) {
    const std::pair<std::string, std::string_view> cases[] = {
        {cursor("peek"), "InvalidCursorOperation"},
        {R"({"method":"flow_cursor","operation":"state"})", "PaneIdRequired"},
        {cursor("state", R"(,"from_ms":1)"), "UnexpectedArgument"},
        {cursor("select", R"(,"network":"main","contract":"BTC","from_ms":1,"selected_ms":1,"to_ms":2)"),
         "InvalidPublicNetwork"},
        {cursor("select", window(1, 1, 2).replace(window(1, 1, 2).find("BTC"), 3, std::string(96, 'X'))),
         "InvalidPublicContract"},
        {cursor("select", window(1, 1, 2).replace(window(1, 1, 2).find("BTC"), 3, "B C")),
         "InvalidPublicContract"},
        {cursor("select", R"(,"network":1,"contract":"BTC","from_ms":1,"selected_ms":1,"to_ms":2)"),
         "InvalidPublicNetwork"},
        {cursor("select", R"(,"network":"live","from_ms":1,"selected_ms":1,"to_ms":2)"),
         "InvalidPublicContract"},
        {cursor("select", window(now - 10, now, now)), "InvalidCursorTime"},
        {cursor("select", window(0, 1, 2)), "InvalidCursorTime"},
        {cursor("select", window(1, 1, 2, R"(,"price_high":3)")), "InvalidCursorPrice"},
        {cursor("select", window(1, 1, 2, R"(,"price_low":0,"price_high":0)")), "InvalidCursorPrice"},
        {cursor("select", window(1, 1, 2).replace(window(1, 1, 2).find("live"), 4, "testnet")),
         "InspectionNetworkMismatch"},
        {cursor("select", window(1, 1, 2).replace(window(1, 1, 2).find("BTC"), 3, "NOPE")),
         "UnknownPublicContract"},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(error(text), name) << text;
    EXPECT_EQ(
        *reply(cursor("select", window(1, 1, 2, R"(,"price_low":0,"price_high":1)"))).find("ok")->asBool(),
        true);
    // 95 bytes pass the argument check and reach the registry.
    EXPECT_EQ(error(cursor("select",
                           window(1, 1, 2).replace(window(1, 1, 2).find("BTC"), 3, std::string(95, 'X')))),
              "UnknownPublicContract");

    ASSERT_TRUE(app::commands::execute(*app, "NEWS"));
    const ui::PaneId news = *app::pane_actions::current(*app)->focusedId();
    EXPECT_EQ(error(R"({"method":"flow_cursor","operation":"state","pane_id":)" + std::to_string(news) + "}"),
              "FlowCursorPaneRequired");
    EXPECT_EQ(error(R"({"method":"live_view","pane_id":)" + std::to_string(news) + "}"),
              "LiveViewPaneRequired");
}

TEST_F(FlowCursor, LinkedPanesShareOneCursor) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD BOOK"));
    const ui::PaneId book = *app::pane_actions::current(*app)->focusedId();
    for (const ui::PaneId id : {tape, book})
        ASSERT_TRUE(app::pane_actions::setLink(*app, id, workspace::LinkGroup::blue));
    reply(cursor("select", window(now - 2500, now - 2000, now - 500)));
    const std::string bookState =
        R"({"method":"flow_cursor","operation":"state","pane_id":)" + std::to_string(book) + "}";
    const json::Value shared = reply(bookState);
    ASSERT_NE(shared.find("inspection")->asObject(), nullptr) << call(bookState);
    EXPECT_EQ(*shared.find("inspection")->find("link")->asString(), "blue");

    // Clearing from the book returns the tape to live too.
    reply(R"({"method":"flow_cursor","operation":"clear","pane_id":)" + std::to_string(book) + "}");
    EXPECT_TRUE(reply(cursor("state")).find("inspection")->isNull());
}

TEST_F(FlowCursor, AChartsHoverLastsOnlyUntilThePointerMovesOn) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD CHART"));
    const workspace::Pane chart = *app::pane_actions::current(*app)->focusedPane();
    ASSERT_EQ(chart.kind, workspace::PaneKind::chart);
    for (const ui::PaneId id : {tape, chart.id})
        ASSERT_TRUE(app::pane_actions::setLink(*app, id, workspace::LinkGroup::blue));
    const workspace::Pane linked = *app::pane_actions::current(*app)->focusedPane();
    ASSERT_TRUE(app::panes::flow_cursor::select(
        *app, linked,
        {"BTC", now - 2500, now - 500, now - 2000, std::nullopt, std::nullopt, app->view.liveNetwork()},
        false));
    const json::Value hovered = reply(cursor("state"));
    ASSERT_NE(hovered.find("inspection")->asObject(), nullptr) << call(cursor("state"));
    EXPECT_EQ(*hovered.find("inspection")->find("mode")->asString(), "hover");

    // Any pointer event elsewhere, here the sidebar, returns the linked tape to live and redraws.
    recording_kesto::reset();
    qiv_pointer(static_cast<std::int32_t>(ui::surface::sidebar), 1, 40, 40, 0, 0);
    EXPECT_TRUE(reply(cursor("state")).find("inspection")->isNull());
    EXPECT_EQ(recording_kesto::callsOf(Kind::redraw).size(), 1u);
    qiv_pointer(static_cast<std::int32_t>(ui::surface::sidebar), 1, 41, 40, 0, 0);
    EXPECT_EQ(recording_kesto::callsOf(Kind::redraw).size(), 1u) << "nothing held, nothing to redraw";
}

TEST_F(FlowCursor, LiveViewOfATapeAnswersAsOrderFlow) {
    const std::string view = R"({"method":"live_view","pane_id":)" + std::to_string(tape) + "}";
    const json::Value reply = rpc_test::RpcApp::reply(view);
    ASSERT_EQ(*reply.find("ok")->asBool(), true) << call(view);
    EXPECT_EQ(*reply.find("total")->asInteger(), 3);
    EXPECT_EQ(error(R"({"method":"live_view","offset":0,"pane_id":)" + std::to_string(tape) + "}"),
              "UnexpectedArgument");
    EXPECT_EQ(error(R"({"method":"live_view","pane_id":130001})"), "InvalidPaneId");
}

TEST_F(FlowCursor, LiveViewReadsARadarAndAChartsFootprint) {
    ASSERT_TRUE(app::commands::execute(*app, "RADAR"));
    const ui::PaneId radar = *app::pane_actions::current(*app)->focusedId();
    const std::string radarView = R"({"method":"live_view","pane_id":)" + std::to_string(radar) + "}";
    const json::Value radarReply = reply(radarView);
    ASSERT_EQ(*radarReply.find("ok")->asBool(), true) << call(radarView);
    EXPECT_EQ(*radarReply.find("kind")->asString(), "radar");
    EXPECT_EQ(*radarReply.find("interest_limit")->asInteger(), 80);
    EXPECT_EQ(*radarReply.find("prefs")->find("metric")->asString(), "change");
    EXPECT_NE(radarReply.find("rows")->asArray(), nullptr);

    // A radar in the tape's scope shows its cursor whatever contract it names.
    reply(cursor("select", window(now - 2500, now - 2000, now - 500)));
    for (const ui::PaneId id : {tape, radar})
        ASSERT_TRUE(app::pane_actions::setLink(*app, id, workspace::LinkGroup::green));
    reply(cursor("select", window(now - 2500, now - 2000, now - 500)));
    const json::Value radarCursor =
        reply(R"({"method":"flow_cursor","operation":"state","pane_id":)" + std::to_string(radar) + "}");
    EXPECT_NE(radarCursor.find("inspection")->asObject(), nullptr);

    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD GP"));
    const ui::PaneId chart = *app::pane_actions::current(*app)->focusedId();
    const std::string chartView = R"({"method":"live_view","pane_id":)" + std::to_string(chart) + "}";
    const json::Value footprint = reply(chartView);
    ASSERT_EQ(*footprint.find("ok")->asBool(), true) << call(chartView);
    EXPECT_EQ(*footprint.find("kind")->asString(), "footprint");
    EXPECT_EQ(*footprint.find("contract")->asString(), "BTC");
    EXPECT_EQ(*footprint.find("enabled")->asBool(), false);
    EXPECT_NE(footprint.find("data")->find("cells")->asArray(), nullptr);
    EXPECT_TRUE(footprint.find("inspection")->isNull());
}

// The replies' exact bytes: member order, null against absent and the number notation.
TEST_F(FlowCursor, LiveViewRepliesKeepTheirBytes) {
    trade(4, now - 500, "60000.5", true); // a large trade: the radar shows it as an event
    ASSERT_TRUE(app::commands::execute(*app, "RADAR"));
    const ui::PaneId radar = *app::pane_actions::current(*app)->focusedId();
    EXPECT_EQ(
        call(R"({"method":"live_view","pane_id":)" + std::to_string(radar) + "}"),
        R"({"ok":true,"pane_id":3,"kind":"radar","venue":"hyperliquid","network":"live","connected":true,)"
        R"("recorded_only":true,"context_clock":"receipt","trade_and_depth_clock":"venue","paused":false,)"
        R"("freeze_pending":false,"frozen_at_ms":0,"query":"","prefs":{"metric":"change","window":"h24",)"
        R"("paused":false,"event_filter":"all","large_trade_usd":100000,"volume_burst_usd":1000000,)"
        R"("spread_bps":10,"depth_drop_percent":50},"interest_limit":80,"offset":0,"height":843,)"
        R"("rows":[{"security_index":0,"symbol":"AAPL","contract":"xyz:AAPL","network":"live",)"
        R"("fresh":false,"mark_timestamp_ms":0,"context_received_ms":0,"mark":null,"metric_value":null,)"
        R"("change_1m_percent":null,"change_5m_percent":null,"change_24h_percent":null,)"
        R"("day_volume_usd":null,"open_interest_base":null,"funding_rate_hourly":null,"samples":[],)"
        R"("gap_before_sample":[],"flow_coverage":{"started_ms":1700000000000,"connected":true,)"
        R"("recorded_only":true,"trade_from_ms":null,"trade_to_ms":null,"depth_from_ms":null,)"
        R"("depth_to_ms":null,"dropped_trades":0,"dropped_depth":0,"dropped_gaps":0,"late_trades":0,)"
        R"("open_gap_ms":null},"coverage":{"from_ms":null,"to_ms":null,"retained_samples":0,)"
        R"("dropped_samples":0,"gap_count":0}},{"security_index":1,"symbol":"MSFT","contract":"xyz:MSFT",)"
        R"("network":"live","fresh":false,"mark_timestamp_ms":0,"context_received_ms":0,"mark":null,)"
        R"("metric_value":null,"change_1m_percent":null,"change_5m_percent":null,"change_24h_percent":null,)"
        R"("day_volume_usd":null,"open_interest_base":null,"funding_rate_hourly":null,"samples":[],)"
        R"("gap_before_sample":[],"flow_coverage":null,"coverage":{"from_ms":null,"to_ms":null,)"
        R"("retained_samples":0,"dropped_samples":0,"gap_count":0}},{"security_index":2,"symbol":"NVDA",)"
        R"("contract":"xyz:NVDA","network":"live","fresh":false,"mark_timestamp_ms":0,)"
        R"("context_received_ms":0,"mark":null,"metric_value":null,"change_1m_percent":null,)"
        R"("change_5m_percent":null,"change_24h_percent":null,"day_volume_usd":null,)"
        R"("open_interest_base":null,"funding_rate_hourly":null,"samples":[],"gap_before_sample":[],)"
        R"("flow_coverage":null,"coverage":{"from_ms":null,"to_ms":null,"retained_samples":0,)"
        R"("dropped_samples":0,"gap_count":0}},{"security_index":4,"symbol":"BTCUSD","contract":"BTC",)"
        R"("network":"live","fresh":false,"mark_timestamp_ms":0,"context_received_ms":0,"mark":null,)"
        R"("metric_value":null,"change_1m_percent":null,"change_5m_percent":null,"change_24h_percent":null,)"
        R"("day_volume_usd":null,"open_interest_base":null,"funding_rate_hourly":null,"samples":[],)"
        R"("gap_before_sample":[],"flow_coverage":{"started_ms":1700000000000,"connected":true,)"
        R"("recorded_only":true,"trade_from_ms":1699999997000,"trade_to_ms":1699999999500,)"
        R"("depth_from_ms":null,"depth_to_ms":null,"dropped_trades":0,"dropped_depth":0,"dropped_gaps":0,)"
        R"("late_trades":0,"open_gap_ms":null},"coverage":{"from_ms":null,"to_ms":null,)"
        R"("retained_samples":0,"dropped_samples":0,"gap_count":0}},{"security_index":5,"symbol":"ETHUSD",)"
        R"("contract":"ETH","network":"live","fresh":false,"mark_timestamp_ms":0,"context_received_ms":0,)"
        R"("mark":null,"metric_value":null,"change_1m_percent":null,"change_5m_percent":null,)"
        R"("change_24h_percent":null,"day_volume_usd":null,"open_interest_base":null,)"
        R"("funding_rate_hourly":null,"samples":[],"gap_before_sample":[],"flow_coverage":null,)"
        R"("coverage":{"from_ms":null,"to_ms":null,"retained_samples":0,"dropped_samples":0,)"
        R"("gap_count":0}},{"security_index":6,"symbol":"TSLA","contract":"xyz:TSLA","network":"live",)"
        R"("fresh":false,"mark_timestamp_ms":0,"context_received_ms":0,"mark":null,"metric_value":null,)"
        R"("change_1m_percent":null,"change_5m_percent":null,"change_24h_percent":null,)"
        R"("day_volume_usd":null,"open_interest_base":null,"funding_rate_hourly":null,"samples":[],)"
        R"("gap_before_sample":[],"flow_coverage":null,"coverage":{"from_ms":null,"to_ms":null,)"
        R"("retained_samples":0,"dropped_samples":0,"gap_count":0}}],"events":[{"id":"5250392d143f9ece",)"
        R"("security_index":4,"contract":"BTC","network":"live","kind":"large_trade",)"
        R"("source_timestamp_ms":1699999999500,"received_ms":1700000000000,"value":120001,)"
        R"("units":"USD notional","previous_value":null,"price":60000.5,"size_base":2,"side":"sell"}],)"
        R"("volume_burst_window_ms":10000,"volume_burst_min_multiple":3,"history_sample_limit":1800,)"
        R"("radar_events_per_kind_per_contract":128,"radar_retention_ms":900000,)"
        R"("large_trade_retention":"largest observed executions within retention window"})");
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD GP"));
    const ui::PaneId chart = *app::pane_actions::current(*app)->focusedId();
    EXPECT_EQ(
        call(R"({"method":"live_view","pane_id":)" + std::to_string(chart) + "}"),
        R"({"ok":true,"pane_id":1,"kind":"footprint","symbol":"BTCUSD","contract":"BTC","network":"live",)"
        R"("enabled":false,"data":{"visible_config":{"first":0,"count":0,"interval_ms":86400000,)"
        R"("price_step":1,"price_low":0,"price_high":1},"network":"live","contract":"BTC",)"
        R"("coverage":{"started_ms":1700000000000,"connected":true,"recorded_only":true,)"
        R"("trade_from_ms":1699999997000,"trade_to_ms":1699999999500,"depth_from_ms":null,)"
        R"("depth_to_ms":null,"dropped_trades":0,"dropped_depth":0,"dropped_gaps":0,"late_trades":0,)"
        R"("open_gap_ms":null},"gaps":[],"now_ms":1700000000000,"candles":[],"cells":[],"truncated":false,)"
        R"("unassigned_trades":0},"inspection":null})");
}

// The footprint is built over the venue's own candles: a chart of sample bars has none to show.
TEST_F(FlowCursor, ALiveViewIsAsTallAsThePaneBodyOrItsWindow) {
    ASSERT_TRUE(app::commands::execute(*app, "RADAR"));
    const ui::PaneId radar = *app::pane_actions::current(*app)->focusedId();
    const std::string view = R"({"method":"live_view","pane_id":)" + std::to_string(radar) + "}";
    const auto height = [&] {
        const json::Value answer = reply(view);
        const json::Value& value = *answer.find("height");
        return value.asInteger() ? static_cast<double>(*value.asInteger()) : *value.asFloat();
    };
    const double scale = app->ui.verticalScale;

    const app::render::SurfaceLayout surfaces =
        app::render::layout(*app, app->window.width, app->window.height);
    const ui::Rect& area = surfaces[ui::surface::workspace];
    const workspace::Layout layout =
        *app::workspace_draw::workspaceLayout(*app, {0, 0, area.w, area.h / scale});
    const auto group = std::find_if(layout.groups.begin(), layout.groups.end(),
                                    [&](const workspace::GroupFrame& g) { return g.active == radar; });
    ASSERT_NE(group, layout.groups.end());
    EXPECT_DOUBLE_EQ(height(), group->frame.h - 2 / scale - 26);

    // Floating, it takes its window's content below the header, whatever its stored frame says.
    ASSERT_TRUE(app::popouts::popFocused(*app));
    const ui::SurfaceId surface = app::popouts::recordOfPane(*app, radar)->surface;
    qiv_popout_geometry(surface, 40, 40, 640, 500);
    EXPECT_DOUBLE_EQ(height(), 500 / scale - 28);

    // Floating with no window open, nothing of it is on screen.
    ASSERT_TRUE(app::popouts::dockFocused(*app));
    recording_kesto::answers().popoutOpens = false;
    ASSERT_TRUE(app::popouts::popFocused(*app));
    ASSERT_EQ(app::popouts::recordOfPane(*app, radar), nullptr);
    EXPECT_EQ(height(), 0);
}

class LiveFootprint : public app_test::AppTest {
protected:
    void TearDown() override { app::exports::install(nullptr); }
};

TEST_F(LiveFootprint, LeavesOutSampleBars) {
    ASSERT_TRUE(start({.offline = true}));
    app::exports::install(app.get());
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD GP"));
    const ui::PaneId chart = *app::pane_actions::current(*app)->focusedId();
    qiv_draw(ui::surface::workspace, 1440, 900);
    EXPECT_FALSE(app->charts.panes.at(chart)->state.barView().empty()) << "sample bars are shown";
    const std::string request = R"({"method":"live_view","pane_id":)" + std::to_string(chart) + "}";
    const json::Value footprint = *json::parse(std::string{qiv_rpc(request.data(), request.size())});
    EXPECT_EQ(*footprint.find("data")->find("visible_config")->find("count")->asInteger(), 0);
    EXPECT_TRUE(footprint.find("data")->find("candles")->asArray()->empty());
}

} // namespace
