#include "support.hpp"
#include "support/recording_kesto.hpp"
#include "workspace/pane_menus.hpp"

#include "json/value.hpp"

#include <gtest/gtest.h>

namespace {

using namespace workspace;

TEST(PaneMenus, OptionsListTheGroupsTabsFirstAndFollowTheLinkGroup) {
    recording_kesto::reset();
    Workspace ws;
    ASSERT_TRUE(ws.add(PaneKind::chart, "AAPL", DockZone::center));
    ASSERT_TRUE(ws.add(PaneKind::news, "", DockZone::center));
    ASSERT_TRUE(ws.setLink(2, LinkGroup::purple));
    const Layout layout = *ws.layout({0, 0, 800, 600}, 6);

    const std::string options = pane_menus::tree(pane_menus::Menu::options, ws, layout.groups[0], 2);
    EXPECT_TRUE(options.starts_with(R"([{"label":"Tabs","children":[{"label":"AAPL)")) << options;
    EXPECT_NE(options.find(R"({"label":"News","index":1002,"checked":true})"), std::string::npos);
    EXPECT_NE(options.find(R"("index":305,"checked":true)"), std::string::npos);
    EXPECT_NE(options.find(R"({"separator":true})"), std::string::npos);

    const std::string tab = pane_menus::tree(pane_menus::Menu::tab, ws, layout.groups[0], 1);
    EXPECT_TRUE(tab.starts_with(R"([{"label":"Split Right","children":[{"label":"Chart","index":100})"))
        << tab;
    EXPECT_NE(tab.find(R"({"label":"None","index":300,"checked":true})"), std::string::npos);
    EXPECT_NE(tab.find(R"({"label":"Volatility Map","index":218})"), std::string::npos);

    const std::string hidden = pane_menus::tree(pane_menus::Menu::hiddenTabs, ws, layout.groups[0], 2);
    EXPECT_TRUE(hidden.starts_with(R"([{"label":"AAPL)")) << hidden;
    EXPECT_TRUE(hidden.ends_with(R"({"label":"News","index":1002,"checked":true}])")) << hidden;

    GroupFrame stale = layout.groups[0];
    stale.panes.push_back(99);
    EXPECT_TRUE(pane_menus::tree(pane_menus::Menu::options, ws, stale, 1).empty());
}

} // namespace
