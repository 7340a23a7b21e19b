#include "controller_fixture.hpp"

#include "app/crypto/journal.hpp"
#include "trading/order_journal.hpp"
#include "trading/order_reconciliation.hpp"

#include "support/fixtures.hpp"

#include <fstream>
#include <sstream>

namespace {

namespace crypto = app::crypto::crypto;
namespace journal = app::crypto::journal;
namespace reconciliation = trading::order_reconciliation;
using base::Error;
using trading::order_journal::IntentOperation;
using trading::order_journal::IntentPhase;

std::optional<std::string> sample(std::string_view name) {
    return test_support::fixtureText("hyperliquid/rest/" + std::string{name});
}

class Journal : public crypto_fixture::Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        start(true);
        c().offline = false;
        // The account is refreshed only for an owner.
        ASSERT_TRUE(crypto::acceptOwner(c(), "0x" + std::string(40, 'a')));
    }

    trading::order_journal::OrderIntent& intent() { return crypto::currentScope(c()).intent; }

    // Sends the intent's request as the ticket would and answers it.
    void submit(IntentOperation operation, const std::string& reply) {
        intent() = {};
        ASSERT_TRUE(intent().id.set("intent-1"));
        intent().operation = operation;
        intent().phase = IntentPhase::submitting;
        answer(sendKind(crypto::RequestKind::submission, true), 200, reply);
    }

    IntentPhase saved() {
        return trading::order_journal::read(*recording_kesto::cryptoState())->scopes[0].intent.phase;
    }
};

TEST_F(Journal, SubmissionResultsFromTheVenue) {
    const struct {
        const char* file;
        IntentOperation operation;
        IntentPhase phase;
        std::string_view shown;
        bool error;
        // The staged proposal was placed, so it is gone.
        bool spent;
    } cases[] = {
        {"exchange_order_resting.json", IntentOperation::order, IntentPhase::accepted,
         reconciliation::accepted, false, true},
        {"exchange_order_below_minimum.json", IntentOperation::order, IntentPhase::rejected,
         "Order must have minimum value of $10. asset=173", true, false},
        {"exchange_unknown_wallet.json", IntentOperation::order, IntentPhase::rejected,
         "User or API Wallet 0xefc07321d3d6a8fa4961306c7bf555f0723f28c1 does not exist.", true, false},
        {"exchange_cancel_success.json", IntentOperation::cancel, IntentPhase::accepted,
         reconciliation::accepted, false, false},
        {"exchange_cancel_twice.json", IntentOperation::cancel, IntentPhase::rejected,
         "Order was never placed, already canceled, or filled. asset=173", true, false},
    };
    for (const auto& k : cases) {
        const auto reply = sample(k.file);
        ASSERT_TRUE(reply) << "the recorded reply " << k.file << " is missing from the fixtures";
        c().proposal.emplace();
        submit(k.operation, *reply);
        EXPECT_EQ(intent().phase, k.phase) << k.file;
        EXPECT_EQ(saved(), k.phase) << k.file;
        EXPECT_EQ(c().status, k.shown) << k.file;
        EXPECT_EQ(notice.isError, k.error) << k.file;
        EXPECT_EQ(!c().proposal, k.spent) << k.file;
    }
    EXPECT_EQ(accountRefreshes(), 5u);
}

TEST_F(Journal, SubmissionReplyIsIgnoredUnlessSubmitting) {
    intent().phase = IntentPhase::accepted;
    ASSERT_TRUE(journal::receiveSubmission(c(), *json::parse(R"({"status":"err","response":"no"})")));
    EXPECT_EQ(intent().phase, IntentPhase::accepted);
    EXPECT_EQ(accountRefreshes(), 0u);
}

TEST_F(Journal, OrderReconciliation) {
    const auto filled = sample("order_status_filled.json");
    if (!filled) FAIL() << "a recorded reply is missing from the fixtures";
    intent() = {};
    intent().phase = IntentPhase::unknown;
    intent().order_id = 1;
    EXPECT_EQ(journal::receiveOrderStatus(c(), *json::parse(*filled)).error(),
              Error::ReconciliationIdentityMismatch);
    intent().order_id = 37907159219;
    ASSERT_TRUE(journal::receiveOrderStatus(c(), *json::parse(*filled)));
    EXPECT_EQ(intent().phase, IntentPhase::resolved);
    EXPECT_EQ(saved(), IntentPhase::resolved);
    EXPECT_EQ(c().status, "Order reconciled with the venue \xc2\xb7 inspect open orders and fills");

    intent().phase = IntentPhase::unknown;
    ASSERT_TRUE(journal::receiveOrderStatus(c(), *json::parse(R"({"status":"unknownOid"})")));
    EXPECT_EQ(intent().phase, IntentPhase::unknown);
    EXPECT_EQ(c().status, "Order not found yet \xc2\xb7 submission remains uncertain");
}

} // namespace
