// Replies of the news and yield-curve requests, from the recorded source replies and small
// bodies of our own: what a panel installs, and what it keeps when a source fails.
#include "market/monitor_replies.hpp"

#include "market/market_types.hpp"
#include "support/fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace market::monitor_replies {
namespace {

using market_panels::MonitorStage;
using market_panels::State;

constexpr std::int64_t now = 1'790'000'000; // 2026-09-21

constexpr std::string_view twoHeadlines =
    R"({"news":[{"title":"Old","link":"https://a.example/1","providerPublishTime":100},)"
    R"({"title":"New","link":"https://a.example/2","providerPublishTime":200,"publisher":"Wire"}]})";

class MonitorReplies : public ::testing::Test {
protected:
    securities::Registry registry;
    request_token::Counter tokens;
    State state;

    std::size_t index(std::string_view key) { return *registry.find(key); }

    void open(bool curve, std::string_view key = "AAPL") {
        ASSERT_TRUE(state.open(registry, curve, index(key), false, now));
    }
    // Sends the pending request and answers it.
    MonitorStage answer(std::int32_t status, std::string_view body, std::int64_t at = now) {
        auto request = state.nextRequest(registry, tokens, at);
        EXPECT_TRUE(request && *request);
        const MonitorStage stage = request && *request ? (*request)->stage : MonitorStage::none;
        EXPECT_EQ(receive(state, registry, status, body, at, {}), base::Error::none);
        return stage;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        if (state.feed)
            for (const auto& item : state.feed->items) out.push_back(item.title);
        return out;
    }
};

TEST_F(MonitorReplies, NewsArrivesNewestFirstAndFailuresKeepIt) {
    open(false);
    answer(200, twoHeadlines);
    EXPECT_THAT(titles(), testing::ElementsAre("New", "Old"));
    EXPECT_FALSE(state.failed);
    EXPECT_EQ(state.updatedAt, now);
    EXPECT_EQ(state.nextRefresh, now + market_panels::newsInterval);

    const std::string tooLarge(maxNewsBytes + 1, ' ');
    const std::pair<std::pair<std::int32_t, std::string_view>, std::string_view> failures[] = {
        {{503, twoHeadlines}, market_panels::status::newsUnavailable},
        {{200, tooLarge}, market_panels::status::newsTooLarge},
        {{200, "<html>"}, market_panels::status::newsUnreadable},
        {{0, ""}, market_panels::status::newsUnavailable},
    };
    for (const auto& [reply, text] : failures) {
        ASSERT_TRUE(state.refresh(now));
        answer(reply.first, reply.second);
        EXPECT_TRUE(state.failed) << text;
        EXPECT_EQ(state.statusText, text);
        EXPECT_THAT(titles(), testing::ElementsAre("New", "Old")) << text;
        EXPECT_FALSE(state.inFlight);
    }
}

TEST_F(MonitorReplies, ANewsReplyOfExactlyFourMebibytesIsRead) {
    open(false);
    std::string body{twoHeadlines};
    body.resize(maxNewsBytes, ' ');
    answer(200, body);
    EXPECT_EQ(titles().size(), 2u);
}

TEST_F(MonitorReplies, APendingPageAppliesWhenHeadlinesArrive) {
    open(false);
    market_prefs::Market prefs;
    prefs.page = 7;
    ASSERT_TRUE(state.restore(prefs, now));
    state.pageSize = 1;
    answer(200, twoHeadlines);
    EXPECT_EQ(state.pageIndex, 1u) << "clamped to the last page";
    EXPECT_FALSE(state.pendingPage);
}

TEST_F(MonitorReplies, TheRecordedSourcesAreRead) {
    const auto search = test_support::fixtureText("monitors/news_search_aapl.json");
    const auto rss = test_support::fixtureText("monitors/crypto_news_rss.xml");
    const auto treasury = test_support::fixtureText("monitors/treasury_2023.csv");
    if (!search || !rss || !treasury) FAIL() << "a fixture is missing";

    open(false);
    answer(200, *search);
    ASSERT_TRUE(state.feed);
    EXPECT_EQ(state.feed->label, "Yahoo");
    EXPECT_FALSE(state.feed->items.empty());

    State crypto;
    ASSERT_TRUE(crypto.open(registry, false, index("BTCUSD"), false, now));
    auto request = crypto.nextRequest(registry, tokens, now);
    ASSERT_TRUE(request && *request);
    EXPECT_THAT((*request)->url, testing::HasSubstr("/arc/outboundfeeds/rss/"));
    EXPECT_EQ(receive(crypto, registry, 200, *rss, now, {}), base::Error::none);
    ASSERT_TRUE(crypto.feed);
    EXPECT_EQ(crypto.feed->label, "CoinDesk");
    EXPECT_FALSE(crypto.feed->items.empty());

    State curve;
    ASSERT_TRUE(curve.open(registry, true, index("AAPL"), false, now));
    for (int stage = 0; stage < 2; ++stage) {
        auto sent = curve.nextRequest(registry, tokens, now);
        ASSERT_TRUE(sent && *sent);
        EXPECT_EQ(receive(curve, registry, 200, *treasury, now, {}), base::Error::none);
    }
    EXPECT_FALSE(curve.sample);
    EXPECT_EQ(curve.curveSource, market_panels::treasuryLabel);
    EXPECT_EQ(curve.currentCurve.date, *market_types::parseDate("2023-09-01"));
    EXPECT_DOUBLE_EQ(*curve.currentCurve.yields[8], 4.18);
    ASSERT_TRUE(curve.monthAgoCurve);
    EXPECT_LE(curve.monthAgoCurve->date, curve.currentCurve.date - market_panels::monthSeconds);
}

TEST_F(MonitorReplies, TheTreasuryFailingGivesWayToTheSeriesTenorByTenor) {
    const auto series = test_support::fixtureText("monitors/fred_DGS10.csv");
    if (!series) FAIL() << "a fixture is missing";
    open(true);
    EXPECT_EQ(answer(503, ""), MonitorStage::treasuryPrevious);
    EXPECT_EQ(answer(200, "Date,1 Mo\n09/01/2023,5.5\n"), MonitorStage::treasuryCurrent)
        << "the previous year failed, the current one is still asked for";
    EXPECT_FALSE(state.sample) << "the current year alone makes a curve";

    ASSERT_TRUE(state.refresh(now));
    answer(200, "Date,1 Mo\n09/01/2023,5.5\n");
    EXPECT_EQ(answer(500, ""), MonitorStage::treasuryCurrent);
    EXPECT_TRUE(state.pendingRows.empty()) << "the previous year's rows are dropped";
    for (std::size_t tenor = 0; tenor < market_content::tenorCount; ++tenor) {
        EXPECT_EQ(state.tenorCursor, tenor);
        EXPECT_EQ(answer(tenor == 8 ? 200 : 404, tenor == 8 ? std::string_view{*series} : ""),
                  MonitorStage::fred);
    }
    EXPECT_EQ(state.curveSource, market_panels::fredLabel);
    EXPECT_TRUE(state.currentCurve.yields[8]);
    EXPECT_TRUE(state.failed) << "only one tenor: a partial curve";
    EXPECT_EQ(state.statusText, "Latest observation has a partial curve; missing tenors are left blank.");
}

TEST_F(MonitorReplies, BothCurveSourcesFailingKeepsTheShownCurve) {
    open(true);
    const market_content::CurveRow shown = state.currentCurve;
    answer(503, "");
    answer(503, "");
    for (std::size_t tenor = 0; tenor < market_content::tenorCount; ++tenor) answer(503, "");
    EXPECT_TRUE(state.failed);
    EXPECT_EQ(state.statusText, std::string{market_panels::treasuryLabel} +
                                    " and FRED unavailable; previous yield curve retained.");
    EXPECT_EQ(state.currentCurve, shown);
    EXPECT_EQ(state.nextRefresh, now + market_panels::curveInterval);
    EXPECT_EQ(state.pendingStage, MonitorStage::none);
}

TEST_F(MonitorReplies, AClockOutOfRangeChangesNothingElse) {
    open(false);
    auto request = state.nextRequest(registry, tokens, now);
    ASSERT_TRUE(request && *request);
    EXPECT_EQ(receive(state, registry, 200, twoHeadlines, 10, {}), base::Error::InvalidSelection);
    EXPECT_FALSE(state.feed);
    EXPECT_TRUE(state.inFlight);
}

} // namespace
} // namespace market::monitor_replies
