#include "boundary/kesto.h"
#include "platform/kesto/native.hpp"
#include "platform/kesto/toasts.hpp"

#include <QAccessible>
#include <QImage>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using kesto::toasts::Entry;
using kesto::toasts::Tone;

std::string toast(std::string_view title, std::string_view message, std::string_view tone) {
    return R"({"title":")" + std::string{title} + R"(","message":")" + std::string{message} +
           R"(","tone":")" + std::string{tone} + R"("})";
}

std::vector<std::string> titlesOf(const std::optional<std::vector<Entry>>& entries) {
    std::vector<std::string> titles;
    for (const Entry& entry : entries.value_or(std::vector<Entry>{}))
        titles.push_back(entry.title.toStdString());
    return titles;
}

TEST(ToastList, KeepsWellFormedEntriesInOrder) {
    const std::string list = "[" + toast("one", "m", "success") + "," + toast("two", "m", "warning") + ",7," +
                             R"({"title":"three","message":1,"tone":"error"},)" +
                             toast("four", "m", "error") + "," + toast("five", "m", "alert") + "]";
    const auto entries = kesto::toasts::ReadList(list);
    EXPECT_THAT(titlesOf(entries), testing::ElementsAre("one", "four", "five"));
    EXPECT_EQ((*entries)[1].tone, Tone::error);
    EXPECT_EQ((*entries)[2].tone, Tone::alert);
}

TEST(ToastList, RefusesTextsThatAreNoList) {
    for (const std::string_view text : {R"({"title":"a"})", "not json", "", "[1,"})
        EXPECT_FALSE(kesto::toasts::ReadList(text)) << text;
    const std::string tooLong = "[" + std::string(kesto::toasts::maxListBytes, ' ') + "]";
    EXPECT_FALSE(kesto::toasts::ReadList(tooLong));
}

TEST(ToastList, ReadsMalformedUtf8AsReplacementCharacters) {
    const auto entries = kesto::toasts::ReadList("[" + toast("bad \xFF", "m", "alert") + "," +
                                                 toast("next", "m", "success") + "]");
    EXPECT_THAT(titlesOf(entries), testing::ElementsAre("bad \xEF\xBF\xBD", "next"));
}

// Cards over a plain content view of the given size, as over the main window's root.
class ToastCards : public ::testing::Test {
protected:
    void SetUp() override {
        kesto::EnsureApplication();
        content_ = std::make_unique<QWidget>();
        below_ = new QPushButton(content_.get());
    }
    void TearDown() override {
        show("[]");
        content_.reset();
    }

    void resize(int width, int height) {
        content_->resize(width, height);
        below_->setGeometry(0, 0, width, height);
    }

    // Hands the list over as the core does, then refreshes over this content.
    void show(const std::string& list) {
        kesto_set_toasts_json(list.c_str());
        kesto::toasts::RefreshOn(content_.get());
    }

    std::vector<QRect> frames() const {
        std::vector<QRect> out;
        if (kesto::toasts::Overlay() == nullptr || !kesto::toasts::Overlay()->isVisibleTo(content_.get()))
            return out;
        for (const auto* card : kesto::toasts::Overlay()->cards()) out.push_back(card->geometry());
        return out;
    }

    std::unique_ptr<QWidget> content_;
    QPushButton* below_ = nullptr;
};

TEST_F(ToastCards, StackInTheTopRightCorner) {
    const struct {
        int width;
        QRect first;
    } cases[] = {
        {300, QRect(12, 10, 276, 50)},
        {1440, QRect(1008, 10, 420, 50)},
    };
    for (const auto& [width, first] : cases) {
        resize(width, 800);
        show("[" + toast("Congress Alert", "Bought", "alert") + "," + toast("Saved", "Layout", "success") +
             "]");
        const auto placed = frames();
        ASSERT_EQ(placed.size(), 2u) << width;
        EXPECT_EQ(placed[0], first) << width;
        EXPECT_EQ(placed[1].top(), first.bottom() + 1 + 8) << width;
    }
}

TEST_F(ToastCards, AnEmptyListHidesThemAndAnObjectLeavesThem) {
    resize(800, 600);
    show("[" + toast("a", "m", "alert") + "]");
    ASSERT_EQ(frames().size(), 1u);
    show(R"({"title":"a"})");
    EXPECT_EQ(frames().size(), 1u);
    show("[]");
    EXPECT_TRUE(frames().empty());
}

TEST_F(ToastCards, MessagesTakeOneToThreeLines) {
    using kesto::toasts::CardHeight;
    const double oneLine = CardHeight("Short", 420);
    const double threeLines = CardHeight("1\n2\n3", 420);
    EXPECT_EQ(CardHeight("", 420), oneLine);
    EXPECT_GE(oneLine, 50);
    EXPECT_GT(threeLines, oneLine);
    // Past three lines the height stays put (three whole line heights, which rounding may put a
    // point above three lines laid out together).
    const double tenLines = CardHeight("1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 420);
    EXPECT_EQ(tenLines, CardHeight("1\n2\n3\n4", 420));
    EXPECT_NEAR(tenLines, threeLines, 2);

    resize(800, 600);
    show("[" + toast("Ten lines", "1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10", "alert") + "]");
    ASSERT_EQ(frames().size(), 1u);
    const QStringList lines = kesto::toasts::Overlay()->cards()[0]->messageLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("1"));
    EXPECT_TRUE(lines[2].startsWith(QLatin1Char('3')));
    EXPECT_TRUE(lines[2].endsWith(QChar(0x2026)));
}

TEST_F(ToastCards, OnlyCardsThatStartAboveTheBottomAreShown) {
    resize(800, 130);
    std::string list = "[";
    for (int i = 0; i < 5; ++i) list += (i ? "," : "") + toast("t" + std::to_string(i), "m", "alert");
    show(list + "]");
    // Cards of 50 points start at 10, 68 and 126; the next would start at 184.
    const auto placed = frames();
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[2].top(), 126);
}

TEST_F(ToastCards, LetClicksThroughToWhatLiesBelow) {
    resize(800, 600);
    show("[" + toast("a", "m", "alert") + "]");
    const QPoint inside = frames().at(0).center();
    EXPECT_EQ(content_->childAt(inside), below_);
}

TEST_F(ToastCards, ReadAsAGroupNamedByTheTitleWithTheMessageAsValue) {
    resize(800, 600);
    show("[" + toast("Order filled", "Bought 0.01 BTC", "success") + "]");
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(kesto::toasts::Overlay()->cards()[0]);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::Grouping);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Order filled"));
    EXPECT_EQ(card->text(QAccessible::Value), QStringLiteral("Bought 0.01 BTC"));
}

TEST_F(ToastCards, TakeTheThemeColoursAtEveryLayout) {
    resize(800, 600);
    show("[" + toast("<b>Plain</b>", "m", "error") + "]");
    auto* card = kesto::toasts::Overlay()->cards()[0];
    EXPECT_EQ(card->accessibleName(), QStringLiteral("<b>Plain</b>"));
    const struct {
        int dark;
        QColor body;
        QColor tone;
    } cases[] = {
        {1, QColor(32, 36, 42), QColor(255, 135, 135)},
        {0, QColor(239, 243, 247), QColor(189, 48, 58)},
    };
    for (const auto& [dark, body, tone] : cases) {
        kesto_set_theme(dark);
        const QImage image = card->grab().toImage();
        const double ratio = image.devicePixelRatio();
        const auto at = [&](double x, double y) {
            return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)).rgb();
        };
        EXPECT_EQ(at(card->width() - 6, card->height() - 4), body.rgb()) << dark;
        EXPECT_EQ(at(2, card->height() / 2.0), tone.rgb()) << dark;
    }
}

} // namespace
