#include "congress/profile.hpp"

#include "congress/calendar.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace congress::profile {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;

constexpr double tolerance = 1e-12;

constexpr std::int64_t day = calendar::secondsPerDay;
const std::int64_t start = *calendar::dateTimestamp(2024, 1, 1);
const std::int64_t now = start + 20 * day;

TradeRow trade(std::int64_t id, std::optional<std::string> ticker, TxType side, std::int64_t txDay,
               std::optional<AmountRange> amount = AmountRange{1001, 15000}) {
    TradeRow row;
    row.id = id;
    row.ticker = std::move(ticker);
    row.side = side;
    row.amount = amount;
    row.txTimestamp = start + txDay * day;
    row.filedTimestamp = row.txTimestamp + 10 * day;
    return row;
}

// Daily closes from the first day of the profile.
std::vector<Bar> closes(std::initializer_list<double> prices, std::int64_t firstDay = 0) {
    std::vector<Bar> bars;
    std::int64_t at = firstDay;
    for (const double close : prices) bars.push_back({start + at++ * day, close, close, close, close, 1});
    return bars;
}

// Bars by ticker; a revision of 0 (the default) makes every update hash them.
struct History {
    std::map<std::string, std::vector<Bar>, std::less<>> bars;
    std::uint64_t revision = 0;
    std::vector<std::string> asked;
    HistoryLookup lookup() {
        return [this](std::string_view ticker) -> PriceHistory {
            asked.emplace_back(ticker);
            const auto found = bars.find(ticker);
            if (found == bars.end()) return {};
            return {found->second, revision};
        };
    }
};

void must(const base::Result<void>& updated) { ASSERT_TRUE(updated.has_value()); }

std::vector<double> returns(const Statistics& statistics) {
    std::vector<double> values;
    for (const TradeReturn& r : statistics.returns) values.push_back(r.value);
    return values;
}

TEST(ProfileUpdate, ScoresDirectionalReturns) {
    History history;
    history.bars["AAPL"] = closes({100, 105, 110});
    history.bars["MSFT"] = closes({100, 95, 90});
    Model model;
    model.tickers = {"AAPL", "MSFT"};
    model.trades = {trade(1, "AAPL", TxType::purchase, 0), trade(2, "aapl", TxType::sale, 0),
                    trade(3, "MSFT", TxType::salePartial, 0, AmountRange{50000000, {}}),
                    trade(4, "MSFT", TxType::exchange, 0),
                    trade(5, "AAPL", TxType::purchase, 2, std::nullopt)};
    must(model.update(history.lookup(), now));

    ASSERT_TRUE(model.statistics);
    const Statistics& s = *model.statistics;
    EXPECT_EQ(s.scored, 4u);
    EXPECT_EQ(s.unscored, 1u);
    EXPECT_EQ(s.historySymbols, 2u);
    const std::vector<double> values = returns(s);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_THAT(values, ElementsAre(DoubleNear(0.10, tolerance), DoubleNear(-0.10, tolerance),
                                    DoubleNear(0.10, tolerance), 0.0));
    EXPECT_DOUBLE_EQ(s.returns[0].weight, 8000.5);
    EXPECT_DOUBLE_EQ(s.returns[2].weight, 75000000);
    EXPECT_DOUBLE_EQ(s.returns[3].weight, 1);
    EXPECT_DOUBLE_EQ(s.hitRate, 0.5);
    EXPECT_NEAR(s.weightedReturn,
                (0.10 * 8000.5 - 0.10 * 8000.5 + 0.10 * 75000000) / (2 * 8000.5 + 75000000 + 1), tolerance);
    EXPECT_DOUBLE_EQ(s.averageLag, 10);
}

TEST(ProfileUpdate, LeavesTradesWithoutPricesUnscored) {
    History history;
    history.bars["AAPL"] = closes({100, 110});
    history.bars["LATE"] = closes({50, 60}, 5);
    Model model;
    model.tickers = {"AAPL", "LATE"};
    TradeRow early = trade(2, "AAPL", TxType::purchase, 1);
    early.filedTimestamp = early.txTimestamp - 3 * day;
    model.trades = {trade(1, std::nullopt, TxType::purchase, 0), early, trade(3, "AAPL", TxType::purchase, 2),
                    trade(4, "LATE", TxType::purchase, 3), trade(5, "NONE", TxType::sale, 0)};
    must(model.update(history.lookup(), now));

    ASSERT_TRUE(model.statistics);
    // Only the purchase on AAPL's last day is scored: day 2 has no bar at or after it and
    // LATE has no close before its trade.
    EXPECT_EQ(model.statistics->scored, 1u);
    EXPECT_EQ(model.statistics->unscored, 4u);
    EXPECT_EQ(model.statistics->returns.at(0).tradeId, 2);
    EXPECT_DOUBLE_EQ(model.statistics->averageLag, (10 - 3 + 10 + 10 + 10) / 5.0);

    Model empty;
    empty.trades = {trade(1, std::nullopt, TxType::purchase, 0)};
    must(empty.update(history.lookup(), now));
    EXPECT_EQ(empty.statistics->scored, 0u);
    EXPECT_EQ(empty.statistics->hitRate, 0.0);
    EXPECT_EQ(empty.statistics->weightedReturn, 0.0);
    EXPECT_EQ(empty.statistics->averageLag, 10.0);
}

TEST(ProfileUpdate, RecomputesOnlyWhenBarsChange) {
    History history;
    history.bars["AAPL"] = closes({100, 110});
    Model model;
    model.tickers = {"AAPL"};
    model.trades = {trade(1, "AAPL", TxType::purchase, 0)};
    must(model.update(history.lookup(), now));
    ASSERT_EQ(model.statistics->scored, 1u);

    model.trades.push_back(trade(2, "AAPL", TxType::purchase, 0));
    must(model.update(history.lookup(), now));
    EXPECT_EQ(model.statistics->scored, 1u); // the same bars: the statistics stand

    history.bars["AAPL"].push_back({start + 2 * day, 120, 120, 120, 120, 1});
    must(model.update(history.lookup(), now));
    EXPECT_EQ(model.statistics->scored, 2u);
    EXPECT_NEAR(model.statistics->returns.at(0).value, 0.2, tolerance);
}

TEST(ProfileUpdate, AnUnchangedRevisionSparesReadingTheBars) {
    History history;
    history.revision = 7;
    history.bars["AAPL"] = closes({100, 110});
    Model model;
    model.tickers = {"AAPL", "NONE"};
    model.trades = {trade(1, "AAPL", TxType::purchase, 0)};
    must(model.update(history.lookup(), now));
    ASSERT_NEAR(model.statistics->returns.at(0).value, 0.10, tolerance);

    // The revision vouches for the bars: a change it does not report goes unread.
    history.bars["AAPL"].back().close = 120;
    must(model.update(history.lookup(), now));
    EXPECT_NEAR(model.statistics->returns.at(0).value, 0.10, tolerance);

    history.revision = 8;
    must(model.update(history.lookup(), now));
    EXPECT_NEAR(model.statistics->returns.at(0).value, 0.20, tolerance);

    // A later day that lengthens the window reads the bars again.
    history.bars["AAPL"].back().close = 130;
    must(model.update(history.lookup(), now + 20 * day));
    EXPECT_NEAR(model.statistics->returns.at(0).value, 0.30, tolerance);
}

TEST(ProfileUpdate, ConsultsFortyTickersAtMost) {
    History history;
    Model model;
    for (int i = 0; i <= 40; ++i) {
        const std::string ticker = "T" + std::to_string(i);
        model.tickers.push_back(ticker);
        history.bars[ticker] = closes({100, 110});
    }
    model.trades = {trade(1, "T40", TxType::purchase, 0), trade(2, "T39", TxType::purchase, 0)};
    must(model.update(history.lookup(), now));
    EXPECT_EQ(std::count(history.asked.begin(), history.asked.end(), "T40"), 0);
    EXPECT_EQ(model.statistics->historySymbols, 40u);
    EXPECT_EQ(model.statistics->scored, 1u);
    EXPECT_EQ(model.statistics->unscored, 1u);
}

TEST(ProfileUpdate, KeepsTheWindowOfTheOldestTrade) {
    History history;
    std::vector<Bar> bars = closes({999}); // 500 days before the last bars: outside the window
    for (const Bar& bar : closes({100, 110}, 500)) bars.push_back(bar);
    history.bars["AAPL"] = bars;
    Model model;
    model.tickers = {"AAPL"};
    model.trades = {trade(1, "AAPL", TxType::purchase, 500)};
    must(model.update(history.lookup(), start + 510 * day));
    EXPECT_NEAR(model.statistics->returns.at(0).value, 0.10, tolerance);

    // A trade 600 days back widens the window to hold the old bar as its entry.
    model.trades.push_back(trade(2, "AAPL", TxType::sale, 0));
    model.fingerprint.reset();
    must(model.update(history.lookup(), start + 510 * day));
    EXPECT_THAT(returns(*model.statistics),
                ElementsAre(DoubleNear(0.10, tolerance), DoubleNear(-(110.0 / 999 - 1), tolerance)));
}

} // namespace
} // namespace congress::profile
