#include "workspace/layout_list.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using workspace::layout_ui::Control;
using workspace::layout_ui::State;

State browser(std::size_t count) {
    State state;
    for (std::size_t i = 0; i < count; ++i) state.names.push_back("Layout " + std::to_string(100 + i));
    state.open = true;
    return state;
}

TEST(LayoutsBrowser, PagesStayWithinTheRows) {
    State state = browser(33);
    EXPECT_TRUE(state.action(action_range::id(Control::previousPage)));
    EXPECT_EQ(state.page, 0u);
    EXPECT_TRUE(state.action(action_range::id(Control::nextPage)));
    EXPECT_EQ(state.page, 1u);
    EXPECT_EQ(state.pageCount(), 1u);
    EXPECT_TRUE(state.action(action_range::id(Control::nextPage)));
    EXPECT_EQ(state.page, 1u) << "no page after the last row";

    // A row of the current page names the layout of that page.
    EXPECT_TRUE(state.action(action_range::id(Control::firstRow)));
    EXPECT_EQ(state.name, "Layout 132");
    EXPECT_TRUE(state.action(action_range::id(Control::firstRow) + 1));
    EXPECT_EQ(state.name, "Layout 132") << "a row the page does not have changes nothing";
    EXPECT_FALSE(state.action(action_range::id(Control::firstRow) + 32));
}

TEST(LayoutsBrowser, TakesNothingWhileClosed) {
    State state = browser(40);
    state.open = false;
    EXPECT_FALSE(state.action(action_range::id(Control::nextPage)));
    EXPECT_FALSE(state.action(action_range::id(Control::firstRow)));
    EXPECT_EQ(state.page, 0u);
    EXPECT_TRUE(state.name.empty());
}

TEST(LayoutsBrowser, RefusesPathsWithControlCharacters) {
    State state;
    EXPECT_TRUE(state.setPath("~/layouts/desk.json"));
    const std::string tooLong(workspace::layout_ui::maxPathBytes + 1, 'a');
    for (const std::string_view bad : {std::string_view{"a\nb"}, std::string_view{"\x7f"},
                                       std::string_view{"\xff"}, std::string_view{tooLong}})
        EXPECT_FALSE(state.setPath(bad)) << bad;
    EXPECT_EQ(state.path, "~/layouts/desk.json");
    EXPECT_TRUE(state.setPath(std::string(workspace::layout_ui::maxPathBytes, 'a')));
}

} // namespace
