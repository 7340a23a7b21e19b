#include "controller_fixture.hpp"

#include "app/crypto/bracket.hpp"
#include "support/fixtures.hpp"
#include "trading/order_journal.hpp"

namespace {

namespace crypto = app::crypto::crypto;
namespace bracket = app::crypto::bracket;

constexpr const char* cloids[] = {"0x00000000000000000000000000000001", "0x00000000000000000000000000000002",
                                  "0x00000000000000000000000000000003"};

std::string reply(std::string_view cloid, std::string_view coin, std::string_view status) {
    return std::string{R"({"status":"order","order":{"order":{"coin":")"} + std::string{coin} +
           R"(","cloid":")" + std::string{cloid} + R"("},"status":")" + std::string{status} + R"("}})";
}

class BracketStatus : public crypto_fixture::Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        start(true);
        legs(3);
    }

    void legs(std::uint8_t count) {
        auto& intent = crypto::currentScope(c()).intent;
        intent = {};
        std::string action = R"({"type":"order","orders":[)";
        for (std::uint8_t i = 0; i < count; ++i)
            action += std::string{i ? "," : ""} + R"({"a":0,"c":")" + cloids[i] + "\"}";
        ASSERT_TRUE(intent.action.set(action + "]}"));
        ASSERT_TRUE(intent.market.set("BTC"));
        intent.leg_count = count;
        intent.phase = trading::order_journal::IntentPhase::unknown;
    }

    base::Result<void> receive(std::uint8_t leg, const std::string& text) {
        return bracket::receiveBracketStatus(c(), leg, *json::parse(text));
    }

    trading::order_journal::OrderIntent& intent() { return crypto::currentScope(c()).intent; }
};

TEST_F(BracketStatus, ResolvesOnceEveryLegIsIdentified) {
    c().proposal.emplace();
    ASSERT_TRUE(receive(0, reply(cloids[0], "BTC", "filled")));
    ASSERT_TRUE(receive(2, reply(cloids[2], "BTC", "canceled")));
    EXPECT_EQ(intent().phase, trading::order_journal::IntentPhase::unknown);
    EXPECT_EQ(intent().reconcile_mask, 5);
    EXPECT_TRUE(c().proposal);
    ASSERT_TRUE(receive(1, reply(cloids[1], "BTC", "open")));
    EXPECT_EQ(intent().phase, trading::order_journal::IntentPhase::resolved);
    EXPECT_EQ(intent().leg_status[2].view(), "canceled");
    EXPECT_EQ(intent().leg_states[1], trading::order_journal::LegState::resolved);
    EXPECT_EQ(
        c().status,
        "Every setup leg identified \xc2\xb7 inspect leg statuses; canceled or rejected exits do not protect "
        "positions");
    EXPECT_TRUE(notice.isError);
    EXPECT_FALSE(c().proposal);
}

TEST_F(BracketStatus, RecordedReplyIsJournaledThroughThePipeline) {
    const auto text = test_support::fixtureText("hyperliquid/rest/order_status_filled.json");
    ASSERT_TRUE(text) << "a recorded reply is missing from the fixtures";
    legs(2);
    auto& journal = intent();
    ASSERT_TRUE(journal.market.set("ETH"));
    // The recorded order carries no client id, as an action leg without "c".
    ASSERT_TRUE(journal.action.set(R"({"type":"order","orders":[{"a":1},{"a":1}]})"));
    // The account is refreshed only for an owner.
    ASSERT_TRUE(crypto::acceptOwner(c(), "0x" + std::string(40, 'b')));
    const json::Value body = json::Object{};
    c().offline = false;
    ASSERT_TRUE(crypto::send(
        c(), {.kind = crypto::RequestKind::bracketStatus, .path = "/info", .body = &body, .leg = 1}));
    answer(lastToken(), 200, *text);
    EXPECT_EQ(journal.leg_status[1].view(), "filled");
    EXPECT_EQ(trading::order_journal::read(*recording_kesto::cryptoState())->scopes[0].intent.reconcile_mask,
              2);
    EXPECT_EQ(accountRefreshes(), 1u);
}

} // namespace
