#include "trading/trade_proposal.hpp"

#include "support.hpp"

namespace trading::trade_proposal {
namespace {

using crypto_model::OrderKind;
using test::FailsWith;
using test::parsed;

constexpr std::string_view entryId = "0x0123456789abcdef0123456789abcdef";

Market ethPerpetual() {
    Market market;
    (void)market.name.set("ETH");
    market.assetIndex = 1;
    market.sizeDecimals = 4;
    market.maxLeverage = 25;
    market.active = true;
    return market;
}

OrderDraft limitTemplate(OrderSide side = OrderSide::buy) {
    OrderDraft entry;
    entry.kind = OrderKind::limit;
    entry.side = side;
    entry.tif = crypto_model::TimeInForce::gtc;
    (void)entry.price.set("2500");
    entry.slippageBps = 50;
    return entry;
}

Result<Plan> buildAt(std::string_view amount, AmountKind kind, std::uint8_t leverage, std::string_view price = "2500",
                     Network network = Network::testnet, OrderSide side = OrderSide::buy) {
    return build(ethPerpetual(), limitTemplate(side), amount, kind, leverage, MarginMode::cross, price, network);
}

TEST(TradeProposal, SizesAtTheStepAndEstimates) {
    const auto margin = buildAt("100", AmountKind::margin, 5);
    ASSERT_TRUE(margin);
    EXPECT_EQ(margin->notionalCap, "500");
    EXPECT_EQ(margin->entry.size, "0.2");
    EXPECT_EQ(margin->estimatedNotional, "500");
    EXPECT_EQ(margin->estimatedInitialMargin, "100");
    EXPECT_EQ(margin->market, "ETH");
    EXPECT_EQ(margin->priceBound, "2500");
    EXPECT_EQ(margin->entry.kind, OrderKind::limit) << "the template's fields are kept";

    const auto notional = buildAt("100", AmountKind::notional, 5);
    ASSERT_TRUE(notional);
    EXPECT_EQ(notional->notionalCap, "100");
    EXPECT_EQ(notional->entry.size, "0.04");
    EXPECT_EQ(notional->estimatedInitialMargin, "20");

    const auto truncated = buildAt("100", AmountKind::notional, 3, "2999.9");
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->entry.size, "0.0333");
    EXPECT_EQ(truncated->estimatedNotional, "99.89667");
    EXPECT_EQ(truncated->estimatedInitialMargin, "33.29889");
}

TEST(TradeProposal, RefusesWhatCannotBeProposed) {
    const struct {
        std::string_view amount;
        AmountKind kind;
        std::uint8_t leverage;
        std::string_view price;
        Network network;
        Error error;
    } cases[] = {
        {"5", AmountKind::notional, 1, "2500", Network::testnet, Error::BelowVenueMinimumNotional},
        {"0.1", AmountKind::notional, 1, "2500", Network::testnet, Error::AmountBelowMarketSizeStep},
        {"1001", AmountKind::notional, 1, "2500", Network::live, Error::OrderValueLimit},
        {"10001", AmountKind::notional, 1, "2500", Network::testnet, Error::OrderValueLimit},
        {"100", AmountKind::margin, 26, "2500", Network::testnet, Error::InvalidLeverage},
        {"100", AmountKind::margin, 0, "2500", Network::testnet, Error::InvalidLeverage},
        {"0", AmountKind::margin, 2, "2500", Network::testnet, Error::AmountMustBePositive},
        {"100", AmountKind::margin, 2, "0.0", Network::testnet, Error::AmountMustBePositive},
        {"1.0000000000001", AmountKind::margin, 2, "2500", Network::testnet, Error::InvalidPrecision},
        {"100", AmountKind::margin, 2, "2500.0000000000001", Network::testnet, Error::InvalidPrecision},
        {"1e2", AmountKind::margin, 2, "2500", Network::testnet, Error::InvalidDecimal},
    };
    for (const auto& c : cases)
        EXPECT_THAT(buildAt(c.amount, c.kind, c.leverage, c.price, c.network), FailsWith(c.error)) << c.amount << " @ " << c.price;

    EXPECT_TRUE(buildAt("10000", AmountKind::notional, 1)) << "testnet allows up to 10000";
    EXPECT_TRUE(buildAt("40", AmountKind::margin, 25)) << "the market's maximum leverage";

    Market spot = ethPerpetual();
    spot.spot = true;
    Market option = ethPerpetual();
    option.option = true;
    Market delisted = ethPerpetual();
    delisted.active = false;
    for (const Market& market : {spot, option, delisted})
        EXPECT_THAT(build(market, limitTemplate(), "100", AmountKind::margin, 2, MarginMode::cross, "2500", Network::testnet),
                    FailsWith(Error::PerpetualMarketRequired));
}

TEST(TradeProposal, ValuesAnUnderpricedSellAtTheBestBid) {
    // 900 of notional at a limit of 1 is 900 units, worth 2,250,000 at a 2500 bid.
    const auto atLimit = build(ethPerpetual(), limitTemplate(OrderSide::sell), "900", AmountKind::notional, 1,
                               MarginMode::cross, "1", Network::live);
    ASSERT_TRUE(atLimit);
    EXPECT_THAT(build(ethPerpetual(), limitTemplate(OrderSide::sell), "900", AmountKind::notional, 1, MarginMode::cross, "1",
                      Network::live, std::string_view{"2500"}),
                FailsWith(Error::OrderValueLimit));
    EXPECT_TRUE(atLimit->checkBudget("1", "900"));
    EXPECT_THAT(atLimit->checkBudget("1", "900", std::string_view{"2500"}), FailsWith(Error::PreparedBudgetExceededReprepare));
}

TEST(TradeProposal, ChecksBudgetAndMinimum) {
    const Plan plan = *buildAt("100", AmountKind::margin, 5);
    EXPECT_TRUE(plan.checkBudget("2500", "0.2"));
    EXPECT_THAT(plan.checkBudget("2500.5", "0.2"), FailsWith(Error::PreparedBudgetExceededReprepare));
    EXPECT_THAT(plan.checkBudget("x", "0.2"), FailsWith(Error::PreparedBudgetExceededReprepare));
    EXPECT_TRUE(checkMinimum("2500", "0.004"));
    EXPECT_THAT(checkMinimum("2500", "0.0039"), FailsWith(Error::BelowVenueMinimumNotional));
    EXPECT_THAT(checkMinimum("2500", "0.0000000000001"), FailsWith(Error::InvalidPrecision));
}

TEST(TradeProposal, PlacesExitsOnTheirSides) {
    Plan plan = *buildAt("100", AmountKind::margin, 5);
    const Plan before = plan;
    EXPECT_THAT(plan.setExits(4, std::nullopt, std::nullopt, 50), FailsWith(Error::InvalidExitSlippage));
    EXPECT_THAT(plan.setExits(4, std::string_view{"2500"}, std::nullopt, 50), FailsWith(Error::StopLossOnWrongSide));
    EXPECT_THAT(plan.setExits(4, std::nullopt, std::string_view{"2400"}, 50), FailsWith(Error::TakeProfitOnWrongSide));
    EXPECT_THAT(plan.setExits(4, std::string_view{"2400"}, std::nullopt, 0), FailsWith(Error::InvalidSlippage));
    EXPECT_THAT(plan.setExits(4, std::string_view{"0"}, std::nullopt, 50), FailsWith(Error::AmountMustBePositive));
    EXPECT_EQ(plan, before) << "failures leave the Plan";

    ASSERT_TRUE(plan.setExits(4, std::string_view{"2499.90"}, std::string_view{"2600"}, 50));
    EXPECT_EQ(plan.stopLoss->trigger, "2499.9");
    EXPECT_EQ(plan.takeProfit->price, "2587") << "selling rounds up";
    EXPECT_EQ(plan.exitSlippageBps, 50);
}

TEST(TradeProposal, WritesTheGroupedAction) {
    Plan plan = *buildAt("100", AmountKind::margin, 5);
    const auto entryOnly = plan.orderAction(ethPerpetual(), Book{}, entryId, 0);
    ASSERT_TRUE(entryOnly);
    EXPECT_NE(entryOnly->find(R"("grouping":"na")"), std::string::npos);

    ASSERT_TRUE(plan.setExits(4, std::string_view{"2400"}, std::nullopt, 50));
    const json::Value stopOnly = parsed(*plan.orderAction(ethPerpetual(), Book{}, entryId, 0));
    const json::Array& orders = *stopOnly.find("orders")->asArray();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(*orders[1].find("r")->asBool(), true);
    EXPECT_EQ(*orders[1].find("b")->asBool(), false);
    const crypto_protocol::Digest digest = crypto_protocol::hash(std::string{entryId} + ":stop_loss");
    EXPECT_EQ(*orders[1].find("c")->asString(), crypto_protocol::hex(std::span<const std::uint8_t>{digest.data(), 16}));
    EXPECT_EQ(*stopOnly.find("grouping")->asString(), "normalTpsl");

    ASSERT_TRUE(plan.setExits(4, std::string_view{"2400"}, std::string_view{"2600"}, 50));
    const auto both = plan.orderAction(ethPerpetual(), Book{}, entryId, 0);
    ASSERT_TRUE(both);
    const json::Value action = parsed(*both);
    const json::Array& legs = *action.find("orders")->asArray();
    ASSERT_EQ(legs.size(), 3u);
    EXPECT_EQ(*legs[1].find("t")->find("trigger")->find("tpsl")->asString(), "tp");
    EXPECT_EQ(*legs[2].find("t")->find("trigger")->find("tpsl")->asString(), "sl");
    EXPECT_EQ(action.asObject()->members()[0].key, "type");
    EXPECT_EQ(action.asObject()->members()[2].key, "grouping");
}

TEST(TradeProposal, MarketEntryExitsMustClearTheTouch) {
    OrderDraft marketEntry = limitTemplate();
    marketEntry.kind = OrderKind::market;
    Plan plan = *build(ethPerpetual(), marketEntry, "100", AmountKind::margin, 5, MarginMode::cross, "2520", Network::testnet);
    ASSERT_TRUE(plan.setExits(4, std::string_view{"2510"}, std::nullopt, 50));
    Book book;
    ASSERT_TRUE(book.replace(parsed(R"({"time":1,"levels":[[{"px":"2500","sz":"1"}],[{"px":"2506","sz":"1"}]]})"),
                             crypto_model::BookFormat::hyperliquid, 10.0));
    // The bounded entry price is 2518 and the stop lies below it, but not below the 2506 ask.
    EXPECT_THAT(plan.orderAction(ethPerpetual(), book, entryId, 11.0), FailsWith(Error::StopLossOnWrongSide));
    ASSERT_TRUE(plan.setExits(4, std::string_view{"2490"}, std::nullopt, 50));
    EXPECT_TRUE(plan.orderAction(ethPerpetual(), book, entryId, 11.0));
    EXPECT_THAT(plan.orderAction(ethPerpetual(), book, entryId, 20.0), FailsWith(Error::FreshVenueBookRequired));
}

TEST(TradeProposal, SetDecimalBounds) {
    Text<40> out;
    ASSERT_TRUE(setDecimal(out, crypto_protocol::U256{1500}, 3));
    EXPECT_EQ(out, "1.5");
    EXPECT_THAT(setDecimal(out, *crypto_protocol::U256::pow10(39), 0), FailsWith(Error::AmountTooLarge));
    const crypto_protocol::U256 fortyCharacters = *crypto_protocol::add(*crypto_protocol::U256::pow10(38), crypto_protocol::U256{1});
    EXPECT_THAT(setDecimal(out, fortyCharacters, 1), FailsWith(Error::InvalidText));
    EXPECT_EQ(out, "1.5");
}

} // namespace
} // namespace trading::trade_proposal
