#include "controller_fixture.hpp"

#include "trading/order_journal.hpp"

namespace {

using crypto_fixture::Controller;
using recording_kesto::Kind;
namespace crypto = app::crypto::crypto;
using base::Error;
using crypto::RequestKind;

class VenuePipeline : public Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        start(true);
        c().offline = false;
    }

    // An open-orders reply of one order whose id is `id`, and the id of the one order stored;
    // 0 while none is.
    static std::string orders(std::uint64_t id) { return R"([{"oid":)" + std::to_string(id) + "}]"; }
    std::uint64_t storedOrder() {
        const auto& stored = c().portfolio.open_orders;
        if (!stored || stored->asArray() == nullptr || stored->asArray()->empty()) return 0;
        return static_cast<std::uint64_t>(*(*stored->asArray())[0].find("oid")->asInteger());
    }
};

TEST_F(VenuePipeline, SendsWithTokensFromOne) {
    const json::Value body = *json::parse(R"({"type":"perpDexs"})");
    ASSERT_TRUE(crypto::send(c(), {.kind = RequestKind::perpDexs, .path = "/info", .body = &body}));
    const auto& call = recording_kesto::calls().back();
    EXPECT_EQ(call.kind, Kind::cryptoRequest);
    EXPECT_EQ(call.token, 1u);
    EXPECT_EQ(call.text, "/info");
    EXPECT_EQ(call.text2, R"({"type":"perpDexs"})");
    EXPECT_EQ(call.headers, "{}");
    EXPECT_EQ(c().pending.size(), 1u);
}

TEST_F(VenuePipeline, RefusesToSendOfflineOrWhenBusy) {
    for (std::size_t i = 0; i < crypto::maxPending; ++i) sendKind(RequestKind::perpDexs);
    const json::Value body = json::Object{};
    EXPECT_EQ(crypto::send(c(), {.kind = RequestKind::perpDexs, .path = "/info", .body = &body}).error(),
              Error::VenueRequestsBusy);
    c().offline = true;
    EXPECT_EQ(crypto::send(c(), {.kind = RequestKind::perpDexs, .path = "/info", .body = &body}).error(),
              Error::Offline);
    EXPECT_EQ(count(Kind::cryptoRequest), crypto::maxPending);
}

TEST_F(VenuePipeline, DropsStaleReplies) {
    const auto unknown = sendKind(RequestKind::openOrders);
    answer(unknown, 200, orders(unknown));
    answer(unknown, 200, orders(unknown + 1));
    EXPECT_EQ(storedOrder(), unknown);

    const auto older = sendKind(RequestKind::openOrders);
    const auto newer = sendKind(RequestKind::openOrders);
    answer(newer, 200, orders(newer));
    answer(older, 200, orders(older));
    EXPECT_EQ(storedOrder(), newer);

    const auto beforeEvent = sendKind(RequestKind::openOrders);
    ++c().event_counters[1];
    answer(beforeEvent, 200, orders(beforeEvent));
    EXPECT_EQ(storedOrder(), newer);

    const auto oldScope = sendKind(RequestKind::openOrders);
    ASSERT_TRUE(crypto::setNetwork(c(), trading::order_journal::VenueNetwork::live));
    const auto newScope = sendKind(RequestKind::openOrders);
    answer(oldScope, 200, orders(oldScope));
    EXPECT_EQ(storedOrder(), 0u);
    answer(newScope, 200, orders(newScope));
    EXPECT_EQ(storedOrder(), newScope);
    // Only the new scope's market refresh is still pending.
    ASSERT_EQ(c().pending.size(), 1u);
    EXPECT_EQ(c().pending[0].kind, RequestKind::perpDexs);
}

TEST_F(VenuePipeline, DropsMarketRepliesForAnotherMarket) {
    c().selected_market = *trading::order_journal::Text<96>::from("ETH");
    const auto eth = sendKind(RequestKind::book);
    c().selected_market = *trading::order_journal::Text<96>::from("BTC");
    answer(eth, 200, R"({"coin":"ETH","levels":[[],[]],"time":12})");
    EXPECT_FALSE(c().book_snapshot);
    EXPECT_EQ(c().status, "");
    const auto btc = sendKind(RequestKind::book);
    answer(btc, 200, R"({"coin":"BTC","levels":[[],[]],"time":12})");
    ASSERT_TRUE(c().book_snapshot);
    EXPECT_EQ(c().book_snapshot->market.view(), "BTC");
}

TEST_F(VenuePipeline, RepliesForAnotherIntentAreDropped) {
    auto& intent = crypto::currentScope(c()).intent;
    ASSERT_TRUE(intent.id.set("first"));
    intent.phase = trading::order_journal::IntentPhase::submitting;
    const auto first = sendKind(RequestKind::submission, true);
    ASSERT_TRUE(intent.id.set("second"));
    answer(first, 200, "{}");
    EXPECT_EQ(intent.phase, trading::order_journal::IntentPhase::submitting);
    EXPECT_EQ(c().status, "");
}

TEST_F(VenuePipeline, UncertainSubmissionIsJournaledBeforeItIsShown) {
    const struct {
        std::int32_t status;
        std::string body;
        std::string shown;
    } cases[] = {{500, "", "SubmissionUncertainReconcileBeforeRetry"},
                 {0, "", "SubmissionUncertainReconcileBeforeRetry"},
                 {200, "{not json", "InvalidVenueResponse"}};
    for (const auto& k : cases) {
        auto& intent = crypto::currentScope(c()).intent;
        ASSERT_TRUE(intent.id.set("intent-1"));
        intent.phase = trading::order_journal::IntentPhase::submitting;
        answer(sendKind(RequestKind::submission, true), k.status, k.body);
        EXPECT_EQ(intent.phase, trading::order_journal::IntentPhase::unknown);
        EXPECT_EQ(trading::order_journal::read(*recording_kesto::cryptoState())->scopes[0].intent.phase,
                  trading::order_journal::IntentPhase::unknown);
        EXPECT_EQ(c().status, k.shown);
        EXPECT_EQ(notice.text, k.shown);
    }
}

TEST_F(VenuePipeline, OtherFailuresAreShownByName) {
    c().awaiting_verification = true;
    answer(sendKind(RequestKind::approval), 403, "");
    EXPECT_FALSE(c().awaiting_verification);
    EXPECT_EQ(c().status, "VenueRequestFailed");
    answer(sendKind(RequestKind::openOrders), 200, "<html>");
    EXPECT_EQ(c().status, "InvalidVenueResponse");
}

TEST_F(VenuePipeline, DeriveRepliesGoToTheSessionFirst) {
    crypto::currentScope(c()).intent.phase = trading::order_journal::IntentPhase::empty;
    ASSERT_TRUE(crypto::setVenue(c(), trading::order_journal::Venue::derive));
    ASSERT_TRUE(crypto::currentScope(c()).subaccount.set("7"));
    // The session reads Derive's open orders, which Hyperliquid's reading would refuse.
    answer(sendKind(RequestKind::openOrders), 200,
           R"({"result":{"orders":[{"order_id":"a","subaccount_id":7}]}})");
    ASSERT_TRUE(c().portfolio.open_orders);
    EXPECT_EQ(json::memberText((*c().portfolio.open_orders->asArray())[0], "order_id"), "a");
    // A market list the session declines goes on to its own reading.
    answer(sendKind(RequestKind::optionTickers), 200, R"({"result":7})");
    EXPECT_EQ(c().status, "InvalidVenueTickers");
    // A declined Derive account reply never reaches the Hyperliquid reading of it.
    answer(sendKind(RequestKind::spotAccount), 200, R"({"balances":[]})");
    EXPECT_FALSE(c().portfolio.spot);
    EXPECT_EQ(c().status, "InvalidVenueTickers");
}

TEST_F(VenuePipeline, ResearchRepliesFillTheirEntry) {
    constexpr std::uint64_t tag = std::uint64_t{0x22} << 56;
    const std::string large = "[" + std::string(crypto::maxResearchBytes - 2, ' ') + "]";
    const struct {
        std::int32_t status;
        std::string body;
        crypto::ResearchEntry::State state;
        std::string error;
    } cases[] = {
        {200, large, crypto::ResearchEntry::State::done, ""},
        {200, large + " ", crypto::ResearchEntry::State::failed, "PublicDataResponseTooLarge"},
        {429, "", crypto::ResearchEntry::State::failed, "RateLimited"},
        {500, "[]", crypto::ResearchEntry::State::failed, "PublicDataRequestFailed"},
        {200, "7", crypto::ResearchEntry::State::failed, "InvalidPublicDataResponse"},
        {200, R"({"error":"bad"})", crypto::ResearchEntry::State::failed, "PublicDataVenueError"},
        {200, R"({"error":null})", crypto::ResearchEntry::State::done, ""},
    };
    std::uint64_t token = tag;
    for (const auto& k : cases) {
        auto& entry = c().research[3];
        entry = {.token = ++token, .used = true};
        answer(token, k.status, k.body);
        EXPECT_EQ(entry.state, k.state) << k.error;
        EXPECT_EQ(entry.error, k.error);
        EXPECT_EQ(entry.document.has_value(), k.state == crypto::ResearchEntry::State::done);
        answer(token, 200, "[]");
        EXPECT_EQ(entry.error, k.error);
    }
}

} // namespace
