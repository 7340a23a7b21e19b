#include "market/market_panels.hpp"

#include "market/market_types.hpp"
#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace market::market_panels {
namespace {

using action_range::MonitorPanel;

using market::testing::FailsWith;
using market::testing::HoldsValue;
using market_content::NewsItem;

constexpr std::int64_t now = 1'790'000'000; // 2026-09-21
constexpr std::uint64_t aapl = 0;

class MarketPanel : public ::testing::Test {
protected:
    securities::Registry registry;
    request_token::Counter tokens;
    State state;

    void openNews(bool offline = false) { ASSERT_TRUE(state.open(registry, false, aapl, offline, now)); }
    void openCurve() { ASSERT_TRUE(state.open(registry, true, aapl, false, now)); }

    std::optional<MonitorRequest> send(std::int64_t at) {
        auto request = state.nextRequest(registry, tokens, at);
        EXPECT_TRUE(request) << base::errorName(request.error());
        return request ? *request : std::nullopt;
    }

    void installHeadlines(std::initializer_list<std::string_view> titles) {
        NewsFeed feed;
        for (std::string_view title : titles)
            feed.items.push_back({std::string{title}, "Wire", "https://n.example", now, {}});
        state.feed = std::move(feed);
        state.rebuildNews();
    }
};

CurveRow curve(std::int64_t date, double level, std::size_t missing = market_content::tenorCount) {
    CurveRow row;
    row.date = date;
    for (std::size_t i = 0; i < market_content::tenorCount; ++i)
        if (i != missing) row.yields[i] = level;
    return row;
}

TEST_F(MarketPanel, AnOfflineNewsPanelNeverFetches) {
    openNews(true);
    EXPECT_EQ(state.pendingStage, MonitorStage::none);
    state.tick(now + 10000);
    EXPECT_EQ(send(now + 10000), std::nullopt);
    EXPECT_EQ(state.snapshot(registry, {}).source, "Offline");
    EXPECT_EQ(tokens.value(), 0u);
}

TEST_F(MarketPanel, FetchesNewsForTheSecurity) {
    openNews();
    const auto request = send(now);
    ASSERT_TRUE(request);
    EXPECT_EQ(
        request->url,
        "https://query2.finance.yahoo.com/v1/finance/search?q=AAPL&quotesCount=0&newsCount=25&listsCount=0");
    EXPECT_EQ(request_token::tagOf(request->token), request_token::TokenTag::monitor);
    EXPECT_TRUE(state.inFlight);
    EXPECT_EQ(state.token, request->token);
    EXPECT_EQ(send(now), std::nullopt); // one request at a time
    EXPECT_EQ(state.snapshot(registry, {}).source, "No headlines loaded");
    EXPECT_TRUE(state.snapshot(registry, {}).loading);

    EXPECT_TRUE(state.action(action_range::id(MonitorPanel::toggleGlobal), now));
    EXPECT_THAT(send(now)->url, ::testing::HasSubstr("q=stock%20market"));
    EXPECT_TRUE(state.action(action_range::id(MonitorPanel::newsSource), now));
    EXPECT_EQ(send(now)->url, "https://www.coindesk.com/arc/outboundfeeds/rss/");
}

TEST_F(MarketPanel, ACurvePanelShowsTheSampleUntilItsFetchCompletes) {
    openCurve();
    EXPECT_TRUE(state.curveData);
    EXPECT_TRUE(state.sample);
    EXPECT_EQ(state.curveSource, "Sample");
    EXPECT_EQ(state.currentCurve.yields[9], 4.5);
    EXPECT_DOUBLE_EQ(*state.monthAgoCurve->yields[9], 4.65);
    EXPECT_EQ(state.yearAgoCurve->date, now - yearSeconds);

    const auto request = send(now);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->stage, MonitorStage::treasuryPrevious);
    EXPECT_THAT(request->url, ::testing::HasSubstr("daily-treasury-rates.csv/2025/all"));

    const std::int64_t day = market_types::dateTimestamp(2026, 9, 18).value();
    state.pendingRows = {curve(day, 4.0), curve(day - 400 * 86400, 3.0), curve(day - 30 * 86400, 3.5),
                         curve(day - 20 * 86400, 3.6)};
    ASSERT_TRUE(state.finishCurves(treasuryLabel, now + 5, {}));
    EXPECT_FALSE(state.sample);
    EXPECT_EQ(state.curveSource, treasuryLabel);
    EXPECT_EQ(state.currentCurve.date, day);
    EXPECT_EQ(state.monthAgoCurve->date, day - 30 * 86400);
    EXPECT_EQ(state.yearAgoCurve->date, day - 400 * 86400);
    EXPECT_EQ(state.curveHistory.size(), 4u);
    EXPECT_TRUE(state.pendingRows.empty());
    EXPECT_FALSE(state.failed);
    EXPECT_EQ(state.nextRefresh, now + 5 + curveInterval);

    EXPECT_THAT(state.finishCurves(treasuryLabel, now + 6, {}), FailsWith(Error::NoBars));
    EXPECT_EQ(state.currentCurve.date, day);
}

TEST_F(MarketPanel, MergesRowsOfOneDateAndFlagsAPartialCurve) {
    openCurve();
    const std::int64_t day = market_types::dateTimestamp(2026, 9, 18).value();
    CurveRow tenYear;
    tenYear.date = day;
    tenYear.yields[8] = 4.11;
    // The 20Y tenor is missing from both rows of the newest day.
    state.pendingRows = {curve(day, 4.0, 9), tenYear};
    state.bodyWidth = 600;
    state.scrollOffset = 500;
    ASSERT_TRUE(
        state.finishCurves(fredLabel, now, [](const State&, double, double) { return std::uint64_t{120}; }));
    EXPECT_EQ(state.currentCurve.yields[8], 4.11);
    EXPECT_EQ(state.currentCurve.yields[0], 4.0);
    EXPECT_FALSE(state.currentCurve.yields[9]);
    EXPECT_TRUE(state.failed);
    EXPECT_EQ(state.statusText, "Latest observation has a partial curve; missing tenors are left blank.");
    EXPECT_TRUE(state.curveData);
    EXPECT_EQ(state.scrollOffset, 120u);
    EXPECT_FALSE(state.monthAgoCurve);
}

TEST_F(MarketPanel, GivesARequestUpAfterTwentySeconds) {
    openCurve();
    ASSERT_TRUE(send(now));
    state.tick(now + 20);
    EXPECT_TRUE(state.inFlight);
    state.tick(now + 21);
    EXPECT_FALSE(state.inFlight);
    EXPECT_TRUE(state.failed);
    EXPECT_EQ(state.statusText, "Source request timed out; retaining previous data.");
    EXPECT_EQ(state.token, 0u);
    EXPECT_EQ(state.nextRefresh, now + 21 + curveInterval);
    EXPECT_TRUE(state.curveData); // the sample stays

    // The next fetch starts when due.
    state.tick(now + 21 + curveInterval);
    EXPECT_EQ(state.pendingStage, MonitorStage::treasuryPrevious);
    EXPECT_FALSE(state.failed);
}

TEST_F(MarketPanel, TakesOnlyTheActionsOfItsView) {
    openNews();
    installHeadlines({"One", "Two"});
    state.visibleRows[0] = 1;
    state.visibleCount = 1;
    EXPECT_FALSE(state.action(action_range::id(MonitorPanel::firstHeadline) + 1, now));
    EXPECT_TRUE(state.action(action_range::id(MonitorPanel::firstHeadline), now));
    EXPECT_EQ(state.openRequest, 1u);
    EXPECT_FALSE(state.action(action_range::id(MonitorPanel::monthAgo), now));
    EXPECT_FALSE(state.action(action_range::id(MonitorPanel::firstTenor), now));
    EXPECT_FALSE(state.action(699, now));
    EXPECT_TRUE(state.action(action_range::id(MonitorPanel::filterPrompt), now));
    EXPECT_EQ(state.promptRequest, action_range::id(MonitorPanel::filterField));

    EXPECT_THAT(state.contextAction(action_range::id(MonitorPanel::firstHeadline), 1), HoldsValue(true));
    EXPECT_EQ(state.copyRequest, 1u);
    EXPECT_THAT(state.contextAction(action_range::id(MonitorPanel::firstHeadline), 2), HoldsValue(false));
    EXPECT_THAT(state.contextAction(action_range::id(MonitorPanel::firstHeadline) + 5, 0), HoldsValue(false));
    EXPECT_THAT(state.contextAction(action_range::id(MonitorPanel::newsSource), 1), HoldsValue(true));
    EXPECT_TRUE(state.cryptoSource);
    EXPECT_TRUE(state.global);
    EXPECT_FALSE(state.feed);

    State curves;
    ASSERT_TRUE(curves.open(registry, true, aapl, false, now));
    EXPECT_TRUE(curves.action(action_range::id(MonitorPanel::firstTenor) + 10, now));
    EXPECT_EQ(curves.selectedTenor, 10u);
    EXPECT_FALSE(curves.action(action_range::id(MonitorPanel::firstTenor) + 11, now));
    EXPECT_TRUE(curves.action(action_range::id(MonitorPanel::yearAgo), now));
    EXPECT_FALSE(curves.showYearAgo);
    EXPECT_FALSE(curves.action(action_range::id(MonitorPanel::clearFilter), now));
    EXPECT_THAT(curves.chooseNewsSource(true, now), FailsWith(Error::InvalidSelection));
}

TEST_F(MarketPanel, FiltersHeadlinesWithinTheFilterBound) {
    openNews();
    installHeadlines({"Apple rises", "Rates hold", "APPLE falls"});
    EXPECT_THAT(state.field(action_range::id(MonitorPanel::filterField), std::string(191, 'x')),
                HoldsValue(true));
    EXPECT_TRUE(state.filteredRows.empty());
    EXPECT_TRUE(state.feed);
    EXPECT_THAT(state.field(action_range::id(MonitorPanel::filterField), std::string(192, 'x')),
                FailsWith(Error::InvalidNewsFilter));
    EXPECT_THAT(state.field(action_range::id(MonitorPanel::filterField), "\xff"),
                FailsWith(Error::InvalidNewsFilter));
    EXPECT_THAT(state.field(action_range::id(MonitorPanel::filterField), "apple"), HoldsValue(true));
    EXPECT_EQ(state.filteredRows, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_THAT(state.field(711, "x"), HoldsValue(false));
    EXPECT_TRUE(state.action(action_range::id(MonitorPanel::clearFilter), now));
    EXPECT_EQ(state.filteredRows.size(), 3u);
}

TEST_F(MarketPanel, RestoreRefetchesOnlyForANewSource) {
    openNews();
    ASSERT_TRUE(send(now));
    installHeadlines({"Apple rises", "Rates hold"});
    market_prefs::Market prefs;
    prefs.page = 2;

    ASSERT_TRUE(state.restore(prefs, now + 1));
    EXPECT_TRUE(state.inFlight); // nothing refetched
    EXPECT_EQ(state.filteredRows.size(), 2u);
    EXPECT_EQ(state.pageIndex, 2u);
    EXPECT_FALSE(state.pendingPage); // headlines are here

    prefs.news_filter = "rates";
    ASSERT_TRUE(state.restore(prefs, now + 2));
    EXPECT_TRUE(state.inFlight);
    EXPECT_EQ(state.filteredRows, std::vector<std::uint64_t>{1});

    prefs.news_global = true;
    ASSERT_TRUE(state.restore(prefs, now + 3));
    EXPECT_FALSE(state.inFlight);
    EXPECT_EQ(state.pendingStage, MonitorStage::news);
    EXPECT_FALSE(state.feed);
    EXPECT_EQ(state.pendingPage, 2u); // waits for the new headlines

    prefs.depth = 0;
    EXPECT_THAT(state.restore(prefs, now + 4), FailsWith(Error::InvalidPanePreferences));
    EXPECT_THAT(state.restore(market_prefs::Market{}, 10), FailsWith(Error::InvalidSelection));
}

TEST_F(MarketPanel, ScrollsWithinTheLimit) {
    openNews();
    state.pendingPage = 3;
    state.pageIndex = 3;
    state.scroll(50.5, 40);
    EXPECT_EQ(state.scrollOffset, 40u);
    EXPECT_EQ(state.pageIndex, 0u);
    EXPECT_FALSE(state.pendingPage);
    state.scroll(-100, 40);
    EXPECT_EQ(state.scrollOffset, 0u);
    state.scrollOffset = 7;
    state.scroll(NAN, 40);
    EXPECT_EQ(state.scrollOffset, 7u);
}

TEST_F(MarketPanel, RefusesBadSelections) {
    EXPECT_THAT(state.open(registry, false, registry.count(), false, now),
                FailsWith(Error::InvalidSelection));
    EXPECT_THAT(state.open(registry, false, aapl, false, 86399), FailsWith(Error::InvalidSelection));
    openNews();
    EXPECT_THAT(state.refresh(maxClock + 1), FailsWith(Error::InvalidSelection));
    tokens.set(request_token::counterLimit);
    EXPECT_THAT(state.nextRequest(registry, tokens, now), FailsWith(Error::TokenExhausted));
    EXPECT_FALSE(state.inFlight);
}

TEST(MarketPrefs, ValidatesEachField) {
    using market_prefs::Market;
    const struct {
        const char* what;
        void (*change)(Market&);
        bool valid;
    } cases[] = {
        {"defaults", [](Market&) {}, true},
        {"filter of 191 bytes", [](Market& m) { m.news_filter = std::string(191, 'a'); }, true},
        {"filter of 192 bytes", [](Market& m) { m.news_filter = std::string(192, 'a'); }, false},
        {"filter with a NUL", [](Market& m) { m.news_filter = std::string("a\0b", 3); }, false},
        {"depth 0", [](Market& m) { m.depth = 0; }, false},
        {"depth 1000", [](Market& m) { m.depth = 1000; }, true},
        {"depth 1001", [](Market& m) { m.depth = 1001; }, false},
        {"rate -0.1", [](Market& m) { m.rate = -0.1; }, true},
        {"rate 1", [](Market& m) { m.rate = 1; }, true},
        {"rate -0.11", [](Market& m) { m.rate = -0.11; }, false},
        {"rate NaN", [](Market& m) { m.rate = NAN; }, false},
        {"expiration 0", [](Market& m) { m.expiration = 0; }, false},
        {"expiration 9999-12-31", [](Market& m) { m.expiration = 253402300799; }, true},
        {"tenor 11", [](Market& m) { m.selected_tenor = 11; }, false},
        {"page 1000001", [](Market& m) { m.page = 1000001; }, false},
        {"group -1", [](Market& m) { m.group = -1; }, false},
        {"1001 strikes", [](Market& m) { m.strikes = 1001; }, false},
    };
    for (const auto& k : cases) {
        Market prefs;
        k.change(prefs);
        EXPECT_EQ(prefs.validate().has_value(), k.valid) << k.what;
    }
}

} // namespace
} // namespace market::market_panels
