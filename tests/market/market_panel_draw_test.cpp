// The news and yield-curve bodies over the recording native layer: their texts, their controls
// and the measures that scrolling relies on.
#include "market/market_panel_draw.hpp"

#include "support/recording_kesto.hpp"
#include "ui/frame.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace market::market_panel_draw {
namespace {

using action_range::MonitorPanel;

using market_panels::State;
using recording_kesto::Kind;

constexpr std::int64_t now = 1'790'000'000;

class PanelDraw : public ::testing::Test {
protected:
    void SetUp() override { recording_kesto::reset(); }

    securities::Registry registry;
    ui::Context context;
    State state;

    void news(std::size_t count, std::string_view title = "Headline") {
        ASSERT_TRUE(state.open(registry, false, 0, false, now));
        market_content::NewsFeed feed;
        for (std::size_t i = 0; i < count; ++i)
            feed.items.push_back(
                {std::string{title}, "Wire", "https://n.example/" + std::to_string(i), now - 60, {}});
        state.feed = std::move(feed);
        state.rebuildNews();
        state.pendingStage = market_panels::MonitorStage::none;
    }
    std::vector<recording_kesto::Call> controls() { return recording_kesto::callsOf(Kind::control); }
};

TEST(PanelTexts, ChangesAndSpreadsInBasisPoints) {
    EXPECT_EQ(bpText(4.0, 4.054), "-5.4");
    EXPECT_EQ(bpText(4.1, 4.0), "+10.0");
    EXPECT_EQ(bpText(4.1, std::nullopt), "n/a");
    market_content::CurveRow curve;
    curve.yields[8] = 4.2;
    EXPECT_EQ(spreadText("2s10s", curve, 8, 4), "2s10s n/a");
    curve.yields[4] = 3.85;
    EXPECT_EQ(spreadText("2s10s", curve, 8, 4), "2s10s +35.0bp");
}

TEST(PanelTexts, HeadlineAges) {
    const std::pair<std::int64_t, std::string_view> cases[] = {
        {3599, "59m"},
        {3600, "1h"},
        {86399, "23h"},
        {86400, "Sep 20"},
    };
    for (const auto& [age, text] : cases) EXPECT_EQ(ageText(now, now - age), text) << age;
    EXPECT_EQ(ageText(now, 0), "\u2014");
}

TEST(PanelTexts, HeadlinesWrapAtSpacesAndNeverInsideACharacter) {
    recording_kesto::reset();
    EXPECT_EQ(newsRowHeight("   ", 250), 39);
    EXPECT_EQ(newsRowHeight("Short", 250), 39);
    const std::string longTitle(60, 'x');
    EXPECT_GT(newsRowHeight(longTitle + " " + longTitle, 250), 39);
    const std::string wide = "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9";
    const std::size_t cut = headlineLine(wide, 20);
    EXPECT_GT(cut, 0u);
    EXPECT_EQ(cut % 2, 0u) << "two-byte characters stay whole";
    const std::size_t spaced =
        headlineLine("alpha beta gamma delta", recording_kesto::textWidth("alpha beta ga", false, 13));
    EXPECT_EQ(spaced, std::string_view{"alpha beta"}.size());
}

TEST_F(PanelDraw, OnlyTheFirstEightyHeadlinesGetControlsWithTheirMenu) {
    news(85);
    drawBody(context, state, 600, 20000);
    std::size_t rows = 0;
    for (const auto& call : controls())
        if (call.action >= action_range::id(MonitorPanel::firstHeadline) &&
            call.action < action_range::id(MonitorPanel::firstHeadline) + 80)
            ++rows;
    EXPECT_EQ(rows, 80u);
    EXPECT_EQ(state.visibleCount, 80u);
    const auto menus = recording_kesto::callsOf(Kind::controlMenu);
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus.front().text, R"(["Open in Browser","Copy Link"])");
}

TEST_F(PanelDraw, EmptyListsSayWhy) {
    ASSERT_TRUE(state.open(registry, false, 0, true, now));
    drawBody(context, state, 400, 400);
    EXPECT_THAT(recording_kesto::drawnTexts(), testing::Contains("News is unavailable offline."));
    recording_kesto::reset();
    news(3);
    state.filter = "zzz";
    state.rebuildNews();
    drawBody(context, state, 400, 400);
    EXPECT_THAT(recording_kesto::drawnTexts(), testing::Contains("No headlines match this filter."));
}

TEST_F(PanelDraw, ScrollLimits) {
    news(10);
    const double rows = 10 * newsRowHeight("Headline", 200);
    EXPECT_EQ(maxScroll(state, 200, 180), static_cast<std::uint64_t>(std::max(rows + 136, 300.0) - 180));
    EXPECT_EQ(maxScroll(state, 199, 500), 0u);
    ASSERT_TRUE(state.open(registry, true, 0, false, now));
    EXPECT_EQ(maxScroll(state, 400, 250), 800u - 250u) << "a compact curve scrolls its whole body";
}

TEST_F(PanelDraw, TheCurveShowsSixTenorLabelsUpTo650Points) {
    ASSERT_TRUE(state.open(registry, true, 0, false, now));
    const auto labels = [&](double width) {
        recording_kesto::reset();
        drawBody(context, state, width, 700);
        std::size_t count = 0;
        for (const auto& call : recording_kesto::callsOf(Kind::text))
            if (call.size == 9 && call.mono && (call.text.ends_with("M") || call.text.ends_with("Y")) &&
                call.text.size() <= 3)
                ++count;
        return count;
    };
    EXPECT_EQ(labels(650), 6u);
    EXPECT_EQ(labels(651), 11u);
    std::size_t tenorRows = 0;
    for (const auto& call : controls())
        if (call.action >= action_range::id(MonitorPanel::firstTenor) &&
            call.action <= action_range::id(MonitorPanel::firstTenor) + 10)
            ++tenorRows;
    EXPECT_GT(tenorRows, 0u);
    EXPECT_THAT(recording_kesto::drawnTexts(), testing::Contains("1M CHG(bp)"));
}

} // namespace
} // namespace market::market_panel_draw
