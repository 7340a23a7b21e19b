#include "ui/text_fit.hpp"

#include "support/recording_kesto.hpp"
#include "ui/icons.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using recording_kesto::Kind;
using ::testing::ElementsAre;
namespace pd = ui::text_fit;

TEST(PortfolioNumber, FormatsFixedWithGroupedDigits) {
    struct Case {
        std::optional<double> value;
        unsigned digits;
        std::string text;
    };
    const Case cases[] = {
        {0, 2, "0.00"},
        {1234567.891, 2, "1,234,567.89"},
        {-1234.5, 2, "-1,234.50"},
        {999.995, 2, "1,000.00"},
        {123, 0, "123"},
        {1000, 0, "1,000"},
        {100000, 1, "100,000.0"},
        {2.5, 0, "3"},
        {0.125, 2, "0.13"},
        {2.675, 2, "2.68"},
        {-0.004, 2, "0.00"},
        {-0.005, 2, "-0.01"},
        {0.00012345, 8, "0.00012345"},
        {1e-9, 4, "0.0000"},
        {std::nullopt, 2, "\u2014"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "\u2014"},
        {std::numeric_limits<double>::infinity(), 2, "\u2014"},
        {1e300, 2, "\u2014"},
    };
    for (const Case& c : cases) EXPECT_EQ(pd::number(c.value, c.digits), c.text) << c.text;
}

TEST(PortfolioNumber, AnswersMissingWhenTheTextDoesNotFit) {
    EXPECT_EQ(pd::number(1234.5, 2, 8), "1,234.50");
    EXPECT_EQ(pd::number(1234.5, 2, 7), "\u2014");
    EXPECT_EQ(pd::number(1, 200, 64), "\u2014");
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { recording_kesto::reset(); }

    ui::Context context;
};

// With the recording metrics a character of size 11 is 6.05 points wide, "Mg" 12.1, so lines are
// max(15.125, 18) = 18 apart.
TEST_F(TextLayoutTest, WrapsAtSpacesAndInsideOverlongWords) {
    // 28 + 10 characters of 6.05: lines of at most 10 characters.
    const double outer = 28 + 60.6;
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three four", {"one two", "three four"}},
        {"abcdefghijklmnop", {"abcdefghij", "klmnop"}},
        {"ab abcdefghijklmnop x", {"ab", "abcdefghij", "klmnop x"}},
        {"first\n\nthird", {"first", "", "third"}},
        {"caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9", {"caf\xC3\xA9 caf\xC3\xA9", "caf\xC3\xA9"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        recording_kesto::reset();
        const double height = pd::wrappedText(context, c.text, 0xFFFFFFFF, 20, outer, 100, 0, 1000);
        EXPECT_EQ(recording_kesto::drawnTexts(), c.lines) << c.text;
        EXPECT_DOUBLE_EQ(height, 18.0 * static_cast<double>(c.lines.size())) << c.text;
    }
}

TEST_F(TextLayoutTest, SkipsLinesOutsideTheClipButCountsThem) {
    context.verticalScale = 1.2;
    const double height = pd::wrappedText(context, "aa bb cc dd ee", 0xFFFFFFFF, 20, 28 + 12.2, 0, 20, 40);

    EXPECT_DOUBLE_EQ(height, 90);
    // Lines at 0, 18, 36, 54 and 72: the first ends above the clip, the fourth starts below it.
    EXPECT_THAT(recording_kesto::drawnTexts(), ElementsAre("bb", "cc"));
    const auto calls = recording_kesto::callsOf(Kind::text);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_DOUBLE_EQ(calls[0].y, 18 * 1.2);
    EXPECT_DOUBLE_EQ(calls[1].y, 36 * 1.2);
}

TEST_F(TextLayoutTest, ShrinksMonoTextToFit) {
    context.verticalScale = 0.82;
    // 10 characters at size 12 are 72 points wide in the data font.
    pd::fittedMono(context, ui::Weight::medium, 0x112233FF, "0123456789", 5, 100, 36, 12);
    pd::fittedMono(context, ui::Weight::medium, 0x112233FF, "0123456789", 5, 100, 100, 12);
    pd::fittedMono(context, ui::Weight::medium, 0x112233FF, "0123456789", 5, 100, 1, 12);

    const auto calls = recording_kesto::callsOf(Kind::text);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0].mono);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_DOUBLE_EQ(calls[0].size, 6);
    EXPECT_DOUBLE_EQ(calls[0].y, 82);
    EXPECT_DOUBLE_EQ(calls[1].size, 12);
    EXPECT_DOUBLE_EQ(calls[2].size, pd::minFittedSize);
}

// Straight edges on half points stay sharp at 1x and 2x wherever the box lands.
TEST_F(TextLayoutTest, DrawsIconsOnTheHalfPointGrid) {
    context.verticalScale = 0.82;
    auto onGrid = [](double value) { return std::fmod(value * 2, 1.0) == 0; };
    for (std::uint8_t number = 0; number < 5; ++number) {
        recording_kesto::reset();
        const auto icon = ui::icons::fromNumber(number);
        ASSERT_TRUE(icon.has_value());
        ui::icons::draw(context, *icon, 0xF3F3F5FF, {100.3, 7.7, 26, 22});
        ASSERT_FALSE(recording_kesto::calls().empty()) << int(number);
        for (const auto& call : recording_kesto::calls()) {
            if (call.kind != Kind::rect && call.kind != Kind::stroke && call.kind != Kind::clip) continue;
            EXPECT_TRUE(onGrid(call.x) && onGrid(call.y) && onGrid(call.w) && onGrid(call.h)) << int(number);
        }
    }
    EXPECT_EQ(ui::icons::fromNumber(5), std::nullopt);
}

} // namespace
