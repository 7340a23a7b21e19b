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
