#include "trading/order_reconciliation.hpp"

#include "support.hpp"
#include "trading/crypto_session.hpp"
#include "json/write.hpp"

namespace {

namespace reconciliation = trading::order_reconciliation;
using base::Error;
using trading::order_journal::IntentOperation;
using trading::order_journal::IntentPhase;
using trading::order_journal::LegState;
using trading::order_journal::OrderIntent;
using trading::test::FailsWith;

// Unix milliseconds of the answers below.
constexpr std::uint64_t now = 1'700'000'000'000;

json::Value parsed(std::string_view text) { return *json::parse(text); }

TEST(OrderReconciliation, OkWithoutStatusesIsOnlyEnoughForLeverage) {
    OrderIntent intent;
    intent.phase = IntentPhase::submitting;
    auto reading = reconciliation::submission(intent, parsed(R"({"status":"ok"})"));
    ASSERT_TRUE(reading);
    EXPECT_EQ(intent.phase, IntentPhase::unknown);
    EXPECT_EQ(reading->shown, "Unknown venue result \xc2\xb7 reconcile before retrying");
    EXPECT_TRUE(reading->alarm);

    intent.operation = IntentOperation::leverage;
    intent.phase = IntentPhase::submitting;
    reading = reconciliation::submission(intent, parsed(R"({"status":"ok"})"));
    ASSERT_TRUE(reading);
    EXPECT_EQ(intent.phase, IntentPhase::accepted);
    EXPECT_FALSE(reading->spent);
}

TEST(OrderReconciliation, BracketSubmissionRecordsEveryLeg) {
    const auto reply =
        parsed(R"({"status":"ok","response":{"data":{"statuses":[{"resting":{"oid":1}},{"error":"no"}]}}})");
    const auto outcome = trading::crypto_session::orderOutcome(reply, 2);
    OrderIntent intent;
    intent.leg_count = 2;
    intent.phase = IntentPhase::submitting;
    const auto reading = reconciliation::submission(intent, reply);
    ASSERT_TRUE(reading);
    EXPECT_EQ(static_cast<int>(intent.phase), static_cast<int>(outcome.phase));
    constexpr std::string_view names[] = {"unknown", "accepted", "rejected"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(static_cast<int>(intent.leg_states[i]), static_cast<int>(outcome.legs[i]));
        EXPECT_EQ(intent.leg_status[i].view(), names[static_cast<std::size_t>(outcome.legs[i])]);
    }
    EXPECT_TRUE(reading->moved);
}

TEST(OrderReconciliation, CancelStillOpenWaitsForTheRequestExpiry) {
    OrderIntent intent;
    intent.operation = IntentOperation::cancel;
    intent.phase = IntentPhase::unknown;
    ASSERT_TRUE(intent.cloid.set("0x01"));
    const auto open = parsed(R"({"status":"order","order":{"order":{"cloid":"0x01"},"status":"open"}})");
    intent.expires_ms = now + 1000;
    EXPECT_THAT(reconciliation::orderStatus(intent, open, now),
                FailsWith(Error::WaitForRequestExpiryBeforeReconciling));
    EXPECT_EQ(intent.phase, IntentPhase::unknown);
    intent.expires_ms = now - 1000;
    const auto reading = reconciliation::orderStatus(intent, open, now);
    ASSERT_TRUE(reading);
    EXPECT_EQ(intent.phase, IntentPhase::resolved);
    EXPECT_FALSE(reading->spent);
}

TEST(OrderReconciliation, LeverageReconciliation) {
    const auto data = test_support::fixtureText("hyperliquid/rest/active_asset_data.json");
    ASSERT_TRUE(data) << "a recorded reply is missing from the fixtures";
    const struct {
        const char* action;
        std::int64_t expiresOffset;
        IntentPhase phase;
    } cases[] = {
        {R"({"type":"updateLeverage","leverage":10,"isCross":true})", 1000, IntentPhase::resolved},
        {R"({"type":"updateLeverage","leverage":10,"isCross":false})", 1000, IntentPhase::unknown},
        {R"({"type":"updateLeverage","leverage":5,"isCross":true})", -1000, IntentPhase::rejected},
    };
    for (const auto& k : cases) {
        OrderIntent intent;
        intent.operation = IntentOperation::leverage;
        intent.phase = IntentPhase::unknown;
        intent.expires_ms = static_cast<std::uint64_t>(static_cast<std::int64_t>(now) + k.expiresOffset);
        ASSERT_TRUE(intent.action.set(k.action));
        const auto reading = reconciliation::leverageStatus(intent, parsed(*data), now);
        ASSERT_TRUE(reading) << k.action;
        EXPECT_EQ(intent.phase, k.phase) << k.action;
        const bool verified = k.phase == IntentPhase::resolved;
        EXPECT_EQ(reading->shown,
                  verified ? reconciliation::leverageVerified : reconciliation::leverageDiffers);
        EXPECT_EQ(reading->alarm, !verified) << k.action;
        EXPECT_TRUE(reading->moved) << k.action;
    }
}

constexpr const char* cloids[] = {"0x00000000000000000000000000000001", "0x00000000000000000000000000000002",
                                  "0x00000000000000000000000000000003"};

std::string legReply(std::string_view cloid, std::string_view coin, std::string_view status) {
    return std::string{R"({"status":"order","order":{"order":{"coin":")"} + std::string{coin} +
           R"(","cloid":")" + std::string{cloid} + R"("},"status":")" + std::string{status} + R"("}})";
}

OrderIntent bracket(std::uint8_t legs) {
    OrderIntent intent;
    std::string action = R"({"type":"order","orders":[)";
    for (std::uint8_t i = 0; i < legs; ++i)
        action += std::string{i ? "," : ""} + R"({"a":0,"c":")" + cloids[i] + "\"}";
    EXPECT_TRUE(intent.action.set(action + "]}"));
    EXPECT_TRUE(intent.market.set("BTC"));
    intent.leg_count = legs;
    intent.phase = IntentPhase::unknown;
    return intent;
}

TEST(OrderReconciliation, BracketRefusesAnswersThatDoNotIdentifyTheLeg) {
    const struct {
        std::uint8_t legs;
        std::uint8_t leg;
        std::string reply;
        Error error;
    } cases[] = {
        {2, 2, legReply(cloids[0], "BTC", "open"), Error::InvalidBracketOrder},
        {3, 0, legReply(cloids[0], "btc", "open"), Error::ReconciliationIdentityMismatch},
        {3, 0, legReply(cloids[1], "BTC", "open"), Error::ReconciliationIdentityMismatch},
        {3, 0, legReply(cloids[0], "BTC", std::string(64, 'x')), Error::InvalidVenueOrderStatus},
        {3, 0, legReply(cloids[0], "BTC", ""), Error::InvalidVenueOrderStatus},
    };
    for (const auto& k : cases) {
        OrderIntent intent = bracket(k.legs);
        const OrderIntent before = intent;
        EXPECT_THAT(reconciliation::bracketStatus(intent, k.leg, parsed(k.reply)), FailsWith(k.error))
            << k.reply;
        EXPECT_EQ(intent, before);
    }
    OrderIntent intent = bracket(3);
    ASSERT_TRUE(intent.action.set(R"({"orders":[{"c":"x"}]})"));
    EXPECT_THAT(reconciliation::bracketStatus(intent, 0, parsed(legReply("x", "BTC", "open"))),
                FailsWith(Error::InvalidBracketOrder));
}

TEST(OrderReconciliation, BracketLegUnknownToTheVenueStaysUnresolved) {
    OrderIntent intent = bracket(3);
    const OrderIntent before = intent;
    const auto reading = reconciliation::bracketStatus(intent, 1, parsed(R"({"status":"unknownOid"})"));
    ASSERT_TRUE(reading);
    EXPECT_EQ(intent, before);
    EXPECT_EQ(reading->shown,
              "A setup leg is not identified yet \xc2\xb7 keep the request unresolved and inspect positions");
    EXPECT_FALSE(reading->moved);
}

TEST(OrderReconciliation, ATransportRefusalSettlesEveryLegAsNotSent) {
    const std::string reason = "Request path is not allowed";
    const std::string line = "Not sent \xc2\xb7 " + reason;
    for (const std::uint8_t legs : {0, 3}) {
        OrderIntent intent = bracket(3);
        intent.leg_count = legs;
        intent.phase = IntentPhase::submitting;
        EXPECT_EQ(reconciliation::notSent(intent, reason), line);
        EXPECT_EQ(intent.phase, IntentPhase::rejected);
        const std::size_t settled = legs == 0 ? 1 : legs;
        for (std::size_t leg = 0; leg < trading::order_journal::legSlots; ++leg) {
            EXPECT_EQ(intent.leg_states[leg] == LegState::rejected, leg < settled) << leg;
            EXPECT_EQ(intent.leg_status[leg].view(), leg < settled ? line : "") << leg;
        }
    }
    OrderIntent intent;
    const std::string longReason(200, 'x');
    EXPECT_EQ(reconciliation::notSent(intent, longReason).size(),
              longReason.size() + line.size() - reason.size());
    EXPECT_EQ(intent.leg_status[0].size(), trading::order_journal::LegStatus::capacity);
}

TEST(OrderReconciliation, StatusQueriesAskByTheEntrysOwnIdentity) {
    const std::string owner = "0x" + std::string(40, 'b');
    const std::string cloid = "0x" + std::string(32, 'c');
    OrderIntent byCloid;
    ASSERT_TRUE(byCloid.cloid.set(cloid));
    byCloid.order_id = 7;
    OrderIntent byOrderId;
    byOrderId.order_id = 7;
    OrderIntent leverage;
    leverage.operation = IntentOperation::leverage;
    ASSERT_TRUE(leverage.market.set("BTC"));
    const struct {
        const OrderIntent& intent;
        reconciliation::Question question;
        std::string body;
    } cases[] = {
        {byCloid, reconciliation::Question::orderStatus,
         R"({"type":"orderStatus","user":")" + owner + R"(","oid":")" + cloid + "\"}"},
        {byOrderId, reconciliation::Question::orderStatus,
         R"({"type":"orderStatus","user":")" + owner + R"(","oid":7})"},
        {leverage, reconciliation::Question::leverageStatus,
         R"({"type":"activeAssetData","user":")" + owner + R"(","coin":"BTC"})"},
    };
    for (const auto& k : cases) {
        const auto query = reconciliation::hyperliquidStatusQuery(k.intent, owner);
        ASSERT_TRUE(query) << k.body;
        EXPECT_EQ(query->question, k.question);
        EXPECT_EQ(query->path, "/info");
        EXPECT_EQ(json::write(query->body), k.body);
    }
    EXPECT_THAT(reconciliation::hyperliquidStatusQuery(OrderIntent{}, owner),
                FailsWith(Error::NoOrderIdentityToReconcile));

    const auto leg = reconciliation::legStatusQuery(cloid, owner);
    EXPECT_EQ(leg.question, reconciliation::Question::orderStatus);
    EXPECT_EQ(json::write(leg.body),
              R"({"type":"orderStatus","user":")" + owner + R"(","oid":")" + cloid + "\"}");
}

TEST(OrderReconciliation, DeriveAsksForTheOrderOrTheRecentHistory) {
    OrderIntent intent;
    intent.subaccount = 42;
    intent.created_at = 100'000;
    auto query = reconciliation::deriveStatusQuery(intent);
    EXPECT_EQ(query.path, "/private/get_order_history");
    EXPECT_EQ(json::write(query.body),
              R"({"subaccount_id":42,"from_timestamp":40000,"page":1,"page_size":1000})");
    intent.created_at = 59'999;
    EXPECT_EQ(json::write(reconciliation::deriveStatusQuery(intent).body),
              R"({"subaccount_id":42,"from_timestamp":0,"page":1,"page_size":1000})");
    ASSERT_TRUE(intent.venue_order_id.set("abc"));
    query = reconciliation::deriveStatusQuery(intent);
    EXPECT_EQ(query.question, reconciliation::Question::orderStatus);
    EXPECT_EQ(query.path, "/private/get_order");
    EXPECT_EQ(json::write(query.body), R"({"subaccount_id":42,"order_id":"abc"})");
}

} // namespace
