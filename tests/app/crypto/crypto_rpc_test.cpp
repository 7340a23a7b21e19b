#include "trading_fixture.hpp"

#include "app/agent/crypto_operations.hpp"
#include "app/shell/app.hpp"

namespace {

namespace crypto = app::crypto::crypto;
namespace crypto_rpc = app::crypto::crypto_rpc;
using base::Error;
using trading::order_journal::IntentPhase;

class AgentCrypto : public crypto_fixture::Trading {
protected:
    base::Result<void> run(const std::string& members) {
        const auto request = json::parse(R"({"method":"crypto",)" + members + "}");
        EXPECT_TRUE(request) << members;
        return crypto_rpc::rpc(application, *request);
    }

    static std::string scoped(const std::string& operation, const std::string& rest = "") {
        return R"("operation":")" + operation +
               R"(","expected_venue":"hyperliquid","expected_network":"testnet")" +
               (rest.empty() ? "" : "," + rest);
    }
};

TEST_F(AgentCrypto, ChecksTheRequestBeforeAnythingChanges) {
    const struct {
        std::string request;
        Error error;
    } cases[] = {
        {R"("operation":"state","expected_venue":"hyperliquid")", Error::UnexpectedCryptoArgument},
        {R"("operation":"review","expected_network":"testnet","size":"1")",
         Error::ExpectedVenueRequiredOrChanged},
        {R"("operation":"review","expected_venue":"derive","expected_network":"testnet")",
         Error::ExpectedVenueRequiredOrChanged},
        {R"("operation":"review","expected_venue":"hyperliquid","expected_network":"live","size":"1")",
         Error::ExpectedNetworkRequiredOrChanged},
        {scoped("review", R"("reduce_only":true)"), Error::InvalidBoolean},
        {scoped("review", R"("reduce_only":"TRUE")"), Error::InvalidBoolean},
        {scoped("review", R"("slippage_bps":-5)"), Error::InvalidInteger},
        {scoped("review", R"("leverage":"2")"), Error::UnexpectedCryptoArgument},
        {scoped("leverage", R"("leverage":"abc")"), Error::InvalidInteger},
        {scoped("leverage", R"("leverage":300)"), Error::InvalidLeverage},
        {scoped("cancel", R"("order_id":"abc")"), Error::InvalidOrderId},
        {scoped("teleport"), Error::UnknownCryptoOperation},
        {R"("expected_venue":"hyperliquid","expected_network":"testnet")", Error::UnknownCryptoOperation},
    };
    for (const auto& k : cases) {
        const auto before = c().ticket;
        EXPECT_EQ(run(k.request).error(), k.error) << k.request;
        EXPECT_EQ(c().ticket, before) << k.request;
    }
    EXPECT_TRUE(run(R"("operation":"markets","limit":800)"));
}

TEST_F(AgentCrypto, SetsTheDeriveSubaccountOnly) {
    EXPECT_EQ(run(scoped("subaccount", R"("subaccount_id":"7")")).error(), Error::SubaccountIsDeriveOnly);
    c().venue = trading::order_journal::Venue::derive;
    const std::string derive =
        R"("operation":"subaccount","expected_venue":"derive","expected_network":"testnet")";
    EXPECT_EQ(run(derive + R"(,"subaccount_id":"x7")").error(), Error::InvalidSubaccount);
    const std::uint64_t generation = c().generation;
    ASSERT_TRUE(run(derive + R"(,"subaccount_id":"7")"));
    EXPECT_EQ(crypto::currentScope(c()).subaccount.view(), "7");
    EXPECT_GT(c().generation, generation);
}

TEST_F(AgentCrypto, RefreshAsksForTheOwnersAccountAndNothingOnceStopped) {
    ASSERT_TRUE(run(scoped("refresh")));
    EXPECT_EQ(accountRefreshes(), 1u);
    crypto::deinit(c());
    recording_kesto::reset();
    EXPECT_TRUE(run(scoped("refresh")));
    EXPECT_EQ(count(recording_kesto::Kind::cryptoRequest), 0u);
}

TEST_F(AgentCrypto, ReviewWritesTheTicketInOrderAndStopsAtTheFirstBadField) {
    EXPECT_EQ(run(scoped("review", R"("side":"sell","tif":"day")")).error(), Error::InvalidTimeInForce);
    EXPECT_EQ(c().ticket.side, trading::crypto_model::OrderSide::sell);
    EXPECT_EQ(run(scoped("review", R"("side":"buy","slippage_bps":0)")).error(), Error::InvalidSlippage);
    ASSERT_TRUE(run(scoped("review", R"("slippage_bps":"25","size":"0.02")")));
    EXPECT_EQ(c().ticket.slippageBps, 25);
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);
}

TEST_F(AgentCrypto, FailedReviewLeavesNoEarlierReviewStanding) {
    ASSERT_TRUE(run(scoped("review")));
    const std::string earlier = reviewId();
    EXPECT_FALSE(run(scoped("review", R"("size":"0.02","price":"-1")")));
    EXPECT_EQ(intent().phase, IntentPhase::empty);
    EXPECT_EQ(run(scoped("submit", R"("review_id":")" + earlier + "\"")).error(), Error::OrderNotReviewed);
    EXPECT_EQ(requests(), 0u);
}

TEST_F(AgentCrypto, SubmitsOnTheTestNetworkAsAnAutomatedRequest) {
    ASSERT_TRUE(run(scoped("review")));
    ASSERT_TRUE(run(scoped("submit", R"("review_id":")" + reviewId() + "\"")));
    EXPECT_EQ(intent().phase, IntentPhase::submitting);
    EXPECT_EQ(requests(), 1u);
    ASSERT_TRUE(run(scoped("reconcile")));
    EXPECT_EQ(requests(), 2u);
}

TEST_F(AgentCrypto, SnapshotPagesMarketsAndShowsTheReview) {
    c().market_data.markets.resize(120, c().market_data.markets.front());
    ASSERT_TRUE(crypto::review(c()));
    const struct {
        std::uint64_t offset, limit;
        std::size_t count;
        json::Value next;
    } cases[] = {
        {100, 100, 20, json::Value{}},
        {0, 100, 100, json::Value{100}},
        {0, 0, 0, json::Value{0}},
        {500, 10, 0, json::Value{}},
    };
    for (const auto& k : cases) {
        const auto snapshot = crypto_rpc::snapshot(application, c(), k.offset, k.limit, "live");
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->find("markets")->asArray()->size(), k.count) << k.offset;
        EXPECT_EQ(*snapshot->find("markets_total"), json::Value{120}) << k.offset;
        EXPECT_EQ(*snapshot->find("next_offset"), k.next) << k.offset;
    }
    const auto snapshot = *crypto_rpc::snapshot(application, c(), 0, 0, "live");
    const json::Value& review = *snapshot.find("review");
    EXPECT_EQ(*review.find("id")->asString(), reviewId());
    EXPECT_EQ(*review.find("phase")->asString(), "reviewed");
    EXPECT_EQ(*review.find("action"), *json::parse(intent().action.view()));
    EXPECT_TRUE(snapshot.find("proposal")->isNull());
    EXPECT_EQ(*snapshot.find("execution_preview")->find("status")->asString(), "disconnected");
    EXPECT_TRUE(snapshot.find("account")->isNull());
}

TEST_F(AgentCrypto, SnapshotMarksEachPositionAndShowsTheSharedCollateral) {
    const auto keys = [](const json::Value& object) {
        std::vector<std::string> out;
        for (const auto& member : object.asObject()->members()) out.push_back(member.key);
        return out;
    };
    json::Value before = *crypto_rpc::snapshot(application, c(), 0, 1, "live");
    EXPECT_TRUE(before.find("position_marks")->asArray()->empty());
    for (const std::string_view key : {"account_mode", "collateral_balance", "spot_account"})
        EXPECT_TRUE(before.find(key)->isNull()) << key;
    const json::Value& row = (*before.find("markets")->asArray())[0];
    EXPECT_EQ(keys(row),
              (std::vector<std::string>{"name", "asset_id", "size_decimals", "max_leverage", "option",
                                        "active", "iv", "delta", "gamma", "theta", "vega", "mark",
                                        "change_percent", "funding", "volume", "tick", "step", "live_data"}));
    const json::Value& live = *row.find("live_data");
    EXPECT_EQ(keys(live).size(), 17u);
    EXPECT_EQ(*live.find("source")->asString(), "snapshot");
    EXPECT_EQ(*live.find("network")->asString(), "live");
    EXPECT_TRUE(live.find("bid")->isNull());

    c().portfolio.account = *json::parse(
        R"({"assetPositions":[{"position":{"coin":"BTC","szi":"0.01","entryPx":"100"}},{"position":{"coin":"ETH"}}]})");
    c().portfolio.account_mode = 3;
    c().portfolio.collateral_token = 0;
    c().portfolio.spot =
        *json::parse(R"({"balances":[{"coin":"USDC","token":0,"total":"12.5","hold":"2"}]})");
    json::Value after = *crypto_rpc::snapshot(application, c(), 0, 0, "live");
    const json::Array& marks = *after.find("position_marks")->asArray();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(keys(marks[0]),
              (std::vector<std::string>{"contract", "network", "fresh", "mark_clock", "mark", "age_ms",
                                        "estimated_pnl_usd", "liquidation_distance_percent",
                                        "excludes_fees_and_funding"}));
    EXPECT_EQ(*marks[1].find("contract")->asString(), "ETH");
    EXPECT_EQ(*marks[0].find("mark_clock")->asString(), "receipt");
    EXPECT_TRUE(marks[0].find("mark")->isNull()) << "no streamed mark";
    EXPECT_EQ(*after.find("account_mode")->asString(), "unifiedAccount");
    EXPECT_EQ(*after.find("collateral_token"), json::Value{0});
    EXPECT_EQ(json::memberText(*after.find("collateral_balance"), "total"), "12.5");
    c().portfolio.account_mode = 1;
    const json::Value standard = *crypto_rpc::snapshot(application, c(), 0, 0, "live");
    EXPECT_TRUE(standard.find("collateral_token")->isNull()) << "no shared collateral in default mode";
    EXPECT_TRUE(standard.find("collateral_balance")->isNull());
    c().portfolio.account_mode = 3;

    c().venue = trading::order_journal::Venue::derive;
    c().portfolio.account = *json::parse(R"({"positions":[{"instrument_name":"ETH-PERP"}]})");
    json::Value derive = *crypto_rpc::snapshot(application, c(), 0, 0, "live");
    const json::Array& deriveMarks = *derive.find("position_marks")->asArray();
    ASSERT_EQ(deriveMarks.size(), 1u);
    EXPECT_EQ(*deriveMarks[0].find("contract")->asString(), "ETH-PERP");
    EXPECT_EQ(*deriveMarks[0].find("mark_clock")->asString(), "venue");
    EXPECT_TRUE(derive.find("collateral_balance")->isNull()) << "Derive keeps its own collateral";
}

} // namespace

namespace {

class PrepareTrade : public AgentCrypto {
protected:
    base::Result<trading::trade_proposal::Plan> prepare(const std::string& extra,
                                                        const std::string& entry = limitEntry) {
        const auto request =
            json::parse(R"({"method":"prepare_trade","expected_network":"testnet",)"
                        R"("expected_venue":"hyperliquid","market":"BTC","side":"buy",)"
                        R"("amount":"100","amount_kind":"margin","leverage":5,"margin_mode":"isolated",)"
                        R"("rationale":"Breakout","evidence":"Volume")" +
                        entry + extra + "}");
        EXPECT_TRUE(request) << extra;
        return crypto_rpc::preparePlan(c(), *request);
    }

    static inline const std::string limitEntry = R"(,"kind":"limit","price":"100")";
    static inline const std::string marketEntry = R"(,"kind":"market")";
};

TEST_F(PrepareTrade, RefusesWhatTheAgentMayNotPrepare) {
    const struct {
        std::string extra, entry;
        Error error;
    } cases[] = {
        {R"(,"tif":"gtc")", marketEntry, Error::MarketEntryRequiresIoc},
        {R"(,"slippage_bps":1001)", marketEntry, Error::InvalidSlippage},
        {"", R"(,"kind":"limit")", Error::InvalidPriceArguments},
        {"", R"(,"kind":"stop_loss")", Error::PreparedEntryMustBeMarketOrLimit},
        {R"(,"slippage_bps":10)", limitEntry, Error::SlippageIsForMarketEntries},
        {R"(,"stop_loss":"90")", limitEntry, Error::ExitSlippageRequiredOnlyWithExits},
        {R"(,"exit_slippage_bps":10)", limitEntry, Error::ExitSlippageRequiredOnlyWithExits},
        {R"(,"pane_id":1)", limitEntry, Error::UnexpectedArgument},
    };
    for (const auto& k : cases) EXPECT_EQ(prepare(k.extra, k.entry).error(), k.error) << k.extra << k.entry;

    const auto explanation =
        json::parse(R"({"method":"prepare_trade","expected_network":"testnet",)"
                    R"("expected_venue":"hyperliquid","market":"BTC","side":"buy","kind":"limit",)"
                    R"("price":"100","amount":"100","amount_kind":"margin","leverage":5,)"
                    R"("margin_mode":"isolated","rationale":"a\nb","evidence":"Volume"})");
    EXPECT_EQ(crypto_rpc::preparePlan(c(), *explanation).error(), Error::InvalidExplanationText);
    useDerive();
    EXPECT_EQ(prepare("").error(), Error::WrongProposalScope);
}

TEST_F(PrepareTrade, StagesAnUnsignedPlan) {
    auto plan = prepare(R"(,"stop_loss":"90","exit_slippage_bps":50)");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->leverage, 5);
    EXPECT_TRUE(plan->stopLoss);
    EXPECT_EQ(plan->entry.tif, trading::crypto_model::TimeInForce::gtc);
    ASSERT_TRUE(crypto::stageProposal(c(), *plan));
    EXPECT_NE(crypto::activeProposal(c()), nullptr);
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(count(recording_kesto::Kind::cryptoSign), 0u);
    const auto market = prepare("", R"(,"kind":"market","tif":"ioc")");
    ASSERT_TRUE(market);
    EXPECT_EQ(market->entry.slippageBps, 50);
}

} // namespace
