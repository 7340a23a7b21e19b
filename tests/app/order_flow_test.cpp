// The order_flow agent method over what the running application recorded from the stream.
#include "app/app_fixture.hpp"
#include "app/commands/commands.hpp"
#include "app/rpc_fixture.hpp"
#include "boundary/qiv.h"
#include "market/request_token.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using recording_kesto::Kind;

class OrderFlow : public rpc_test::RpcApp {
protected:
    void SetUp() override {
        RpcApp::SetUp();
        ASSERT_TRUE(app::commands::execute(*app, "BTCUSD TAPE"));
        tape = *app::pane_actions::current(*app)->focusedId();
        for (const auto& call : recording_kesto::callsOf(Kind::streamOpen))
            if (market::request_token::tagOf(call.token) == market::request_token::TokenTag::publicStream)
                stream = call.token;
        event(1, "");
        qiv_tick(); // subscribes the new tape's trades
    }
    void event(std::int32_t kind, std::string_view text) {
        qiv_stream_received(stream, kind, text.data(), text.size());
    }
    void trade(std::uint64_t tid, bool sell) {
        const std::string time = std::to_string(app_test::unixNow * 1000);
        event(2, R"({"channel":"trades","data":[{"coin":"BTC","side":")" + std::string{sell ? "A" : "B"} +
                     R"(","px":"100","sz":"2","time":)" + time + R"(,"tid":)" + std::to_string(tid) + "}]}");
    }
    std::string request(std::string_view extra = "") {
        return R"({"method":"order_flow","pane_id":)" + std::to_string(tape) + std::string{extra} + "}";
    }

    std::uint64_t stream = 0;
    ui::PaneId tape = 0;
};

TEST_F(OrderFlow, PagesTheRecordedTradesNewestFirst) {
    for (std::uint64_t tid = 1; tid <= 3; ++tid) trade(tid, tid == 2);
    trade(3, false); // a repeat is recorded once
    const json::Value reply = rpc_test::RpcApp::reply(request(R"(,"limit":2)"));
    ASSERT_EQ(*reply.find("ok")->asBool(), true) << call(request());
    EXPECT_EQ(*reply.find("total")->asInteger(), 3);
    const json::Array& trades = *reply.find("trades")->asArray();
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(*trades[0].find("id")->asString(), "3");
    EXPECT_EQ(*trades[1].find("side")->asString(), "sell");
    EXPECT_EQ(*reply.find("next_offset")->asInteger(), 2);
    EXPECT_NE(reply.find("tape")->asObject(), nullptr);
    const json::Value& totals = *reply.find("totals");
    EXPECT_EQ(*totals.find("trade_count")->asInteger(), 3);
    EXPECT_EQ(*totals.find("sell_notional")->asInteger(), 200);

    const std::string revision = *reply.find("revision")->asString();
    EXPECT_EQ(
        *rpc_test::RpcApp::reply(request(R"(,"expected_revision":")" + revision + "\"")).find("ok")->asBool(),
        true);
    trade(4, false);
    EXPECT_EQ(error(request(R"(,"expected_revision":")" + revision + "\"")), "StaleOrderFlowRevision");
}

// The reply's exact bytes: member order, null against absent and the number notation.
TEST_F(OrderFlow, TheReplyKeepsItsBytes) {
    trade(1, false);
    trade(2, true);
    EXPECT_EQ(
        call(request()),
        R"({"ok":true,"pane_id":2,"kind":"tape","symbol":"BTCUSD","contract":"BTC","network":"live",)"
        R"("source":"hyperliquid_public_ws","connected":true,"timestamp_units":"unix_milliseconds",)"
        R"("ordering":"newest_first","tape":{"paused":false,"recorded":false,"retained_rows":2,)"
        R"("snapshot_latest_id":"2","scroll_offset":0},"trades":[{"id":"2","timestamp_ms":1700000000000,)"
        R"("price":100,"size":2,"side":"sell"},{"id":"1","timestamp_ms":1700000000000,"price":100,"size":2,)"
        R"("side":"buy"}],"offset":0,"total":2,"next_offset":null,"revision":"12765131432414483167",)"
        R"("coverage":{"started_ms":1700000000000,"connected":true,"recorded_only":true,)"
        R"("trade_from_ms":1700000000000,"trade_to_ms":1700000000000,"depth_from_ms":null,)"
        R"("depth_to_ms":null,"dropped_trades":0,"dropped_depth":0,"dropped_gaps":0,"late_trades":0,)"
        R"("open_gap_ms":null},"depth_snapshots":0,"gaps":[],"totals":{"trade_count":2,"buy_size":2,)"
        R"("sell_size":2,"buy_notional":200,"sell_notional":200},"metrics":null,)"
        R"("pressure":{"network":"live","contract":"BTC","recorded":false,"asof_ms":1700000000000,)"
        R"("status":"no_observations","window_ms":30000,"from_ms":1700000000000,"observed_ms":0,)"
        R"("depth_source_ms":0,"depth_received_ms":0,"full_snapshots":0,"comparison_from_ms":0,)"
        R"("comparison_to_ms":0,"limited_history":false,"bid_usd":0,"ask_usd":0,"bid_share":null,)"
        R"("imbalance":null,"pace":{"trade_count":2,"buy_count":1,"sell_count":1,"buy_base":2,"sell_base":2,)"
        R"("buy_usd":200,"sell_usd":200,"trades_per_second":null,"buy_per_second":null,)"
        R"("sell_per_second":null,"complete":true},"bid":{"added_usd":0,"disappeared_usd":0,)"
        R"("comparable_pairs":0,"refill_cycles":0,"refill_prices":0,"estimated_absorption_usd":null,)"
        R"("absorption_executions":0,"absorption_source_from_ms":0,"absorption_source_to_ms":0},)"
        R"("ask":{"added_usd":0,"disappeared_usd":0,"comparable_pairs":0,"refill_cycles":0,)"
        R"("refill_prices":0,"estimated_absorption_usd":null,"absorption_executions":0,)"
        R"("absorption_source_from_ms":0,"absorption_source_to_ms":0}},"pressure_details":false,)"
        R"("inspection":null,"book_timing":{"network":"live","main_connected":true,"fast_connected":false,)"
        R"("full_fresh":false,"fast_fresh":false,"top_fresh":false,"full":{"source_ms":0,"received_ms":0,)"
        R"("age_ms":null,"source_age_ms":null,"fresh":false,"bid_levels":0,"ask_levels":0,)"
        R"("two_sided":false},"fast":{"source_ms":0,"received_ms":0,"age_ms":null,"source_age_ms":null,)"
        R"("fresh":false,"bid_levels":0,"ask_levels":0,"two_sided":false},"bbo":{"source_ms":0,)"
        R"("received_ms":0,"age_ms":null,"source_age_ms":null,"fresh":false,"bid_levels":0,"ask_levels":0,)"
        R"("two_sided":false},"top":{"source_ms":0,"received_ms":0,"age_ms":null,"source_age_ms":null,)"
        R"("fresh":false,"bid_levels":0,"ask_levels":0,"two_sided":false}}})");
}

TEST_F(OrderFlow, RefusesWhatItCannotAnswer) {
    const std::pair<std::string, std::string_view> cases[] = {
        {request(R"(,"extra":1)"), "UnexpectedArgument"},
        {request(R"(,"expected_revision":"12x")"), "InvalidSnapshotRevision"},
        {request(R"(,"limit":0)"), "InvalidPagination"},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(error(text), name) << text;
    ASSERT_TRUE(app::commands::execute(*app, "WL"));
    const ui::PaneId watchlist = *app::pane_actions::current(*app)->focusedId();
    EXPECT_EQ(error(R"({"method":"order_flow","pane_id":)" + std::to_string(watchlist) + "}"),
              "OrderFlowPaneRequired");
}

} // namespace
