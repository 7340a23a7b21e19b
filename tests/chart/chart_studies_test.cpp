#include "chart/chart_studies.hpp"

#include "chart/chart.hpp"
#include "json/write.hpp"

#include <gtest/gtest.h>

namespace chart::chart_studies {
namespace {

std::string text(const Result<Spec>& spec) {
    return spec ? label(*spec) : std::string{base::errorName(spec.error())};
}

TEST(StudySpec, ReadsTheStudyWords) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"sma", "SMA 20"},
        {"SMA 50", "SMA 50"},
        {"Sma 50 9", "UnexpectedStudyArgument"},
        {"sma 0", "InvalidStudyPeriod"},
        {"sma 1000001", "InvalidStudyPeriod"},
        {"sma 1_000", "SMA 1000"},
        {"sma +7", "SMA 7"},
        {"sma -5", "InvalidStudyPeriod"},
        {"sma -0", "InvalidStudyPeriod"},
        {"sma 18446744073709551616", "InvalidStudyPeriod"},
        {"ema\t9", "EMA 9"},
        {"rsi", "RSI 14"},
        {"bb", "BB 20 2"},
        {"boll 10 2.5", "BB 10 2.5"},
        {"bollinger 20 1e1", "BB 20 10"},
        {"bb 20 0", "InvalidStudyDeviation"},
        {"bb 20 100.5", "InvalidStudyDeviation"},
        {"bb 20 100", "BB 20 100"},
        {"bb 20 x", "InvalidStudyDeviation"},
        {"bb 20 inf", "InvalidStudyDeviation"},
        {"bb 0 0", "InvalidStudyPeriod"},
        {"macd", "MACD 12 26 9"},
        {"macd 5", "MACD 5 26 9"},
        {"macd 12 26 9 1", "UnexpectedStudyArgument"},
        {"vwap", "VWAP"},
        {"vwap 1", "UnexpectedStudyArgument"},
        {"wma", "UnknownStudy"},
        {"smaa", "UnknownStudy"},
    };
    for (const auto& [input, expected] : cases) {
        const std::size_t space = std::min(input.find_first_of(" \t"), input.size());
        EXPECT_EQ(text(parse(input.substr(0, space), input.substr(space))), expected) << input;
    }
}

TEST(StudyList, KeepsOneStudyOfEachKindButAveragesOfManyPeriods) {
    List list;
    ASSERT_TRUE(list.append(Sma{20}));
    ASSERT_TRUE(list.append(Sma{50}));
    ASSERT_TRUE(list.append(Bollinger{20, 2}));
    EXPECT_EQ(list.append(Sma{20}).error(), Error::DuplicateStudy);
    EXPECT_EQ(list.append(Bollinger{10, 3}).error(), Error::DuplicateStudy);
    EXPECT_TRUE(list.contains(Bollinger{20, 2}));
    EXPECT_FALSE(list.contains(Bollinger{20, 3}));

    List full;
    for (std::uint64_t period = 1; period <= maxStudies; ++period) ASSERT_TRUE(full.append(Ema{period}));
    EXPECT_EQ(full.append(Sma{99}).error(), Error::StudyLimit);
    EXPECT_EQ(full.append(Sma{0}).error(), Error::InvalidStudyPeriod); // the argument is named first
}

TEST(StudyList, ReadsAndWritesThePromptText) {
    const auto four = parseList("  SMA 7; EMA 9, BB 20 2\nRSI 14 \r\n");
    ASSERT_TRUE(four);
    EXPECT_EQ(*four->format(), "SMA 7; EMA 9; BB 20 2; RSI 14");
    EXPECT_EQ(*parseList(*four->format()), *four);
    EXPECT_EQ(parseList("SMA 7;;")->size(), 1u);
    EXPECT_TRUE(parseList("NONE")->empty());
    EXPECT_TRUE(parseList(" \n")->empty());
    EXPECT_EQ(parseList("sma 7; sma 7").error(), Error::DuplicateStudy);
    EXPECT_EQ(parseList("sma 7; wma").error(), Error::UnknownStudy);
    EXPECT_EQ(*parseList("bb 20 2.25")->format(), "BB 20 2.25");
}

TEST(StudyList, RoundTripsThroughTheDocument) {
    const List list = *List::of(std::vector<Spec>{Sma{20}, Vwap{}, Bollinger{20, 2.5}, Macd{5, 35, 5}});
    json::Writer writer;
    writeSpec(writer, Sma{20});
    EXPECT_EQ(writer.text(), R"({"sma":{"period":20}})");
    json::Writer vwap;
    writeSpec(vwap, Vwap{});
    EXPECT_EQ(vwap.text(), R"({"vwap":{}})");

    json::Writer document;
    writeList(document, list);
    const json::Value value = *json::parse(document.text());
    EXPECT_EQ(value.find("items")->asArray()->size(), maxStudies);
    EXPECT_EQ(*readList(value), list);

    const std::pair<std::string_view, Error> bad[] = {
        {R"({"items":[{"wma":{"period":2}}],"len":1})", Error::UnknownStudy},
        {R"({"items":[{"sma":{"period":2},"ema":{}}],"len":1})", Error::UnknownStudy},
        {R"({"items":[{"sma":{"period":0}}],"len":1})", Error::InvalidStudyPeriod},
        {R"({"items":[{"sma":{"period":"x"}}],"len":1})", Error::UnexpectedToken},
        {R"({"items":[{"rsi":{}},{"rsi":{"period":3}}],"len":2})", Error::DuplicateStudy},
        {R"({"items":[],"len":1})", Error::MissingField},
        {R"({"items":[],"len":17})", Error::StudyLimit},
    };
    for (const auto& [text, error] : bad) EXPECT_EQ(readList(*json::parse(text)).error(), error) << text;
}

TEST(ChartStudies, FollowTheFlagsUntilTheListIsSet) {
    chart::State state;
    EXPECT_EQ(*state.studyList().format(), "SMA 20; SMA 50");

    ASSERT_TRUE(state.toggleStudy(Sma{20}));
    EXPECT_EQ(*state.studyList().format(), "SMA 50");
    EXPECT_FALSE(state.indicators[0]);
    ASSERT_TRUE(state.toggleStudy(Rsi{14}));
    ASSERT_TRUE(state.toggleStudy(Ema{9}));
    ASSERT_TRUE(state.toggleStudy(Rsi{21})); // replaces RSI 14 where it stood
    EXPECT_EQ(*state.studyList().format(), "SMA 50; RSI 21; EMA 9");
    EXPECT_FALSE(state.indicators[5]);
    ASSERT_TRUE(state.toggleStudy(Vwap{}));
    EXPECT_TRUE(state.indicators[3]);
    ASSERT_TRUE(state.toggleStudy(Vwap{}));
    EXPECT_EQ(*state.studyList().format(), "SMA 50; RSI 21; EMA 9");
    EXPECT_EQ(state.toggleStudy(Bollinger{20, 0}).error(), Error::InvalidStudyDeviation);

    const std::vector<Spec> bad = {Sma{5}, Sma{5}};
    EXPECT_EQ(state.setStudies(bad).error(), Error::DuplicateStudy);
    EXPECT_EQ(*state.studyList().format(), "SMA 50; RSI 21; EMA 9"); // unchanged

    const std::vector<Spec> presetsOnly = {Macd{}, Sma{20}};
    ASSERT_TRUE(state.setStudies(presetsOnly));
    EXPECT_EQ(state.indicators, (chart::IndicatorFlags{true, false, false, false, false, false, true}));

    state.clearStudies();
    EXPECT_TRUE(state.studyList().empty());
    EXPECT_EQ(state.indicators, chart::IndicatorFlags{});

    chart::State full;
    full.clearStudies();
    for (std::uint64_t period = 1; period <= maxStudies; ++period) ASSERT_TRUE(full.toggleStudy(Ema{period}));
    EXPECT_EQ(full.toggleStudy(Sma{3}).error(), Error::StudyLimit);
    EXPECT_EQ(full.studyList().size(), maxStudies);
}

} // namespace
} // namespace chart::chart_studies
