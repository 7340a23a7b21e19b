#include "chart/chart_document.hpp"

#include "chart_fixture.hpp"

#include <gtest/gtest.h>

namespace chart::chart_document {
namespace {

std::string document(const chart::State& state) {
    json::Writer writer;
    writer.beginObject();
    writeMembers(writer, state);
    writer.key("compare"); // the pane's own member beside the chart's
    writer.string("SPY");
    writer.endObject();
    return writer.take();
}

TEST(ChartDocument, RoundTripsTheChartsSettings) {
    chart::State state;
    EXPECT_EQ(
        document(state),
        R"({"chart_type":"candles","log_scale":false,"show_volume":true,"show_congress":true,)"
        R"("show_heatmap":false,"show_profile":false,"show_delta":false,"show_footprint":false,"magnet":false,)"
        R"("indicators":{"sma20":true,"sma50":true,"ema20":false,"vwap":false,"bollinger":false,"rsi":false,)"
        R"("macd":false},"studies":null,"vwap_anchor":"month","drawings":[],"compare":"SPY"})");

    state.chartType = chart::ChartType::area;
    state.logScale = true;
    state.vwapAnchor = study_values::VwapAnchor::day;
    state.drawings.push_back({chart::DrawTool::fib, {86400, 1.5}, {172800, 2.5}});
    const std::vector<chart_studies::Spec> studies = {chart_studies::Rsi{14}, chart_studies::Ema{9}};
    ASSERT_TRUE(state.setStudies(studies));

    chart::State restored;
    ASSERT_TRUE(read(*json::parse(document(state)), restored));
    EXPECT_EQ(restored.chartType, chart::ChartType::area);
    EXPECT_TRUE(restored.logScale);
    EXPECT_EQ(restored.vwapAnchor, study_values::VwapAnchor::day);
    EXPECT_EQ(restored.drawings, state.drawings);
    EXPECT_EQ(restored.studies, state.studies);
    EXPECT_EQ(restored.indicators, (chart::IndicatorFlags{false, false, false, false, false, true, false}));
}

TEST(ChartDocument, RefusesBadMembersAndKeepsTheChart) {
    const std::pair<std::string_view, base::Error> cases[] = {
        {R"({"chart_type":"pie"})", base::Error::InvalidEnumTag},
        {R"({"magnet":1})", base::Error::UnexpectedToken},
        {R"({"drawings":[{"tool":"trend","a":{"ts":"x"}}]})", base::Error::UnexpectedToken},
        {R"({"log_scale":true,"studies":{"items":[{"sma":{"period":5}},{"sma":{"period":5}}],"len":2}})",
         base::Error::DuplicateStudy},
    };
    for (const auto& [text, error] : cases) {
        chart::State state;
        const auto result = read(*json::parse(text), state);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error(), error) << text;
        EXPECT_FALSE(state.logScale) << text;
        EXPECT_FALSE(state.studies) << text;
    }
}

TEST(ChartSeries, StaysOnTheSameBarsWhenTheSeriesChanges) {
    using ::chart::testing::day;
    auto series = ::chart::testing::seriesOf(100, 100 * day);
    chart::State state = ::chart::testing::framed(series);
    state.first = 10;
    state.visible = 20;

    // Older bars arrive in front: the view moves right by their number.
    const history::series::Shape before = history::series::Shape::of(*series);
    auto older = ::chart::testing::seriesOf(30, 70 * day);
    series->bars.insert(series->bars.begin(), older->bars.begin(), older->bars.end());
    series->revision = 2;
    state.seriesChanged(before, series);
    EXPECT_DOUBLE_EQ(state.first, 40);
    EXPECT_EQ(state.barCount, 130u);

    // A view on the newest bar follows a streamed bar.
    state.first = 115;
    const history::series::Shape full = history::series::Shape::of(*series);
    series->bars.push_back({series->bars.back().time + day, 1, 1, 1, 1, 1});
    series->revision = 3;
    state.seriesChanged(full, series);
    EXPECT_DOUBLE_EQ(state.first, 116);
    state.synchronize(::chart::testing::paneWidth, ::chart::testing::paneHeight, series);
    EXPECT_DOUBLE_EQ(state.first, 116); // no refit at the next frame

    // A chart following a range refits.
    state.rangeFit = 1;
    const history::series::Shape grown = history::series::Shape::of(*series);
    series->bars.push_back({series->bars.back().time + day, 1, 1, 1, 1, 1});
    state.seriesChanged(grown, series);
    EXPECT_EQ(state.rangeFit, 1);
    EXPECT_DOUBLE_EQ(state.visible, 6 + 3);
}

} // namespace
} // namespace chart::chart_document
