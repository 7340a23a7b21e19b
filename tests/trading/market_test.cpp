#include "trading/crypto_model/market.hpp"

#include "support.hpp"

namespace trading::crypto_model {
namespace {

using test::FailsWith;
using test::parsed;

TEST(HyperliquidMarket, CapsAndDefaultsVenueNumbers) {
    const struct {
        std::string_view entry;
        std::uint8_t sizeDecimals;
        std::uint8_t maxLeverage;
        bool active;
    } cases[] = {
        {R"({"name":"BTC","szDecimals":5,"maxLeverage":40})", 5, 40, true},
        {R"({"name":"NEW"})", 0, 1, true},
        {R"({"name":"X","szDecimals":12,"maxLeverage":400})", 8, 255, true},
        {R"({"name":"MATIC","szDecimals":1,"maxLeverage":20,"isDelisted":true})", 1, 20, false},
    };
    for (const auto& c : cases) {
        const auto market = hyperliquidMarket(parsed(c.entry), 3);
        ASSERT_TRUE(market) << c.entry;
        EXPECT_EQ(market->sizeDecimals, c.sizeDecimals) << c.entry;
        EXPECT_EQ(market->maxLeverage, c.maxLeverage) << c.entry;
        EXPECT_EQ(market->active, c.active) << c.entry;
        EXPECT_EQ(market->assetIndex, 3u);
        EXPECT_TRUE(market->tickSize.empty() && !market->option && !market->spot);
    }
}

TEST(HyperliquidMarket, NumbersAssetsOfAdditionalDexes) {
    EXPECT_EQ(hyperliquidMarket(parsed(R"({"name":"xyz:GOLD"})"), 7, 2)->assetIndex, 120007u);
    EXPECT_THAT(hyperliquidMarket(parsed(R"({"name":"A"})"), 0, 500000), FailsWith(Error::Overflow));
    EXPECT_THAT(hyperliquidMarket(parsed(R"({"name":"tab\there"})"), 0), FailsWith(Error::InvalidText));
    // No name at all sets the empty text, from a view without data.
    EXPECT_EQ(hyperliquidMarket(parsed(R"({"maxLeverage":3})"), 0)->name, "");
}

TEST(HyperliquidMarket, ReadsTheRecordedUniverse) {
    QIV_FIXTURE_OR_FAIL(meta, "hyperliquid/rest/meta.json");
    const json::Array& universe = *meta->find("universe")->asArray();
    std::size_t inactive = 0;
    for (std::size_t i = 0; i < universe.size(); ++i) {
        const auto market = hyperliquidMarket(universe[i], i);
        ASSERT_TRUE(market) << i;
        inactive += market->active ? 0 : 1;
    }
    EXPECT_EQ(hyperliquidMarket(universe[0], 0)->name, "BTC");
    EXPECT_GT(inactive, 0u);
}

TEST(DeriveMarket, LoadsOnlyActiveOptionsAndPerpetuals) {
    const std::string option =
        R"({"instrument_name":"ETH-20260327-3000-C","instrument_type":"option","is_active":true,
        "tick_size":"0.1","amount_step":"0.01","minimum_amount":"0.1",
        "base_asset_address":"0x4BB4C3CDc7562f08e9910A0C7D8bB7e108861eB4","base_asset_sub_id":"2576980377601813910400",
        "risk_universe_id":3})";
    const auto market = deriveMarket(parsed(option));
    ASSERT_TRUE(market && *market);
    EXPECT_EQ((*market)->name, "ETH-20260327-3000-C");
    EXPECT_EQ((*market)->baseAssetSubId, "2576980377601813910400");
    EXPECT_EQ((*market)->riskUniverseId, 3u);
    EXPECT_TRUE((*market)->option && (*market)->active);
    EXPECT_EQ((*market)->maxLeverage, 1);

    const std::string_view skipped[] = {
        R"({"instrument_name":"ETH-PERP","instrument_type":"perp","is_active":false})",
        R"({"instrument_name":"USDC","instrument_type":"erc20","is_active":true})",
        R"({"instrument_name":"ETH-PERP","instrument_type":"perp"})",
    };
    for (const auto instrument : skipped)
        EXPECT_FALSE(deriveMarket(parsed(instrument)).value()) << instrument;
}

} // namespace
} // namespace trading::crypto_model
