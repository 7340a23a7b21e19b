// The agent's public data method: its catalogue, the checks of a fetch, the venue request it sends,
// the eight retained responses with their time-out and reuse, and the paged result.
#include "app/rpc_fixture.hpp"

#include "app/crypto/crypto.hpp"
#include "json/write.hpp"

#include <gmock/gmock.h>

#include <string>

namespace {

using recording_kesto::Kind;
namespace venue = app::crypto::crypto;

constexpr std::uint64_t firstNowMs = 1'767'000'000'000;

class Research : public rpc_test::RpcApp {
protected:
    void SetUp() override {
        RpcApp::SetUp();
        venue::Controller& c = venue::controller();
        c.research = {};
        c.research_counter = 0;
        c.wall_clock = [this] { return now; };
    }
    void TearDown() override {
        venue::Controller& c = venue::controller();
        c.research = {};
        c.wall_clock = nullptr;
        RpcApp::TearDown();
    }
    // The request id of a fetch that must succeed.
    std::string fetch(std::string_view arguments) {
        const json::Value answer =
            reply(R"({"method":"data","operation":"fetch",)" + std::string{arguments} + "}");
        const json::Value* id = answer.find("request_id");
        EXPECT_TRUE(id && id->asString()) << json::write(answer);
        return id && id->asString() ? *id->asString() : std::string{};
    }
    json::Value result(const std::string& id, std::string_view page = "") {
        return reply(R"({"method":"data","operation":"result","request_id":")" + id + "\"" +
                     std::string{page} + "}");
    }
    void deliver(const std::string& id, std::string_view body, std::int32_t status = 200) {
        recording_kesto::cryptoCallbacks().received(std::stoull(id), status, body.data(), body.size());
    }
    static std::string text(const json::Value& value, std::string_view key) {
        const json::Value* member = value.find(key);
        return member && member->asString() ? *member->asString() : "<none>";
    }

    std::uint64_t now = firstNowMs;
};

constexpr std::string_view book = R"("resource":"book","network":"live","contract":"BTC")";

TEST_F(Research, RefusesBadArguments) {
    const std::size_t sentBefore = recording_kesto::callsOf(Kind::cryptoRequest).size();
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"method":"data"})", "StringRequired"},
        {R"({"method":"data","operation":"list"})", "UnknownDataOperation"},
        {R"({"method":"data","operation":"catalog","limit":1})", "UnexpectedArgument"},
        {R"({"method":"data","operation":"fetch","resource":"depth","network":"live"})", "UnknownResource"},
        {R"({"method":"data","operation":"fetch","resource":"mids","network":"main"})", "InvalidNetwork"},
        {R"({"method":"data","operation":"fetch","resource":"book","network":"live","contract":"BTC","from_ms":null})",
         "InvalidResourceArguments"},
        {R"({"method":"data","operation":"fetch","resource":"candles","network":"live","contract":"BTC","from_ms":1,"to_ms":2})",
         "InvalidResourceArguments"},
        {R"({"method":"data","operation":"fetch","resource":"trades","network":"live","contract":"B C"})",
         "InvalidContract"},
        {R"({"method":"data","operation":"fetch","resource":"funding_history","network":"live","contract":"BTC","from_ms":5,"to_ms":5})",
         "InvalidTimeWindow"},
        {R"({"method":"data","operation":"fetch","resource":"funding_history","network":"live","contract":"BTC","from_ms":1,"to_ms":253402300799001})",
         "InvalidTimeWindow"},
        {R"({"method":"data","operation":"fetch","resource":"funding_history","network":"live","contract":"BTC","from_ms":null,"to_ms":5})",
         "IntegerRequired"},
        {R"({"method":"data","operation":"fetch","resource":"candles","network":"live","contract":"BTC","interval":"2m","from_ms":1,"to_ms":2})",
         "InvalidInterval"},
        {R"({"method":"data","operation":"fetch","resource":"dexes","network":"live","dex":""})",
         "UnexpectedDex"},
        {R"({"method":"data","operation":"result","request_id":"12x"})", "InvalidRequestId"},
        {R"({"method":"data","operation":"result","request_id":"0"})", "ResearchRequestExpiredOrUnknown"},
    };
    for (const auto& [request, name] : cases) EXPECT_EQ(error(request), name) << request;
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoRequest).size(), sentBefore) << "nothing was sent";
}

TEST_F(Research, FetchSendsOneVenueRequestAndAnswersPending) {
    const json::Value catalog = reply(R"({"method":"data","operation":"catalog"})");
    EXPECT_EQ(
        json::write(*catalog.find("resources")),
        R"(["candles","funding_history","book","trades","context","metadata","mids","predicted_funding","spot_context","dexes"])");

    const std::string id = fetch(
        R"("resource":"candles","network":"testnet","contract":"BTC","interval":"1h","from_ms":1000,"to_ms":253402300799000)");
    EXPECT_EQ(id, std::to_string((std::uint64_t{0x22} << 56) | 1));
    const recording_kesto::Call sent = recording_kesto::callsOf(Kind::cryptoRequest).back();
    EXPECT_EQ(sent.value, 0);
    EXPECT_EQ(sent.network, 0);
    EXPECT_EQ(sent.text, "/info");
    EXPECT_EQ(
        sent.text2,
        R"({"type":"candleSnapshot","req":{"coin":"BTC","interval":"1h","startTime":1000,"endTime":253402300799000}})");
    const json::Value pending = result(id);
    EXPECT_EQ(text(pending, "status"), "pending");
    EXPECT_EQ(json::write(*pending.find("age_ms")), "null");
    EXPECT_EQ(json::write(*pending.find("data")), "null");

    fetch(R"("resource":"mids","network":"live","dex":"")");
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoRequest).back().text2, R"({"type":"allMids","dex":""})");
}

TEST_F(Research, ResultPagesTheRetainedResponse) {
    const std::string id = fetch(R"("resource":"trades","network":"live","contract":"BTC")");
    now += 2000;
    deliver(id, R"([{"time":3000,"px":"1"},{"time":"1000","px":"2"},{"time":2000,"px":"3"}])");
    now += 1000;
    const json::Value page = result(id, R"(,"offset":1,"limit":1)");
    EXPECT_EQ(text(page, "status"), "ready");
    EXPECT_EQ(json::write(*page.find("data")), R"([{"time":"1000","px":"2"}])") << "values pass unchanged";
    EXPECT_EQ(json::write(*page.find("next_offset")), "2");
    EXPECT_EQ(json::write(*page.find("observed_first_ms")), "1000");
    EXPECT_EQ(json::write(*page.find("observed_last_ms")), "3000");
    EXPECT_EQ(json::write(*page.find("age_ms")), "1000");
    const json::Value beyond = result(id, R"(,"offset":9)");
    EXPECT_EQ(json::write(*beyond.find("data")), "[]");
    EXPECT_EQ(json::write(*beyond.find("offset")), "3");
    EXPECT_EQ(json::write(*beyond.find("next_offset")), "null");
    for (const std::string_view bad : {R"(,"limit":0)", R"(,"limit":501)", R"(,"offset":100001)"})
        EXPECT_EQ(error(R"({"method":"data","operation":"result","request_id":")" + id + "\"" +
                        std::string{bad} + "}"),
                  "InvalidPage")
            << bad;

    const std::string object = fetch(book);
    deliver(object, R"({"coin":"BTC","time":5,"levels":[[],[]]})");
    const json::Value whole = result(object);
    EXPECT_EQ(json::write(*whole.find("total")), "null");
    EXPECT_EQ(json::write(*whole.find("data")), R"({"coin":"BTC","time":5,"levels":[[],[]]})");

    const std::string refused = fetch(book);
    deliver(refused, "", 429);
    const json::Value failed = result(refused);
    EXPECT_EQ(json::write(*failed.find("ok")), "false");
    EXPECT_EQ(text(failed, "error"), "RateLimited");
}

TEST_F(Research, EightPendingRequestsAreTheMostUntilTheyTimeOut) {
    std::vector<std::string> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(fetch(book));
    EXPECT_EQ(error(R"({"method":"data","operation":"fetch",)" + std::string{book} + "}"),
              "ResearchRequestsBusy");

    now += 22000;
    const json::Value late = result(ids[0]);
    EXPECT_EQ(text(late, "status"), "failed");
    EXPECT_EQ(text(late, "error"), "PublicDataRequestTimedOut");
    const std::string next = fetch(book);
    EXPECT_EQ(std::stoull(next) & 0xff, 9u);
    EXPECT_EQ(error(R"({"method":"data","operation":"result","request_id":")" + ids[0] + "\"}"),
              "ResearchRequestExpiredOrUnknown")
        << "the oldest slot was taken again";
    EXPECT_EQ(text(result(ids[1]), "status"), "failed");
    deliver(ids[1], "[]");
    EXPECT_EQ(text(result(ids[1]), "error"), "PublicDataRequestTimedOut")
        << "a reply after the time-out is dropped";
}

} // namespace
