// The chart's context menu on the canvas: which texts make a menu, its items and check marks, and
// a choice that stands only while the chart is as it was.
#include "platform/controls_support.hpp"
#include "platform/kesto/chart_menu.hpp"
#include "platform/kesto/context_menu_tree.hpp"

#include <QAction>
#include <QMenu>

#include <gmock/gmock.h>

#include <optional>
#include <string>

namespace {

namespace menu = kesto::chart_menu;

constexpr std::int32_t owner = 100000 + 3 * 16384 + 207;
constexpr const char* tree =
    R"([{"label":"Reset View","index":2400},)"
    R"({"label":"Draw","checked":true,"children":[{"label":"Trendline","index":2430,"checked":true}]},)"
    R"({"label":"","separator":true},{"label":"Add to Watchlist","index":2450,"checked":false}])";

std::unique_ptr<QMenu> build(const char* text, std::int32_t who = owner, std::uint64_t fingerprint = 9,
                             std::optional<menu::Snapshot>* chosen = nullptr, std::int32_t* tag = nullptr) {
    return menu::Build(text, who, fingerprint, 5, [=](const menu::Snapshot& s, std::int32_t t, QAction*) {
        if (chosen) *chosen = s;
        if (tag) *tag = t;
    });
}

TEST(ChartMenu, OnlyAValidTreeOfAPaneMakesAMenu) {
    fake::TestWindow window;
    EXPECT_NE(build(tree), nullptr);
    EXPECT_EQ(build(nullptr), nullptr);
    EXPECT_EQ(build(""), nullptr);
    EXPECT_EQ(build("{}"), nullptr);
    EXPECT_EQ(build(tree, 99999), nullptr);
    EXPECT_EQ(build(tree, owner, 0), nullptr);

    // 65536 bytes are read; one more is not.
    const std::string item = R"({"label":"x","index":1})";
    std::string fits = "[" + item + "]";
    fits.insert(fits.size() - 1, std::string(kesto::maxMenuTreeBytes - fits.size(), ' '));
    ASSERT_EQ(fits.size(), kesto::maxMenuTreeBytes);
    EXPECT_NE(build(fits.c_str()), nullptr);
    fits.insert(fits.size() - 1, " ");
    EXPECT_EQ(build(fits.c_str()), nullptr);

    EXPECT_TRUE(menu::OffersMenu(3));
    EXPECT_TRUE(menu::OffersMenu(5));
    EXPECT_FALSE(menu::OffersMenu(1));
    EXPECT_FALSE(menu::OffersMenu(4));
}

TEST(ChartMenu, ItemsCarryTheirChecksAndTheirSnapshot) {
    fake::TestWindow window;
    std::optional<menu::Snapshot> chosen;
    std::int32_t tag = 0;
    const std::unique_ptr<QMenu> chart = build(tree, owner, 9, &chosen, &tag);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->title(), "Chart");
    const QList<QAction*> items = chart->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_FALSE(items[0]->isChecked());
    QAction* draw = items[1];
    ASSERT_NE(draw->menu(), nullptr);
    EXPECT_TRUE(draw->isChecked());
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_FALSE(items[3]->isChecked());

    draw->menu()->actions().front()->trigger();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(tag, 2430);
    EXPECT_EQ(chosen->owner, owner);
    EXPECT_EQ(chosen->fingerprint, 9u);
    EXPECT_EQ(chosen->generation, 5u);
    EXPECT_EQ(menu::CommandOf(tag), "TREND");
    EXPECT_EQ(menu::CommandOf(2400), "");

    EXPECT_TRUE(menu::StillCurrent(*chosen, 2430, 5, 9));
    EXPECT_FALSE(menu::StillCurrent(*chosen, 2430, 6, 9));  // the workspace was replaced
    EXPECT_FALSE(menu::StillCurrent(*chosen, 2430, 5, 10)); // the chart changed
    EXPECT_FALSE(menu::StillCurrent(*chosen, 2431, 5, 9));  // not an item of this menu
}

} // namespace
