#include "trading/crypto_session.hpp"

#include "support.hpp"

namespace trading::crypto_session {
namespace {

using test::parsed;

using L = LegState;

TEST(OrderOutcome, ClassifiesGroupedReplies) {
    const struct {
        std::string_view reply;
        std::size_t legs;
        Phase phase;
        std::array<LegState, 3> states;
    } cases[] = {
        {R"({"status":"err","response":"User or API Wallet does not exist."})",
         3,
         Phase::rejected,
         {L::rejected, L::rejected, L::rejected}},
        {R"({"status":"ok","response":{"type":"order","data":{"statuses":[{"resting":{"oid":41547028680}},"waitingForTrigger","waitingForTrigger"]}}})",
         3,
         Phase::accepted,
         {L::accepted, L::accepted, L::accepted}},
        {R"({"status":"ok","response":{"data":{"statuses":[{"filled":{"oid":"77","totalSz":"1"}},{"error":"Order must have minimum value of $10."}]}}})",
         2,
         Phase::unknown,
         {L::accepted, L::rejected, L::unknown}},
        {R"({"status":"ok","response":{"data":{"statuses":[{"error":"a"},{"error":"b"}]}}})",
         2,
         Phase::rejected,
         {L::rejected, L::rejected, L::unknown}},
        {R"({"status":"ok","response":{"data":{"statuses":["waitingForFill","waitingForFill"]}}})",
         3,
         Phase::unknown,
         {}},
        {R"({"status":"ok","response":{"data":{"statuses":[{"resting":{"oid":0}},"waitingForFill"]}}})",
         2,
         Phase::unknown,
         {L::unknown, L::accepted, L::unknown}},
        {R"({"status":"ok","response":{"data":{"statuses":[{"resting":5,"filled":{"oid":9}},{"resting":{"oid":-3}}]}}})",
         2,
         Phase::unknown,
         {L::accepted, L::unknown, L::unknown}},
        {R"({"status":"ok","response":{"data":{"statuses":[{"resting":{"oid":"12x"}},"success"]}}})",
         2,
         Phase::unknown,
         {}},
        {R"({"status":"err"})", 1, Phase::unknown, {}},
        {R"({"status":"ok","response":{"data":{"statuses":["waitingForFill"]}}})", 1, Phase::unknown, {}},
        {R"({"response":{"data":{"statuses":["waitingForFill","waitingForFill"]}}})", 2, Phase::unknown, {}},
        {R"({"status":"OK","response":{"data":{"statuses":["waitingForFill","waitingForFill"]}}})",
         2,
         Phase::unknown,
         {}},
        {R"({"status":"ok","response":{"data":[]}})", 2, Phase::unknown, {}},
        {R"([1,2])", 2, Phase::unknown, {}},
    };
    for (const auto& c : cases) {
        const OrderOutcome outcome = orderOutcome(parsed(c.reply), c.legs);
        EXPECT_EQ(outcome.phase, c.phase) << c.reply;
        EXPECT_EQ(outcome.legs, c.states) << c.reply;
    }
}

TEST(OrderOutcome, ReadsRecordedReplies) {
    QIV_FIXTURE_OR_FAIL(resting, "hyperliquid/rest/exchange_order_resting.json");
    QIV_FIXTURE_OR_FAIL(unknownWallet, "hyperliquid/rest/exchange_unknown_wallet.json");
    EXPECT_EQ(orderOutcome(*unknownWallet, 2).phase, Phase::rejected);
    // One status for a two-leg request cannot be matched to its legs.
    EXPECT_EQ(orderOutcome(*resting, 2), OrderOutcome{});
}

} // namespace
} // namespace trading::crypto_session
