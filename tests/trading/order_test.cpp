#include "trading/crypto_model/order.hpp"
#include "trading/crypto_protocol/msgpack.hpp"
#include "trading/execution_preview.hpp"

#include "support.hpp"

namespace trading::crypto_model {
namespace {

using test::FailsWith;
using test::parsed;

constexpr std::string_view cloid = "0x00000000000000000000000000000001";

Market perpetual(std::uint8_t sizeDecimals = 4, std::uint32_t asset = 1) {
    Market market;
    (void)market.name.set("ETH");
    market.assetIndex = asset;
    market.sizeDecimals = sizeDecimals;
    market.maxLeverage = 25;
    market.active = true;
    return market;
}

OrderDraft draft(OrderKind kind, OrderSide side, std::string_view size, std::string_view price = "",
                 std::string_view trigger = "") {
    OrderDraft order;
    (void)order.size.set(size);
    (void)order.price.set(price);
    (void)order.trigger.set(trigger);
    order.kind = kind;
    order.side = side;
    order.slippageBps = 50;
    return order;
}

Book freshBook(double receivedAt, std::string_view bid = "2500", std::string_view ask = "2500.5") {
    Book book;
    const std::string snapshot = std::string{R"({"time":1,"levels":[[{"px":")"} + std::string{bid} +
                                 R"(","sz":"1"}],[{"px":")" + std::string{ask} + R"(","sz":"1"}]]})";
    EXPECT_TRUE(book.replace(parsed(snapshot), BookFormat::hyperliquid, receivedAt));
    return book;
}

TEST(BoundedPrice, RoundsTowardTheReference) {
    const struct {
        std::string_view reference;
        std::uint16_t bps;
        OrderSide side;
        std::uint8_t decimals;
        std::string_view price;
    } cases[] = {
        {"2500.5", 50, OrderSide::buy, 2, "2513"},
        {"2500.5", 50, OrderSide::sell, 2, "2488"},
        {"123456", 10, OrderSide::buy, 2, "123579"},
        {"97000", 10, OrderSide::buy, 2, "97097"},
        {"0.00012345", 100, OrderSide::buy, 6, "0.000124"},
        {"0.00012345", 100, OrderSide::sell, 6, "0.000123"},
        {"100", 1, OrderSide::buy, 6, "100.01"},
        {"100", 1000, OrderSide::sell, 6, "90"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boundedPrice(c.reference, c.bps, c.side, c.decimals).value_or("error"), c.price)
            << c.reference;
}

TEST(BoundedPrice, RefusesBadInputs) {
    EXPECT_THAT(boundedPrice("100", 0, OrderSide::buy, 2), FailsWith(Error::InvalidSlippage));
    EXPECT_THAT(boundedPrice("100", 1001, OrderSide::buy, 2), FailsWith(Error::InvalidSlippage));
    EXPECT_THAT(boundedPrice("0", 10, OrderSide::buy, 2), FailsWith(Error::AmountMustBePositive));
    EXPECT_THAT(boundedPrice("1e3", 10, OrderSide::buy, 2), FailsWith(Error::InvalidDecimal));
    EXPECT_THAT(boundedPrice("0.001", 10, OrderSide::buy, 0), FailsWith(Error::InvalidPrice))
        << "rounds down to 0";
}

TEST(HyperliquidOrder, AppliesPricePrecisionRules) {
    const struct {
        std::uint8_t sizeDecimals;
        bool spot;
        std::string_view price;
        std::optional<Error> error;
    } cases[] = {
        {5, false, "2500.55", Error::InvalidPrecision},
        {5, false, "2500.5", std::nullopt},
        {2, true, "0.000123", std::nullopt},
        {2, true, "0.0001234", Error::InvalidPrecision},
        {0, false, "12345.6", Error::InvalidPriceSignificantDigits},
        {0, false, "123456", std::nullopt},
        {0, false, "1.2345", std::nullopt},
        {0, false, "1.23450", std::nullopt},
        {0, false, "0", Error::AmountMustBePositive},
        {0, false, "1,5", Error::InvalidDecimal},
    };
    for (const auto& c : cases) {
        Market market = perpetual(c.sizeDecimals);
        market.spot = c.spot;
        const auto action =
            hyperliquidOrder(market, draft(OrderKind::limit, OrderSide::buy, "1", c.price), Book{}, cloid, 0);
        if (c.error)
            EXPECT_THAT(action, FailsWith(*c.error)) << c.price;
        else
            EXPECT_TRUE(action) << c.price << " " << base::errorName(action.error());
    }
}

TEST(HyperliquidOrder, WritesCanonicalSizesAndRefusesFinerSteps) {
    const auto action = hyperliquidOrder(
        perpetual(2), draft(OrderKind::limit, OrderSide::sell, "0.0100", "1.5"), Book{}, cloid, 0);
    ASSERT_TRUE(action);
    EXPECT_EQ(*action,
              R"({"type":"order","orders":[{"a":1,"b":false,"p":"1.5","s":"0.01","r":false,)"
              R"("t":{"limit":{"tif":"Gtc"}},"c":"0x00000000000000000000000000000001"}],"grouping":"na"})");
    const std::pair<std::string_view, Error> sizes[] = {
        {"0.001", Error::InvalidSizeStep}, {"0", Error::AmountMustBePositive}, {"", Error::InvalidDecimal}};
    for (const auto& [size, error] : sizes)
        EXPECT_THAT(hyperliquidOrder(perpetual(2), draft(OrderKind::limit, OrderSide::buy, size, "1"), Book{},
                                     cloid, 0),
                    FailsWith(error))
            << size;
    Market inactive = perpetual(2);
    inactive.active = false;
    EXPECT_THAT(
        hyperliquidOrder(inactive, draft(OrderKind::limit, OrderSide::buy, "1", "1"), Book{}, cloid, 0),
        FailsWith(Error::MarketInactive));
}

TEST(HyperliquidOrder, MatchesTheVenuesSignedBytes) {
    QIV_FIXTURE_OR_FAIL(vectors, "hyperliquid/signing_vectors.json");
    const json::Value* withCloid = nullptr;
    for (const json::Value& c : *vectors->find("exchange_actions")->asArray())
        if (*c.find("name")->asString() == "order_with_cloid") withCloid = &c;
    ASSERT_NE(withCloid, nullptr);

    OrderDraft order = draft(OrderKind::limit, OrderSide::buy, "100", "100");
    const auto action = hyperliquidOrder(perpetual(0, 1), order, Book{}, cloid, 0);
    ASSERT_TRUE(action);
    const auto connectionId = crypto_protocol::actionHash(parsed(*action), 0, std::nullopt);
    EXPECT_EQ(crypto_protocol::hex(*connectionId),
              *withCloid->find("derived")->find("connection_id")->asString());
}

TEST(HyperliquidOrder, MarketOrdersNeedAFreshTwoSidedBook) {
    const Market market = perpetual(4);
    const OrderDraft buy = draft(OrderKind::market, OrderSide::buy, "0.1");
    const Book book = freshBook(100.0);
    const auto accepted = hyperliquidOrder(market, buy, book, cloid, 103.0);
    ASSERT_TRUE(accepted);
    EXPECT_NE(accepted->find(R"("p":"2513")"), std::string::npos) << *accepted;
    EXPECT_NE(accepted->find(R"("tif":"Ioc")"), std::string::npos) << "a market order is always Ioc";

    EXPECT_THAT(hyperliquidOrder(market, buy, book, cloid, 103.01), FailsWith(Error::FreshVenueBookRequired));
    EXPECT_THAT(hyperliquidOrder(market, buy, book, cloid, 99.0), FailsWith(Error::FreshVenueBookRequired));
    EXPECT_THAT(hyperliquidOrder(market, buy, Book{}, cloid, 0.5), FailsWith(Error::FreshVenueBookRequired));
    Book oneSided = book;
    oneSided.askCount = 0;
    EXPECT_THAT(hyperliquidOrder(market, buy, oneSided, cloid, 100.0),
                FailsWith(Error::FreshVenueBookRequired));
}

TEST(HyperliquidOrder, WritesTriggerOrders) {
    OrderDraft stop = draft(OrderKind::stopLoss, OrderSide::sell, "1", "95", "96.50");
    stop.reduceOnly = true;
    const auto action = hyperliquidOrder(perpetual(2), stop, Book{}, cloid, 0);
    ASSERT_TRUE(action);
    EXPECT_NE(action->find(R"("r":true,"t":{"trigger":{"isMarket":true,"triggerPx":"96.5","tpsl":"sl"}})"),
              std::string::npos)
        << *action;
    EXPECT_EQ(action->find("tif"), std::string::npos);

    const OrderDraft takeProfit = draft(OrderKind::takeProfit, OrderSide::sell, "1", "95", "110");
    EXPECT_NE(hyperliquidOrder(perpetual(2), takeProfit, Book{}, cloid, 0)->find(R"("tpsl":"tp")"),
              std::string::npos);
    Market spot = perpetual(2);
    spot.spot = true;
    EXPECT_THAT(hyperliquidOrder(spot, stop, Book{}, cloid, 0), FailsWith(Error::UnsupportedSpotTrigger));
    EXPECT_THAT(hyperliquidOrder(perpetual(2),
                                 draft(OrderKind::stopLoss, OrderSide::sell, "1", "95", "96.12345"), Book{},
                                 cloid, 0),
                FailsWith(Error::InvalidPrecision));
}

TEST(HyperliquidOrder, ChecksClientOrderIds) {
    const OrderDraft order = draft(OrderKind::limit, OrderSide::buy, "1", "1");
    EXPECT_TRUE(hyperliquidOrder(perpetual(2), order, Book{}, "0xABCDEF0123456789abcdef0123456789", 0));
    const std::string_view refused[] = {
        "0XABCDEF0123456789abcdef0123456789", "0xABCDEF0123456789abcdef012345678",
        "0xABCDEF0123456789abcdef0123456789a", "0xgBCDEF0123456789abcdef0123456789"};
    for (const auto id : refused)
        EXPECT_THAT(hyperliquidOrder(perpetual(2), order, Book{}, id, 0),
                    FailsWith(Error::InvalidClientOrderId))
            << id;
}

TEST(Notional, ComparesExactlyAtScaleTwelve) {
    const struct {
        std::string_view price, size, limit;
        std::optional<Error> error;
    } cases[] = {
        {"100000", "0.01", "1000", std::nullopt},
        {"100000", "0.01001", "1000", Error::OrderValueLimit},
        {"1.0000000000001", "1", "1000", Error::InvalidPrecision},
        {"1", "1", "0", Error::AmountMustBePositive},
        {"1", "x", "10", Error::InvalidDecimal},
        {"340282366920938463463374607431768211455", "340282366920938463463374607431768211455", "1",
         Error::OrderValueLimit},
    };
    for (const auto& c : cases) {
        const auto result = notional(c.price, c.size, c.limit);
        if (c.error)
            EXPECT_THAT(result, FailsWith(*c.error)) << c.price << " x " << c.size;
        else
            EXPECT_TRUE(result) << c.price << " x " << c.size;
    }
}

TEST(ValuationPrice, ValuesAnUnderpricedSellAtTheBestBid) {
    EXPECT_EQ(*valuationPrice(OrderSide::sell, "1", std::string_view{"2500"}), "2500");
    EXPECT_EQ(*valuationPrice(OrderSide::sell, "2600", std::string_view{"2500"}), "2600");
    EXPECT_EQ(*valuationPrice(OrderSide::sell, "1", std::nullopt), "1");
    EXPECT_EQ(*valuationPrice(OrderSide::buy, "1", std::string_view{"2500"}), "1");
    // At its limit a sell of 0.5 at 1 passes the live cap; at the best bid it does not.
    EXPECT_TRUE(notional(*valuationPrice(OrderSide::sell, "1", std::nullopt), "0.5", "1000"));
    EXPECT_THAT(notional(*valuationPrice(OrderSide::sell, "1", std::string_view{"2500"}), "0.5", "1000"),
                FailsWith(Error::OrderValueLimit));
}

TEST(ExecutionPreview, PositiveDecimalAsFloat) {
    EXPECT_EQ(*execution_preview::positive("2500.25"), 2500.25);
    EXPECT_THAT(execution_preview::positive("0.000"), FailsWith(Error::AmountMustBePositive));
    EXPECT_THAT(execution_preview::positive("-1"), FailsWith(Error::InvalidDecimal));
}

} // namespace
} // namespace trading::crypto_model
