#include "trading/options_surface.hpp"

#include "support.hpp"

#include <vector>

namespace trading::options_surface {
namespace {

using test::FailsWith;

crypto_model::Market option(std::string_view name, bool active = true) {
    crypto_model::Market market;
    (void)market.name.set(name);
    market.option = true;
    market.active = active;
    return market;
}

std::string name(std::uint32_t date, std::string_view strike, char kind = 'C') {
    return "ETH-" + std::to_string(date) + "-" + std::string{strike} + "-" + kind;
}

TEST(OptionName, ParsesStrikeExpiryAndSide) {
    const auto call = parse("ETH-20260327-3000-C");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->strike, 3000.0);
    EXPECT_EQ(call->expiry, 20260327u);
    EXPECT_FALSE(call->put);
    EXPECT_TRUE(parse("ETH-20260327-3000-P")->put);
    EXPECT_EQ(parse("ETH-20260327-2500.5-P")->strike, 2500.5);
    for (const std::string_view good : {"ETH-20240229-1-C", "ETH-20000101-1-C", "ETH-22001231-1-C"})
        EXPECT_TRUE(parse(good)) << good;
}

TEST(OptionName, RefusesBadDatesAndShapes) {
    const std::string_view refused[] = {
        "ETH-20230229-1-C", "ETH-21000229-1-C", "ETH-20260431-1-C", "ETH-20260100-1-C", "ETH-20260001-1-C",
        "ETH-20261301-1-C", "ETH-19991231-1-C", "ETH-22010101-1-C", "ETH-20260327-0-C", "ETH-20260327-3e3-C",
        "ETH-20260327-.5-C", "BTC-20260327-3000-C", "ETH-20260327-3000-c", "ETH-20260327-3000-C-X", "ETH-2026032-3000-C",
        "ETH-PERP", "ETH", "",
    };
    for (const auto text : refused) EXPECT_THAT(parse(text), FailsWith(Error::InvalidOption)) << text;
}

TEST(OptionSurface, ShowsTheChosenSideInAGrid) {
    const std::vector<crypto_model::Market> markets = {
        option(name(20260327, "3000")),        // 0
        option(name(20260327, "3000", 'P')),   // 1: a put
        option(name(20260327, "2500")),        // 2
        option(name(20260424, "3000.0")),      // 3: the same strike as 3000
        option(name(20260327, "3000")),        // 4: a second listing of cell (3000, 0327)
        option(name(20260101, "2000"), false), // 5: inactive
        crypto_model::Market{},                // 6: not an option
    };
    const OptionSurface surface = build(markets, OptionSide::calls, 0, 0, 10);
    EXPECT_EQ(surface.expiryCount, 2u);
    EXPECT_EQ(surface.shownExpiries[0], 20260327u);
    EXPECT_EQ(surface.totalStrikes, 2u);
    EXPECT_EQ(surface.strikes[0], 2500.0);
    EXPECT_EQ(surface.strikes[1], 3000.0);
    EXPECT_EQ(surface.cells[1][0].marketIndex, 0u) << "the first listed wins";
    EXPECT_EQ(surface.cells[1][1].marketIndex, 3u);
    EXPECT_EQ(surface.cells[0][0].marketIndex, 2u);
    EXPECT_FALSE(surface.cells[0][1].present);
    EXPECT_FALSE(surface.truncated);

    const OptionSurface puts = build(markets, OptionSide::puts, 0, 0, 10);
    EXPECT_EQ(puts.totalStrikes, 1u);
    EXPECT_EQ(puts.cells[0][0].marketIndex, 1u);
}

TEST(OptionSurface, KeepsTheNearestSixtyExpiries) {
    std::vector<crypto_model::Market> markets;
    for (std::uint32_t day = 1; day <= 28; ++day) markets.push_back(option(name(20270100 + day, "1000")));
    for (std::uint32_t day = 1; day <= 28; ++day) markets.push_back(option(name(20270200 + day, "1000")));
    for (std::uint32_t day = 1; day <= 4; ++day) markets.push_back(option(name(20270300 + day, "1000")));
    EXPECT_FALSE(build(markets, OptionSide::calls, 0, 0, 0).truncated) << "exactly 60";

    markets.push_back(option(name(20261231, "1000")));  // earlier than all: replaces the latest
    const OptionSurface surface = build(markets, OptionSide::calls, 0, 0, 0);
    EXPECT_TRUE(surface.truncated);
    EXPECT_EQ(surface.expiryCount, 60u);
    EXPECT_EQ(surface.expiries[0], 20261231u);
    EXPECT_EQ(surface.expiries[59], 20270303u);
}

TEST(OptionSurface, ClampsExpiryAndStrikeWindows) {
    std::vector<crypto_model::Market> markets;
    for (std::uint32_t day = 1; day <= 5; ++day)
        for (int strike = 1; strike <= 30; ++strike) markets.push_back(option(name(20270100 + day, std::to_string(strike * 100))));

    const OptionSurface offsetTwo = build(markets, OptionSide::calls, 2, 0, 5);
    EXPECT_EQ(offsetTwo.shownExpiryCount, 3u);
    EXPECT_EQ(offsetTwo.shownExpiries[0], 20270103u);
    const OptionSurface beyond = build(markets, OptionSide::calls, 99, 0, 5);
    EXPECT_EQ(beyond.expiryStart, 4u);
    EXPECT_EQ(beyond.shownExpiryCount, 1u);

    const OptionSurface counting = build(markets, OptionSide::calls, 0, 0, 0);
    EXPECT_EQ(counting.shownStrikeCount, 0u);
    EXPECT_EQ(counting.totalStrikes, 30u);
    EXPECT_EQ(build(markets, OptionSide::calls, 0, 0, 50).shownStrikeCount, 20u);

    const OptionSurface lastPage = build(markets, OptionSide::calls, 0, 25, 10);
    EXPECT_EQ(lastPage.strikeStart, 20u) << "pulled back so the last page is full";
    EXPECT_EQ(lastPage.strikes[9], 3000.0);
    EXPECT_TRUE(lastPage.cells[9][3].present);

    EXPECT_EQ(build({}, OptionSide::calls, 3, 3, 3).shownExpiryCount, 0u);
}

} // namespace
} // namespace trading::options_surface
