#include "trading_fixture.hpp"

#include "app/crypto/proposal.hpp"

namespace {

namespace crypto = app::crypto::crypto;
using base::Error;
using trading::order_journal::IntentPhase;

class Proposal : public crypto_fixture::Trading {
protected:
    void SetUp() override {
        Trading::SetUp();
        ticket("0.2", "100");
    }

    trading::trade_proposal::Plan plan() {
        trading::trade_proposal::Plan p;
        (void)p.market.set("BTC");
        p.entry = c().ticket;
        (void)p.notionalCap.set("100");
        p.leverage = 5;
        return p;
    }

    // The venue's answer to the tick's leverage read.
    void leverageRead(int value, const char* type) {
        crypto::proposalTick(c(), clock().media);
        answer(lastToken(), 200,
               R"({"user":")" + owner + R"(","coin":"BTC","leverage":{"type":")" + std::string{type} +
                   R"(","value":)" + std::to_string(value) + "}}");
    }
};

TEST_F(Proposal, StagingRefusals) {
    trading::trade_proposal::Plan other = plan();
    (void)other.market.set("ETH");
    EXPECT_EQ(crypto::stageProposal(c(), other).error(), Error::WrongProposalScope);
    other = plan();
    other.network = trading::crypto_protocol::Network::live;
    EXPECT_EQ(crypto::stageProposal(c(), other).error(), Error::WrongProposalScope);
    ASSERT_TRUE(crypto::review(c()));
    EXPECT_EQ(crypto::stageProposal(c(), plan()).error(), Error::DismissExistingReviewFirst);
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);
    intent().phase = IntentPhase::unknown;
    EXPECT_EQ(crypto::stageProposal(c(), plan()).error(), Error::ReconcilePendingOrderBeforeRetry);
    EXPECT_FALSE(c().proposal);
}

TEST_F(Proposal, ActiveOnlyWhileTheTicketMatches) {
    auto staged = plan();
    c().ticket = {};
    ASSERT_TRUE(crypto::stageProposal(c(), staged));
    EXPECT_EQ(c().ticket, staged.entry);
    EXPECT_EQ(c().proposal->owner.view(), owner);
    EXPECT_EQ(c().proposal->createdMs, clock().wall_ms);
    EXPECT_EQ(c().status,
              "Prepared trade \xc2\xb7 unsigned \xc2\xb7 user reviews leverage and order before submitting");
    ASSERT_NE(crypto::activeProposal(c()), nullptr);
    (void)c().ticket.size.set("0.3");
    EXPECT_EQ(crypto::activeProposal(c()), nullptr);
    (void)c().ticket.size.set("0.2");
    EXPECT_NE(crypto::activeProposal(c()), nullptr);
}

TEST_F(Proposal, LeverageMustBeConfirmedWithinFiveSeconds) {
    ASSERT_TRUE(crypto::stageProposal(c(), plan()));
    EXPECT_EQ(crypto::review(c()).error(), Error::VerifyPreparedLeverageFirst);
    leverageRead(5, "isolated");
    EXPECT_TRUE(crypto::proposalLeverageMatches(c()));
    clock().media += crypto::proposalLeverageSeconds;
    EXPECT_TRUE(crypto::proposalLeverageMatches(c()));
    clock().media += 0.001;
    EXPECT_FALSE(crypto::proposalLeverageMatches(c()));
    leverageRead(5, "cross");
    EXPECT_FALSE(crypto::proposalLeverageMatches(c()));
    clock().media += crypto::proposalRereadSeconds;
    leverageRead(5, "isolated");
    c().portfolio.last_refresh = clock().media;
    book("100", "101");
    ASSERT_TRUE(crypto::review(c()));
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);
}

TEST_F(Proposal, TickReadsLeverageAtMostEveryThreeSeconds) {
    crypto::proposalTick(c(), clock().media);
    EXPECT_EQ(requests(), 0u);
    ASSERT_TRUE(crypto::stageProposal(c(), plan()));
    crypto::proposalTick(c(), clock().media);
    EXPECT_EQ(lastRequest().text2, R"({"type":"activeAssetData","user":")" + owner + R"(","coin":"BTC"})");
    crypto::proposalTick(c(), clock().media + 2.9);
    crypto::proposalTick(c(), clock().media + 3.0);
    EXPECT_EQ(requests(), 1u);
    answer(lastToken(), 200, R"({"leverage":{"type":"cross","value":0}})");
    EXPECT_FALSE(c().proposal_leverage.valid);
    crypto::proposalTick(c(), clock().media + 6.0);
    EXPECT_EQ(requests(), 2u);
    c().offline = true;
    crypto::proposalTick(c(), clock().media + 9.0);
    EXPECT_EQ(requests(), 2u);
}

// The leverage read counts only for the owner and market staged, only while a plan is staged, and
// a reply that does not hold leaves no earlier reading standing.
TEST_F(Proposal, LeverageReplyMustBeOfTheStagedScope) {
    const std::string shouted = "0x" + std::string(40, 'B');
    const auto reply = [&](const std::string& user, const std::string& coin) {
        return R"({"user":")" + user + R"(","coin":")" + coin +
               R"(","leverage":{"type":"isolated","value":5}})";
    };
    EXPECT_TRUE(crypto::receiveProposalLeverage(c(), *json::parse(reply("0x" + std::string(40, '9'), "ETH"))))
        << "nothing staged: ignored";
    ASSERT_TRUE(crypto::stageProposal(c(), plan()));
    ASSERT_TRUE(crypto::receiveProposalLeverage(c(), *json::parse(reply(shouted, "BTC"))));
    EXPECT_TRUE(crypto::proposalLeverageMatches(c()));
    for (const auto& [user, coin] : {std::pair{"0x" + std::string(40, '9'), std::string{"BTC"}},
                                     std::pair{std::string{owner}, std::string{"ETH"}}}) {
        EXPECT_EQ(crypto::receiveProposalLeverage(c(), *json::parse(reply(user, coin))).error(),
                  Error::WrongProposalScope);
        EXPECT_FALSE(crypto::proposalLeverageMatches(c())) << coin;
    }
}

TEST_F(Proposal, AcceptedOrderClearsThePlan) {
    ASSERT_TRUE(crypto::stageProposal(c(), plan()));
    ASSERT_TRUE(crypto::dismissProposal(c()));
    EXPECT_FALSE(c().proposal);
    ASSERT_TRUE(crypto::stageProposal(c(), plan()));
    leverageRead(5, "isolated");
    ASSERT_TRUE(crypto::review(c()));
    ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
    intent().phase = IntentPhase::submitting;
    answer(lastToken(), 200,
           R"({"status":"ok","response":{"type":"order","data":{"statuses":[{"resting":{"oid":1}}]}}})");
    EXPECT_EQ(intent().phase, IntentPhase::accepted);
    EXPECT_FALSE(c().proposal);
}

} // namespace
