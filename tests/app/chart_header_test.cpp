#include "app/charts/chart_header.hpp"
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>

namespace {

using app::chart_header::Segments;

// Points per character: the key's larger type, the name's and the source's.
constexpr double titlePoints = 9;
constexpr double detailPoints = 6;
constexpr double gap = 10;

double characters(std::string_view text) {
    double count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

const app::chart_header::TitleMeasures measures{
    [](std::string_view text) { return characters(text) * titlePoints; },
    [](std::string_view text) { return characters(text) * detailPoints; },
    [](std::string_view text) { return characters(text) * detailPoints; },
};

constexpr std::array<std::string_view, 3> sources = {"Source: Sample data, not market prices",
                                                     "Sample data, not market prices", "Sample data"};
const app::chart_header::TitleTexts texts{"BTCUSD", "Bitcoin / US Dollar", sources};

// The source's longer forms give way first, then the name, then the key, then the source.
TEST(ChartHeader, TitleRowGivesWayInOrder) {
    const std::tuple<double, std::string_view, std::string_view, std::string_view> cases[] = {
        {500, "BTCUSD", "Bitcoin / US Dollar", sources[0]},
        {416, "BTCUSD", "Bitcoin / US Dollar", sources[0]},
        {380, "BTCUSD", "Bitcoin / US Dollar", sources[1]},
        {260, "BTCUSD", "Bitcoin / US Dollar", sources[2]},
        {200, "BTCUSD", "Bitcoin /…", sources[2]},
        {140, "BTCUSD", "", sources[2]},
        {120, "BTC…", "", sources[2]},
        {100, "B…", "", sources[2]},
        {70, "", "", sources[2]},
        {30, "BT…", "", ""},
        {0, "", "", ""},
    };
    for (const auto& [room, title, name, source] : cases) {
        const auto row = app::chart_header::titleRow(texts, 20, 20 + room, gap, measures);
        EXPECT_EQ(row.title, title) << room;
        EXPECT_EQ(row.name, name) << room;
        EXPECT_EQ(row.source, source) << room;
    }
}

// At every width the parts keep their gaps and stay within the row.
TEST(ChartHeader, TitleRowNeverOverlaps) {
    for (double room = 0; room <= 600; room += 3) {
        const double right = 20 + room;
        const auto row = app::chart_header::titleRow(texts, 20, right, gap, measures);
        const double titleEnd = 20 + measures.title(row.title);
        EXPECT_LE(titleEnd, right) << room;
        const double after = row.title.empty() ? 20 : titleEnd + gap;
        if (!row.name.empty()) {
            EXPECT_GE(row.nameX, after) << room;
            EXPECT_LE(row.nameX + measures.name(row.name), (row.source.empty() ? right : row.sourceX - gap))
                << room;
        }
        if (!row.source.empty()) {
            EXPECT_GE(row.sourceX, after) << room;
            EXPECT_DOUBLE_EQ(row.sourceX + measures.source(row.source), right) << room;
        }
    }
}

TEST(ChartHeader, FittedCutsAtCharacters) {
    const auto measure = measures.name;
    const std::tuple<std::string_view, double, std::string_view> cases[] = {
        {"Zürich", 36, "Zürich"},
        {"Zürich", 30, "Züri…"},
        {"Zü rich", 24, "Zü…"},
        {"Zürich", 5, ""},
    };
    for (const auto& [text, width, expected] : cases) {
        const std::string fitted = app::chart_header::fitted(text, width, measure);
        EXPECT_EQ(fitted, expected) << text << " " << width;
        EXPECT_TRUE(base::utf8::valid(fitted));
    }
}

// A narrow pane takes the longest form that fits, and the last one shortened when none does.
TEST(ChartHeader, FirstFittingTakesTheLongestForm) {
    const std::array<std::string, 3> forms = {"US Treasury yield curve", "Treasury yield curve",
                                              "Yield curve"};
    const auto measure = measures.name;
    const std::tuple<double, std::string_view> cases[] = {
        {200, "US Treasury yield curve"},
        {138, "US Treasury yield curve"},
        {137, "Treasury yield curve"},
        {100, "Yield curve"},
        {48, "Yield c…"},
        {3, ""},
    };
    for (const auto& [width, expected] : cases)
        EXPECT_EQ(app::chart_header::firstFitting(forms, width, measure), expected) << width;
    EXPECT_EQ(app::chart_header::firstFitting({}, 100, measure), "");
}

TEST(ChartHeader, SegmentRowDropsChoicesInOrder) {
    const app::chart_header::SegmentWidths widths{.segments = 500, .choice = 86, .range = 52, .gap = 8};
    const std::pair<double, Segments> cases[] = {
        {600, Segments::rows},      {300, Segments::bothChoices}, {200, Segments::intervalChoice},
        {100, Segments::rangeOnly}, {60, Segments::none},
    };
    for (const auto& [right, shown] : cases)
        EXPECT_EQ(app::chart_header::segmentRow(widths, 20, right), shown) << right;
}

} // namespace
