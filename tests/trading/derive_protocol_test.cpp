#include "trading/crypto_protocol/digest.hpp"
#include "trading/derive_protocol.hpp"

#include "support.hpp"

namespace trading::derive_protocol {
namespace {

using crypto_protocol::U256;
using test::FailsWith;

crypto_model::Market instrument(std::string_view step = "0.1", std::string_view tick = "0.5",
                                std::string_view minimum = "0.1", std::string_view subId = "0") {
    crypto_model::Market market;
    (void)market.name.set("ETH-PERP");
    (void)market.amountStep.set(step);
    (void)market.tickSize.set(tick);
    (void)market.minimumAmount.set(minimum);
    (void)market.baseAssetAddress.set("0x4BB4C3CDc7562f08e9910A0C7D8bB7e108861eB4");
    (void)market.baseAssetSubId.set(subId);
    market.active = true;
    return market;
}

template <std::size_t Size>
std::string wordHex(const std::array<std::uint8_t, Size>& data, std::size_t index) {
    return crypto_protocol::hex(std::span<const std::uint8_t>{data.data() + index * 32, 32});
}

std::string wordOf(const U256& value) { return crypto_protocol::hex(crypto_protocol::word(value)); }

U256 e18(std::uint64_t units, unsigned fractionDigits = 0) {
    return *crypto_protocol::multiply(U256{units}, *U256::pow10(18 - fractionDigits));
}

TEST(SessionData, BindsOneExplicitSubaccount) {
    EXPECT_THAT(sessionData("0x4242424242424242424242424242424242424242", 1700000000, 0),
                FailsWith(Error::ExplicitSubaccountRequired));
    EXPECT_THAT(sessionData("0x4242", 1700000000, 7), FailsWith(Error::InvalidWalletAddress));
    const auto data = sessionData("0x4242424242424242424242424242424242424242", 1700000000, 7);
    ASSERT_TRUE(data);
    EXPECT_EQ(wordHex(*data, 0), "0x0000000000000000000000004242424242424242424242424242424242424242");
    const std::uint64_t expected[] = {1700000000, 0x80, 0xE0, 2, 5, 6, 1, 7};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(wordHex(*data, i + 1), wordOf(U256{expected[i]})) << "word " << i + 1;
}

TEST(SessionData, MatchesTheVenueVectors) {
    QIV_FIXTURE_OR_FAIL(vectors, "derive/server_checked_vectors.json");
    const auto numbers = [](const json::Value& list) {
        std::vector<std::uint64_t> out;
        for (const json::Value& value : *list.asArray()) out.push_back(*json::integer(value));
        return out;
    };
    int checked = 0;
    for (const json::Value& c : *vectors->find("session_key_data")->asArray()) {
        const auto data =
            sessionKeyData(*c.find("session_key")->asString(), *json::integer(*c.find("expiry")),
                           numbers(*c.find("scopes")), numbers(*c.find("subaccounts")));
        ASSERT_TRUE(data);
        EXPECT_EQ(crypto_protocol::hex(std::span<const std::uint8_t>{*data}), *c.find("data")->asString());
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

TEST(TradeData, EncodesExactScaledWords) {
    const auto data = tradeData(instrument(), "1.5", "250.5", "10", 12, TradeSide::buy);
    ASSERT_TRUE(data);
    EXPECT_EQ(wordHex(*data, 2), wordOf(e18(2505, 1)));
    EXPECT_EQ(wordHex(*data, 3), wordOf(e18(15, 1)));
    EXPECT_EQ(wordHex(*data, 4), wordOf(e18(10)));
    EXPECT_EQ(wordHex(*data, 5), wordOf(U256{12}));
    EXPECT_EQ(wordHex(*data, 6), wordOf(U256{1}));
    const auto sell = tradeData(instrument(), "1.5", "250.5", "0", 12, TradeSide::sell);
    ASSERT_TRUE(sell);
    EXPECT_EQ(wordHex(*sell, 4), wordOf(U256{0})) << "a zero fee cap is allowed";
    EXPECT_EQ(wordHex(*sell, 6), wordOf(U256{0}));
}

TEST(TradeData, RefusesOffGridAndOutOfRangeOrders) {
    crypto_model::Market inactive = instrument();
    inactive.active = false;
    EXPECT_THAT(tradeData(inactive, "1", "250", "1", 12, TradeSide::buy),
                FailsWith(Error::InvalidDeriveMarketOrSubaccount));
    EXPECT_THAT(tradeData(instrument(), "1", "250", "1", 0, TradeSide::buy),
                FailsWith(Error::InvalidDeriveMarketOrSubaccount));

    const struct {
        crypto_model::Market market;
        std::string_view amount, price, fee;
        Error error;
    } cases[] = {
        {instrument(), "1.55", "250", "1", Error::InvalidSizeStep},
        {instrument(), "1.5", "250.25", "1", Error::InvalidPriceStep},
        {instrument("0.1", "0.5", "0.3"), "0.2", "250", "1", Error::BelowMinimumSize},
        {instrument(), "1.0000000000001", "250", "1", Error::InvalidPrecision},
        {instrument(), "0", "250", "1", Error::AmountMustBePositive},
        {instrument(), "1", "0", "1", Error::AmountMustBePositive},
        {instrument("0"), "1", "250", "1", Error::AmountMustBePositive},
        {instrument("0.1", ""), "1", "250", "1", Error::InvalidDecimal},
        {instrument("0.0000000000001"), "1", "250", "1", Error::InvalidPrecision},
        {instrument("1", "1", "1"), "170141183460469231732", "250", "1", Error::AmountOutOfRange},
        {instrument("0.1", "0.5", "0.1", "12x"), "1", "250", "1", Error::InvalidAssetSubId},
        {instrument("0.1", "0.5", "0.1", ""), "1", "250", "1", Error::InvalidAssetSubId},
        {instrument(), "1", "250", "-1", Error::InvalidDecimal},
    };
    for (const auto& c : cases)
        EXPECT_THAT(tradeData(c.market, c.amount, c.price, c.fee, 12, TradeSide::buy), FailsWith(c.error))
            << c.amount;
    EXPECT_TRUE(tradeData(instrument("0.1", "0.5", "0.3"), "0.3", "250", "1", 12, TradeSide::buy))
        << "minimum itself";
    EXPECT_TRUE(
        tradeData(instrument("1", "1", "1"), "170141183460469231731", "250", "1", 12, TradeSide::buy));
}

TEST(TradeData, MatchesTheServerCheckedOrder) {
    QIV_FIXTURE_OR_FAIL(vectors, "derive/server_checked_vectors.json");
    const json::Value& trade = *vectors->find("trade");
    crypto_model::Market market = instrument("0.01", "0.01", "0.01", *trade.find("sub_id")->asString());
    ASSERT_TRUE(market.baseAssetAddress.set(*trade.find("asset_address")->asString()));
    ASSERT_TRUE(market.name.set(*trade.find("instrument")->asString()));
    const auto data = tradeData(market, *trade.find("amount")->asString(),
                                *trade.find("limit_price")->asString(), *trade.find("max_fee")->asString(),
                                static_cast<std::uint64_t>(*trade.find("subaccount_id")->asInteger()),
                                *trade.find("is_bid")->asBool() ? TradeSide::buy : TradeSide::sell);
    ASSERT_TRUE(data);
    EXPECT_EQ(crypto_protocol::hex(std::span<const std::uint8_t>{*data}), *trade.find("data")->asString());
    EXPECT_EQ(*optionExpiry(market.name.view()), 20270625u);
}

TEST(MarketPrice, StaysOnTheGridWithinTheAllowance) {
    const struct {
        std::string_view reference, tick;
        std::uint16_t bps;
        TradeSide side;
        std::string_view price;
    } cases[] = {
        {"100", "0.5", 100, TradeSide::buy, "101"},        {"100", "0.5", 100, TradeSide::sell, "99"},
        {"100.3", "0.5", 10, TradeSide::buy, "100"},       {"100.3", "0.5", 10, TradeSide::sell, "100.5"},
        {"0.1234", "0.0001", 1, TradeSide::buy, "0.1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(marketPrice(c.reference, c.tick, c.bps, c.side).value_or("error"), c.price) << c.reference;
    EXPECT_THAT(marketPrice("100", "0.5", 0, TradeSide::buy), FailsWith(Error::InvalidSlippage));
    EXPECT_THAT(marketPrice("100", "0.5", 1001, TradeSide::buy), FailsWith(Error::InvalidSlippage));
    EXPECT_THAT(marketPrice("0.4", "0.5", 10, TradeSide::buy), FailsWith(Error::InvalidPrice));
    EXPECT_THAT(marketPrice("100", "0", 10, TradeSide::buy), FailsWith(Error::AmountMustBePositive));
    EXPECT_THAT(marketPrice("100", "0.0000000000001", 10, TradeSide::buy),
                FailsWith(Error::InvalidPrecision));
}

TEST(OptionExpiry, ReadsTheDateDigits) {
    EXPECT_EQ(*optionExpiry("ETH-20260327-3000-C"), 20260327u);
    EXPECT_EQ(*optionExpiry("ETH-20261399-3000-P"), 20261399u) << "no calendar check here";
    const std::string_view refused[] = {"BTC-20260327-60000-C", "ETH-PERP", "ETH-2026032-3000-C",
                                        "ETH-2026032A-3000-C", "ETH-20260327-"};
    for (const auto name : refused)
        EXPECT_THAT(optionExpiry(name), FailsWith(Error::InvalidOptionName)) << name;
}

} // namespace
} // namespace trading::derive_protocol
