#include "boundary/kesto.h"
#include "platform/kesto/clock.hpp"
#include "platform/kesto/smoke.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

TEST(TextSettings, SetFontsTakesOnlyValidChoices) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        uint32_t interfaceFamily;
        uint32_t dataFamily;
        double scale;
        int32_t applied;
    };
    const Case cases[] = {
        {0, 0, 0.8, 1}, {1, 0, 1.4, 1},      {0, 0, 1.0, 1}, {0, 0, 0.79, 0}, {0, 0, 1.41, 0},
        {0, 0, nan, 0}, {0, 0, infinity, 0}, {2, 0, 1.0, 0}, {0, 5, 1.0, 0},  {0, 0xFFFFFFFF, 1.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kesto_set_fonts(c.interfaceFamily, c.dataFamily, c.scale), c.applied)
            << c.interfaceFamily << " " << c.dataFamily << " " << c.scale;
    }
}

TEST(TextSettings, DataFamilyAvailability) {
    EXPECT_EQ(kesto_font_available(-1), 0);
    EXPECT_EQ(kesto_font_available(5), 0);
    EXPECT_EQ(kesto_font_available(0), 1);
    // Hack comes installed with the program's packages, so the data font can be chosen.
    EXPECT_EQ(kesto_font_available(4), 1);
    EXPECT_EQ(kesto_set_fonts(0, 4, 1.0), 1);
    // A missing family is reported, so the core falls back to the system's monospaced font.
    for (int32_t family = 1; family <= 3; ++family) {
        if (kesto_font_available(family) == 0) {
            EXPECT_EQ(kesto_set_fonts(0, static_cast<uint32_t>(family), 1.0), 0);
        }
    }
    EXPECT_EQ(kesto_set_fonts(0, 0, 1.0), 1);
}

TEST(TextSettings, ScaleGrowsText) {
    ASSERT_EQ(kesto_set_fonts(0, 0, 1.0), 1);
    const double regular = kesto_text_width(0, 0, "Watchlist", 12);
    ASSERT_EQ(kesto_set_fonts(0, 0, 1.4), 1);
    const double scaled = kesto_text_width(0, 0, "Watchlist", 12);
    ASSERT_EQ(kesto_set_fonts(0, 0, 1.0), 1);
    EXPECT_GT(regular, 0);
    EXPECT_NEAR(scaled / regular, 1.4, 0.08);
    EXPECT_EQ(kesto_text_width(0, 0, nullptr, 12), 0);
    EXPECT_EQ(kesto_text_width(0, 0, "\xC3", 12), 0);
}

TEST(Clock, FormatsTimeAndDate) {
    std::tm time{};
    time.tm_year = 124;
    time.tm_mon = 1;
    time.tm_mday = 5;
    time.tm_wday = 1;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    char out[32];
    EXPECT_EQ(kesto::clock::format(time, false, out, sizeof out), 8u);
    EXPECT_STREQ(out, "09:05:03");
    EXPECT_EQ(kesto::clock::format(time, true, out, sizeof out), 19u);
    EXPECT_STREQ(out, "Mon 05 Feb 09:05:03");
    // A buffer too small for the text holds an empty string.
    EXPECT_EQ(kesto::clock::format(time, false, out, 8), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(kesto_clock(nullptr, 10, 0), 0u);
    EXPECT_EQ(kesto_clock(out, 0, 0), 0u);
    EXPECT_EQ(kesto_clock(out, sizeof out, 0), 8u);
}

TEST(SmokeRun, ReadsOnlyAWholeNumberOfSeconds) {
    const std::pair<std::string_view, std::optional<int>> cases[] = {
        {"1", 1},
        {" 600 ", 600},
        {"+5", 5},
        {"\t30\n", 30},
        {"0", std::nullopt},
        {"601", std::nullopt},
        {"5s", std::nullopt},
        {" ", std::nullopt},
        {"-3", std::nullopt},
        {"1 2", std::nullopt},
        {"+", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) EXPECT_EQ(kesto::smoke::parseSeconds(text), seconds) << text;
    const kesto::smoke::Schedule one = kesto::smoke::scheduleFor(1);
    EXPECT_NEAR(one.compact, 1.0 / 3, 1e-9);
    EXPECT_NEAR(one.restore, 2.0 / 3, 1e-9);
    EXPECT_EQ(one.quit, 1);
    const kesto::smoke::Schedule long_ = kesto::smoke::scheduleFor(600);
    EXPECT_EQ(long_.compact, 1.0);
    EXPECT_EQ(long_.restore, 2.0);
}

} // namespace

#include "platform/kesto/screen_coordinates.hpp"

namespace {

TEST(ScreenCoordinates, UpwardFromThePrimaryScreensBottomLeft) {
    const QRect primary(0, 0, 1920, 1200);
    EXPECT_EQ(kesto::screen::ToUpward(QRectF(100, 50, 300, 200), primary), QRectF(100, 950, 300, 200));
    EXPECT_EQ(kesto::screen::ToUpward(QPointF(10, 1200), primary), QPointF(10, 0));
    const QRect offset(-1920, 100, 1920, 1080);
    const QRectF rect(-1500, 400, 640, 480);
    EXPECT_EQ(kesto::screen::FromUpward(kesto::screen::ToUpward(rect, offset), offset), rect);
}

} // namespace
