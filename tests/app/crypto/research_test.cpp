// The agent's public data method: what it refuses, the venue requests it sends, the eight retained
// slots and the pages it reads back.
#include "app/rpc_fixture.hpp"

#include "app/crypto/crypto.hpp"
#include "support/fixtures.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <gmock/gmock.h>

#include <string>

namespace {

using recording_kesto::Kind;
namespace crypto = app::crypto::crypto;

constexpr std::uint64_t tag = std::uint64_t{0x22} << 56;
constexpr std::uint64_t startMs = 1767000000400;

class Research : public rpc_test::RpcApp {
protected:
    void SetUp() override {
        RpcApp::SetUp();
        app->session.offline = false;
        app->crypto.held_clock =
            trading::order_review::Clock{.media = app->clock.mediaSeconds(), .wall_ms = startMs};
    }

    // Sends a fetch and answers its request id.
    std::string fetch(std::string_view arguments) {
        const json::Value answer =
            reply(R"({"method":"data","operation":"fetch",)" + std::string{arguments} + "}");
        const json::Value* id = answer.find("request_id");
        return id && id->asString() ? *id->asString() : "";
    }
    json::Value result(const std::string& id, std::string_view paging = "") {
        return reply(R"({"method":"data","operation":"result","request_id":")" + id + "\"" +
                     std::string{paging} + "}");
    }
    // Answers the venue request of a request id through the native callback.
    static void venue(const std::string& id, std::int32_t status, const std::string& body) {
        recording_kesto::cryptoCallbacks().received(std::stoull(id), status, body.data(), body.size());
    }
    static std::string text(const json::Value& value) { return json::write(value); }

    // The time the controller is held at, which the tests move.
    trading::order_review::Clock& clock() { return *app->crypto.held_clock; }
};

TEST_F(Research, RefusesBadRequestsWithoutSending) {
    const std::pair<std::string, std::string_view> cases[] = {
        {R"({"method":"data"})", "StringRequired"},
        {R"({"method":"data","operation":"Catalog"})", "UnknownDataOperation"},
        {R"({"method":"data","operation":"catalog","limit":5})", "UnexpectedArgument"},
        {R"({"method":"data","operation":"fetch","resource":"depth","network":"live"})", "UnknownResource"},
        {R"({"method":"data","operation":"fetch","resource":"mids","network":"main"})", "InvalidNetwork"},
        {R"({"method":"data","operation":"fetch","resource":"book","network":"live","contract":"BTC","from_ms":null})",
         "InvalidResourceArguments"},
        {R"({"method":"data","operation":"fetch","resource":"candles","network":"live","contract":"BTC","from_ms":1,"to_ms":2})",
         "InvalidResourceArguments"},
        {R"({"method":"data","operation":"fetch","resource":"mids","network":"live","contract":"BTC"})",
         "InvalidResourceArguments"},
        {R"({"method":"data","operation":"fetch","resource":"book","network":"live","contract":"BT C"})",
         "InvalidContract"},
        {R"({"method":"data","operation":"fetch","resource":"book","network":"live","contract":""})",
         "InvalidContract"},
        {R"({"method":"data","operation":"fetch","resource":"book","network":"live","contract":")" +
             std::string(96, 'A') + "\"}",
         "InvalidText"},
        {R"({"method":"data","operation":"fetch","resource":"funding_history","network":"live","contract":"BTC","from_ms":5,"to_ms":5})",
         "InvalidTimeWindow"},
        {R"({"method":"data","operation":"fetch","resource":"funding_history","network":"live","contract":"BTC","from_ms":0,"to_ms":253402300799001})",
         "InvalidTimeWindow"},
        {R"({"method":"data","operation":"fetch","resource":"funding_history","network":"live","contract":"BTC","from_ms":null,"to_ms":5})",
         "IntegerRequired"},
        {R"({"method":"data","operation":"fetch","resource":"funding_history","network":"live","contract":"BTC","from_ms":1.5,"to_ms":5})",
         "InvalidInteger"},
        {R"({"method":"data","operation":"fetch","resource":"candles","network":"live","contract":"BTC","from_ms":1,"to_ms":2,"interval":"2H"})",
         "InvalidInterval"},
        {R"({"method":"data","operation":"fetch","resource":"dexes","network":"live","dex":""})",
         "UnexpectedDex"},
        {R"({"method":"data","operation":"fetch","resource":"mids","network":"live","dex":"a\tb"})",
         "InvalidText"},
        {R"({"method":"data","operation":"result","request_id":"12a"})", "InvalidRequestId"},
        {R"({"method":"data","operation":"result","request_id":"123456789012345678901"})",
         "InvalidRequestId"},
        {R"({"method":"data","operation":"result","request_id":"0"})", "ResearchRequestExpiredOrUnknown"},
        {R"({"method":"data","operation":"result","request_id":"7","resource":"book"})",
         "UnexpectedArgument"},
    };
    const std::size_t before = recording_kesto::calls().size();
    for (const auto& [request, name] : cases) EXPECT_EQ(call(request), failure(name)) << request;
    EXPECT_TRUE(callsSince(before, Kind::cryptoRequest).empty());

    app->session.offline = true;
    EXPECT_EQ(call(R"({"method":"data","operation":"fetch","resource":"dexes","network":"live"})"),
              failure("Offline"));
}

TEST_F(Research, DescribesItsCatalog) {
    const json::Value catalog = reply(R"({"method":"data","operation":"catalog"})");
    EXPECT_THAT(
        text(catalog),
        testing::StartsWith(
            R"({"ok":true,"source":"hyperliquid","networks":["live","testnet"],"resources":["candles",)"
            R"("funding_history","book","trades","context","metadata","mids","predicted_funding",)"
            R"("spot_context","dexes"],"workflow":"fetch returns a request_id;)"));
    EXPECT_THAT(text(catalog), testing::EndsWith(R"(,"retained_requests":8,"max_page_size":500})"));
}

TEST_F(Research, TheCatalogKeepsItsBytes) {
    EXPECT_EQ(
        call(R"({"method":"data","operation":"catalog"})"),
        R"({"ok":true,"source":"hyperliquid","networks":["live","testnet"],"resources":["candles",)"
        R"("funding_history","book","trades","context","metadata","mids","predicted_funding","spot_context",)"
        R"("dexes"],"workflow":"fetch returns a request_id; poll result until ready or failed,)"
        R"( then page the immutable response with offset/limit. Re-fetch for current data. terminal_show_mar)"
        R"(ket opens live evidence panes without changing execution scope.",)"
        R"("coverage":"Public venue API only. Candles: latest 5000 per interval. Funding history: time-windo)"
        R"(wed venue pages. Book and trades: current/recent only. Historical depth/trades: terminal_order_fl)"
        R"(ow recorded session. Derive account/options/tickers: terminal_crypto and terminal_live_view. News)"
        R"( and curves: terminal_market_data. Disclosures: terminal_congress. Missing history is not synthes)"
        R"(ized.","retained_requests":8,"max_page_size":500})");
}

TEST_F(Research, SendsOneInfoRequestPerFetch) {
    const struct {
        std::string_view arguments;
        std::int32_t network;
        std::string_view body;
    } cases[] = {
        {R"("resource":"candles","network":"live","contract":"BTC","interval":"1M","from_ms":0,"to_ms":253402300799000)",
         1,
         R"({"type":"candleSnapshot","req":{"coin":"BTC","interval":"1M","startTime":0,"endTime":253402300799000}})"},
        {R"("resource":"funding_history","network":"testnet","contract":"ETH","from_ms":10,"to_ms":20)", 0,
         R"({"type":"fundingHistory","coin":"ETH","startTime":10,"endTime":20})"},
        {R"("resource":"trades","network":"live","contract":"xyz:GOLD")", 1,
         R"({"type":"recentTrades","coin":"xyz:GOLD"})"},
        {R"("resource":"mids","network":"live","dex":"")", 1, R"({"type":"allMids","dex":""})"},
        {R"("resource":"context","network":"live")", 1, R"({"type":"metaAndAssetCtxs","dex":""})"},
        {R"("resource":"metadata","network":"live","dex":"xyz")", 1, R"({"type":"meta","dex":"xyz"})"},
        {R"("resource":"dexes","network":"testnet")", 0, R"({"type":"perpDexs"})"},
    };
    for (const auto& k : cases) {
        const std::size_t before = recording_kesto::calls().size();
        EXPECT_FALSE(fetch(k.arguments).empty()) << k.arguments;
        const auto sent = callsSince(before, Kind::cryptoRequest);
        ASSERT_EQ(sent.size(), 1u) << k.arguments;
        EXPECT_EQ(sent[0].value, 0);
        EXPECT_EQ(sent[0].network, k.network);
        EXPECT_EQ(sent[0].text, "/info");
        EXPECT_EQ(sent[0].text2, k.body);
        EXPECT_EQ(sent[0].headers, "{}");
    }
}

TEST_F(Research, AnswersAPendingResultFirst) {
    const std::string first =
        call(R"({"method":"data","operation":"fetch","resource":"book","network":"live",)"
             R"("contract":"BTC"})");
    EXPECT_EQ(first,
              R"({"ok":true,"request_id":")" + std::to_string(tag | 1) +
                  R"(","status":"pending","error":null,"source":"hyperliquid","network":"live",)"
                  R"("resource":"book","contract":"BTC","dex":"","interval":"","requested_from_ms":null,)"
                  R"("requested_to_ms":null,"observed_first_ms":null,"observed_last_ms":null,)"
                  R"("venue_limit_reached":false,"received_at_ms":0,"age_ms":null,"coverage":"Venue )"
                  R"(response only; no guarantee of complete history. Candles retain latest 5000 per )"
                  R"(interval; funding time queries are venue capped. Use observed timestamps for further )"
                  R"(windows and deduplicate boundary timestamps. Historical depth and trades require )"
                  R"(recorded session data.","total":null,"offset":0,"next_offset":null,"data":null})");
}

TEST_F(Research, KeepsEightRequestsAndReusesTheOldest) {
    const std::string_view dexes = R"("resource":"dexes","network":"live")";
    std::vector<std::string> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(fetch(dexes));
    EXPECT_EQ(call(R"({"method":"data","operation":"fetch",)" + std::string{dexes} + "}"),
              failure("ResearchRequestsBusy"));

    // Past the time-out the oldest pending slot is free again, and its old id unknown.
    clock().wall_ms += 22000;
    const std::string ninth = fetch(dexes);
    EXPECT_EQ(ninth, std::to_string(tag | 9));
    EXPECT_EQ(call(R"({"method":"data","operation":"result","request_id":")" + ids[0] + "\"}"),
              failure("ResearchRequestExpiredOrUnknown"));
    // A result read marks a request past the time-out failed; a late reply leaves it so.
    const json::Value timedOut = result(ids[1]);
    EXPECT_THAT(text(timedOut), testing::StartsWith(R"({"ok":false,)"));
    EXPECT_THAT(text(timedOut),
                testing::HasSubstr(R"("status":"failed","error":"PublicDataRequestTimedOut")"));
    venue(ids[1], 200, "[]");
    EXPECT_THAT(text(result(ids[1])), testing::HasSubstr(R"("status":"failed")"));

    // Completed slots are reused smallest token first.
    venue(ninth, 200, "[]");
    const std::string tenth = fetch(dexes);
    EXPECT_EQ(call(R"({"method":"data","operation":"result","request_id":")" + ids[1] + "\"}"),
              failure("ResearchRequestExpiredOrUnknown"));
    EXPECT_THAT(text(result(ninth)), testing::HasSubstr(R"("status":"ready")"));
    EXPECT_THAT(text(result(tenth)), testing::HasSubstr(R"("status":"pending")"));
}

TEST_F(Research, PagesAnArrayResponse) {
    const std::string id =
        fetch(R"("resource":"funding_history","network":"live","contract":"BTC","from_ms":1,"to_ms":9000)");
    venue(id, 200, R"([{"time":3000,"fundingRate":"0.0001"},{"time":"1000"},7,{"time":-4},{"time":5000}])");
    clock().wall_ms += 2000;

    const json::Value all = result(id);
    EXPECT_THAT(text(all), testing::HasSubstr(R"("status":"ready","error":null,)"));
    EXPECT_THAT(text(all),
                testing::HasSubstr(
                    R"("requested_from_ms":1,"requested_to_ms":9000,"observed_first_ms":1000,)"
                    R"("observed_last_ms":5000,"venue_limit_reached":false,"received_at_ms":1767000000000,)"
                    R"("age_ms":2000,)"));
    EXPECT_THAT(text(all), testing::EndsWith(
                               R"("total":5,"offset":0,"next_offset":null,"data":[{"time":3000,)"
                               R"("fundingRate":"0.0001"},{"time":"1000"},7,{"time":-4},{"time":5000}]})"));
    EXPECT_THAT(text(result(id, R"(,"offset":1,"limit":2)")),
                testing::EndsWith(R"("total":5,"offset":1,"next_offset":3,"data":[{"time":"1000"},7]})"));
    EXPECT_THAT(text(result(id, R"(,"offset":9)")),
                testing::EndsWith(R"("total":5,"offset":5,"next_offset":null,"data":[]})"));
    for (const std::string_view paging : {R"(,"limit":0)", R"(,"limit":501)", R"(,"offset":100001)"})
        EXPECT_EQ(call(R"({"method":"data","operation":"result","request_id":")" + id + "\"" +
                       std::string{paging} + "}"),
                  failure("InvalidPage"))
            << paging;
}

TEST_F(Research, WritesTheVenuesNumbersInPlainDecimals) {
    const std::string id = fetch(R"("resource":"predicted_funding","network":"live")");
    venue(id, 200, R"([{"time":1,"rate":0.000125,"premium":-2.5e-7,"mark":1e21}])");
    EXPECT_THAT(call(R"({"method":"data","operation":"result","request_id":")" + id + "\"}"),
                testing::EndsWith(R"("data":[{"time":1,"rate":0.000125,"premium":-0.00000025,)"
                                  R"("mark":1000000000000000000000}]})"));
}

TEST_F(Research, ReportsObjectsFailuresAndTheVenueLimit) {
    const std::string book = fetch(R"("resource":"book","network":"live","contract":"BTC")");
    venue(book, 200, R"({"coin":"BTC","levels":[[],[]],"time":12})");
    EXPECT_THAT(
        text(result(book)),
        testing::EndsWith(
            R"("total":null,"offset":0,"next_offset":null,"data":{"coin":"BTC","levels":[[],[]],"time":12}})"));

    const std::string failed = fetch(R"("resource":"trades","network":"live","contract":"BTC")");
    venue(failed, 429, "");
    const std::string failedReply = text(result(failed));
    EXPECT_THAT(failedReply, testing::StartsWith(R"({"ok":false,)"));
    EXPECT_THAT(failedReply, testing::HasSubstr(R"("status":"failed","error":"RateLimited")"));
    EXPECT_THAT(failedReply, testing::EndsWith(R"("data":null})"));

    std::string items = "[";
    for (int i = 0; i < 500; ++i) items += (i ? ",{}" : "{}");
    items += "]";
    const std::string funding =
        fetch(R"("resource":"funding_history","network":"live","contract":"BTC","from_ms":1,"to_ms":2)");
    venue(funding, 200, items);
    EXPECT_THAT(text(result(funding)), testing::HasSubstr(R"("venue_limit_reached":true)"));
    const std::string candles = fetch(
        R"("resource":"candles","network":"live","contract":"BTC","interval":"1h","from_ms":1,"to_ms":2)");
    venue(candles, 200, items);
    EXPECT_THAT(text(result(candles)), testing::HasSubstr(R"("venue_limit_reached":false)"));
}

TEST_F(Research, ReadsTheVenuesRecordedReplies) {
    // The recorded replies, their request, and the first and last times they hold.
    struct Recorded {
        std::string_view file;
        std::string_view request;
        std::size_t items;
        std::string_view observed;
    };
    const Recorded cases[] = {
        {"hyperliquid/rest/funding_history.json",
         R"("resource":"funding_history","network":"live","contract":"BTC","from_ms":1683849600000,)"
         R"("to_ms":1684800000100)",
         34, R"("observed_first_ms":1683849600048,"observed_last_ms":1684800000022,)"},
        {"hyperliquid/rest/candle_snapshot.json",
         R"("resource":"candles","network":"live","contract":"kPEPE","interval":"1h",)"
         R"("from_ms":1684699200000,"to_ms":1684782000000)",
         24, R"("observed_first_ms":1684699200000,"observed_last_ms":1684782000000,)"},
    };
    for (const Recorded& recorded : cases) {
        const std::optional<std::string> body = test_support::fixtureText(recorded.file);
        if (!body) FAIL() << "a recorded reply is missing from the fixtures: " << recorded.file;
        const std::string id = fetch(recorded.request);
        ASSERT_FALSE(id.empty()) << recorded.file;
        venue(id, 200, *body);
        const json::Value page = result(id);
        EXPECT_THAT(text(page), testing::HasSubstr(R"("status":"ready","error":null,)")) << recorded.file;
        EXPECT_THAT(text(page), testing::HasSubstr(recorded.observed)) << recorded.file;
        EXPECT_THAT(text(page), testing::HasSubstr(R"("total":)" + std::to_string(recorded.items) + ","))
            << recorded.file;
        // The reply is kept as the venue sent it: its first item is the recorded one.
        const json::Value whole = *json::parse(*body);
        EXPECT_EQ(text((*page.find("data")->asArray())[0]), text((*whole.asArray())[0])) << recorded.file;
    }
}

} // namespace
