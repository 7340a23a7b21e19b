// Reading context menus as the core writes them: the tree's rules and limits, the flat label list,
// and finding a leaf by its index.
#include "platform/kesto/context_menu_tree.hpp"

#include <gmock/gmock.h>

#include <string>

namespace {

using kesto::ReadMenuLabels;
using kesto::ReadMenuTree;

std::string Leaf(int index) { return R"({"label":"Item","index":)" + std::to_string(index) + "}"; }

// A tree whose top-level array holds `levels` arrays in all, each a submenu of the one above.
std::string Nested(int levels) {
    std::string tree = "[" + Leaf(1) + "]";
    for (int level = 1; level < levels; ++level) tree = R"([{"label":"More","children":)" + tree + "}]";
    return tree;
}

// One submenu holding `children` leaves: children + 1 items in all.
std::string Wide(int children) {
    std::string leaves;
    for (int i = 0; i < children; ++i) leaves += (i ? "," : "") + Leaf(i);
    return R"([{"label":"All","children":[)" + leaves + "]}]";
}

TEST(MenuTree, AcceptsAndRefusesTrees) {
    const std::string longest(256, 'x');
    const std::pair<std::string, bool> cases[] = {
        {"[]", true},
        {Nested(5), true},
        {Nested(6), false},
        {Wide(255), true},
        {Wide(256), false},
        {"[" + Leaf(0) + "]", true},
        {"[" + Leaf(2147483647) + "]", true},
        {R"([{"label":"x","index":2147483648}])", false},
        {R"([{"label":"x","index":-1}])", false},
        {R"([{"label":"x","index":3.5}])", false},
        {R"([{"label":"x","index":4.0}])", true},
        {R"([{"label":"x","index":"4"}])", false},
        {R"([{"label":"x"}])", false},
        {R"([{"separator":true}])", true},
        {R"([{"separator":1}])", true},
        {R"([{"separator":"yes"}])", false},
        {R"([{"separator":true,"checked":"no"}])", false},
        {R"([{"separator":false,"label":"x","index":1,"checked":1}])", true},
        {R"([{"label":"","index":1}])", false},
        {R"([{"label":")" + longest + R"(","index":1}])", true},
        {R"([{"label":")" + longest + R"(x","index":1}])", false},
        {R"([{"label":7,"index":1}])", false},
        {R"([{"label":"x","children":[]}])", true},
        {R"([{"label":"x","children":{}}])", false},
        {R"([{"label":"x","index":1,"colour":"red"}])", true},
        {R"(["x"])", false},
        {R"({"label":"x","index":1})", false},
        {"[", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(ReadMenuTree(text).has_value(), valid) << text;
}

TEST(MenuTree, CountsUnitsOfUtf16InLabels) {
    // U+1F600 takes two UTF-16 units: 128 of them fill a label.
    std::string faces;
    for (int i = 0; i < 128; ++i) faces += "\xF0\x9F\x98\x80";
    EXPECT_TRUE(ReadMenuTree(R"([{"label":")" + faces + R"(","index":1}])"));
    EXPECT_FALSE(ReadMenuTree(R"([{"label":")" + faces + R"(x","index":1}])"));
}

TEST(MenuTree, FindsLeavesButNotSubmenuOrSeparatorIndexes) {
    const auto tree = ReadMenuTree(
        R"([{"label":"Open","index":1},{"separator":true,"index":9},)"
        R"({"label":"More","index":5,"children":[{"label":"Deep","children":[{"label":"Leaf","index":7}]}]}])");
    ASSERT_TRUE(tree);
    const std::pair<std::int64_t, bool> cases[] = {{1, true}, {7, true}, {5, false}, {9, false}, {2, false}};
    for (const auto& [index, found] : cases)
        EXPECT_EQ(kesto::TreeContains(*tree->asArray(), index), found) << index;
}

TEST(MenuLabels, AcceptsUpToThirtyTwoLabels) {
    std::string labels = "[";
    for (int i = 0; i < 32; ++i) labels += std::string(i ? "," : "") + "\"L" + std::to_string(i) + "\"";
    const std::string full = labels + "]";
    const std::string over = labels + ",\"one more\"]";
    EXPECT_EQ(ReadMenuLabels(full)->size(), 32u);
    EXPECT_FALSE(ReadMenuLabels(over));
    EXPECT_THAT(*ReadMenuLabels(R"(["Copy","","Paste"])"), testing::ElementsAre("Copy", "", "Paste"));
    EXPECT_FALSE(ReadMenuLabels(R"(["Copy",3])"));
    EXPECT_FALSE(ReadMenuLabels(R"({"a":"b"})"));
    EXPECT_FALSE(ReadMenuLabels("[\"" + std::string(257, 'x') + "\"]"));
}

TEST(MenuLabels, WritesTheListAsATreeForTheAgent) {
    EXPECT_EQ(kesto::LabelsAsTreeJson({"Copy", "", "Paste"}),
              R"([{"label":"Copy","index":0},{"separator":true},{"label":"Paste","index":2}])");
}

} // namespace
