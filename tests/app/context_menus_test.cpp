// Menu trees as JSON, and what the chosen items of the View menu, the pane chrome's menus and the
// sidebar's rows do.
#include "app/app_fixture.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/context_menus.hpp"
#include "app/shell/exports.hpp"
#include "boundary/qiv.h"
#include "support/temp_dir.hpp"
#include "ui/draw.hpp"
#include "ui/security_actions.hpp"

#include "workspace/support.hpp"

#include <gmock/gmock.h>

namespace {

using app::context_menus::MenuNode;
using app_test::RunningApp;
using workspace::DockZone;
using workspace::PaneKind;
using workspace_test::shape;
namespace pane_actions = app::pane_actions;
namespace layout_actions = app::layout_actions;

class ContextMenus : public RunningApp {
protected:
    const workspace::Pane& focused() { return *ws().focusedPane(); }
    const std::string& status() const { return app->status.text; }
};

TEST_F(ContextMenus, TreesLeaveOutWhatANodeDoesNotHave) {
    const std::vector<MenuNode> tree = {
        MenuNode::submenu("Theme", {MenuNode::item("Dark", 4, true), MenuNode::item("Light", 5)}),
        MenuNode::line(),
        MenuNode{.label = "Only a label"},
    };
    EXPECT_EQ(app::context_menus::write(tree),
              R"([{"label":"Theme","children":[{"label":"Dark","index":4,"checked":true},)"
              R"({"label":"Light","index":5}]},{"separator":true},{"label":"Only a label"}])");
}

TEST_F(ContextMenus, TheViewMenuRunsItsItems) {
    const auto choose = [](int index) { qiv_sidebar_context(402, index); };
    choose(0);
    EXPECT_FALSE(app->view.sidebarVisible);
    choose(2);
    EXPECT_TRUE(app->view.sidebarVisible);
    EXPECT_TRUE(app->view.sidebarRight);
    choose(3);
    EXPECT_FALSE(app->view.sidebarRight);
    choose(5);
    EXPECT_FALSE(app->ui.palette.dark);
    choose(4);
    EXPECT_TRUE(app->ui.palette.dark);
    choose(8);
    EXPECT_EQ(app->prefs.appearance.density, settings::Density::comfortable);
    EXPECT_DOUBLE_EQ(app->ui.verticalScale, 1.2);
    choose(9);
    EXPECT_TRUE(app->frameTiming.enabled);
    choose(12);
    EXPECT_EQ(focused().kind, PaneKind::help);
    EXPECT_TRUE(status().empty());
    for (const int index : {13, -1}) {
        choose(index);
        EXPECT_EQ(status(), "InvalidViewMenuItem") << index;
    }
    EXPECT_THAT(app::context_menus::write(app::context_menus::viewMenu(*app)),
                testing::HasSubstr(R"({"label":"Comfortable","index":8,"checked":true})"));
}

TEST_F(ContextMenus, TheAddPanelMenuServesAnEmptyWorkspaceOnly) {
    ASSERT_TRUE(pane_actions::closePane(*app, 1));
    qiv_sidebar_context(9010, 19);
    EXPECT_EQ(status(), "StalePaneMenu");
    qiv_sidebar_context(9010, 1);
    EXPECT_EQ(focused().kind, PaneKind::watchlist);
    qiv_sidebar_context(9010, 0);
    EXPECT_EQ(status(), "StalePaneMenu");
    EXPECT_EQ(ws().panes().size(), 1u);
}

TEST_F(ContextMenus, TabMenusActOnTheirPane) {
    ASSERT_TRUE(pane_actions::addDockedPane(*app, PaneKind::news, "BTCUSD", DockZone::center));
    const ui::ActionId tab = ui::draw::paneAction(1, 9001);
    const ui::ActionId options = ui::draw::paneAction(1, 9005);

    qiv_sidebar_context(tab, 305);
    EXPECT_EQ(ws().pane(1)->link, workspace::LinkGroup::purple);
    qiv_sidebar_context(tab, 306);
    EXPECT_EQ(ws().pane(1)->link, workspace::LinkGroup::purple) << "no such item";
    qiv_sidebar_context(tab, 300);
    EXPECT_EQ(ws().pane(1)->link, std::nullopt);

    qiv_sidebar_context(tab, 101);
    EXPECT_EQ(shape(ws()), "row([1* 2], [3*])");
    EXPECT_EQ(focused().kind, PaneKind::watchlist);
    qiv_sidebar_context(options, 1002);
    EXPECT_EQ(ws().focusedId(), 2u);
    qiv_sidebar_context(options, 1003);
    EXPECT_EQ(status(), "StaleTab");

    qiv_sidebar_context(tab, -1);
    EXPECT_EQ(app->panes.tabRename.pane, 1u);
    qiv_sidebar_context(ui::draw::paneAction(3, 9001), 402);
    EXPECT_EQ(ws().focusedId(), 3u) << "a lone tab has no others to close";
    EXPECT_EQ(ws().panes().size(), 3u);
    qiv_sidebar_context(ui::draw::paneAction(3, 9001), 403);
    EXPECT_EQ(shape(ws()), "[1* 2]");
    qiv_sidebar_context(ui::draw::paneAction(2, 9003), 3);
    EXPECT_EQ(shape(ws()), "[1 2 4*]") << "Add Panel as Tab";
    EXPECT_EQ(focused().kind, PaneKind::book);
    qiv_sidebar_context(tab, 401);
    EXPECT_TRUE(ws().pane(1)->floating);
    EXPECT_TRUE(status().empty());
}

TEST_F(ContextMenus, SidebarLayoutRowsOfferWhatSuitsThem) {
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "Alpha"));
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "Beta"));
    app->layouts.layout_browser.refresh(*app->layouts.store, ws().name());
    ASSERT_EQ(app->layouts.layout_browser.names, (std::vector<std::string>{"Alpha", "Beta"}));
    const ui::ActionId alpha = layout_actions::layoutRowId(0);
    const ui::ActionId beta = layout_actions::layoutRowId(1);

    qiv_sidebar_context(alpha, -1);
    EXPECT_EQ(app->layouts.sidebarRename.layout, "Alpha");
    qiv_sidebar_context(beta, 0); // the current layout's menu starts with "Rename…"
    EXPECT_EQ(app->layouts.sidebarRename.layout, "Beta");
    qiv_sidebar_context(alpha, 2);
    EXPECT_TRUE(std::filesystem::exists(dataFile("layouts") / "Alpha copy.json"));
    qiv_sidebar_context(alpha, 5);
    EXPECT_FALSE(std::filesystem::exists(dataFile("layouts") / "Alpha.json"));
    EXPECT_TRUE(status().empty());
    app->layouts.layout_browser.refresh(*app->layouts.store, ws().name());
    qiv_sidebar_context(alpha, 0);
    EXPECT_EQ(ws().name(), "Alpha copy");
}

TEST_F(ContextMenus, ExportToDownloadsNeverReplacesAFile) {
    test_support::TempDir home;
    std::filesystem::create_directory(home / "Downloads");
    const char* saved = std::getenv("HOME");
    const std::string before = saved ? saved : "";
    ::setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "Alpha"));
    app->layouts.layout_browser.refresh(*app->layouts.store, ws().name());
    qiv_sidebar_context(layout_actions::layoutRowId(0), 2); // the current layout: Rename, Duplicate, Export
    EXPECT_TRUE(std::filesystem::exists(home / "Downloads" / "Alpha.json"));
    EXPECT_TRUE(status().empty());
    qiv_sidebar_context(layout_actions::layoutRowId(0), 2);
    EXPECT_EQ(status(), "AlreadyExists");
    saved ? ::setenv("HOME", before.c_str(), 1) : ::unsetenv("HOME");
}

// A fresh home has no Downloads folder yet: the export makes it, owner-only, instead of failing.
TEST_F(ContextMenus, ExportToDownloadsMakesAMissingFolder) {
    test_support::TempDir home;
    const char* saved = std::getenv("HOME");
    const std::string before = saved ? saved : "";
    ::setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "Alpha"));
    app->layouts.layout_browser.refresh(*app->layouts.store, ws().name());
    qiv_sidebar_context(layout_actions::layoutRowId(0), 2);
    EXPECT_TRUE(std::filesystem::exists(home / "Downloads" / "Alpha.json"));
    EXPECT_EQ(std::filesystem::status(home / "Downloads").permissions(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(status().empty());
    saved ? ::setenv("HOME", before.c_str(), 1) : ::unsetenv("HOME");
}

// A watchlist row names its security by index: a key that is also a function word still opens
// the security rather than running the function.
TEST_F(ContextMenus, ASidebarWatchlistRowActsOnItsSecurity) {
    market::securities::Symbol polygon{.key = "POL",
                                       .contract = "POL",
                                       .name = "Polygon",
                                       .shortName = "Polygon",
                                       .sampleLevel = 0.5,
                                       .securityClass = market::securities::SecurityClass::crypto,
                                       .group = market::securities::SecurityGroup::crypto};
    const std::size_t index = *app->registry.add(polygon);
    ASSERT_TRUE(app->securitySlots.ensure(app->registry.count()));
    const std::uint64_t listed[] = {index};
    ASSERT_TRUE(app->watchlist.appendBatch(listed, app->registry.count()));
    ASSERT_TRUE(ws().setLink(1, workspace::LinkGroup::red));

    const ui::ActionId row = *ui::security_actions::bind(
        app->ui.securityRows, {.security = index, .key = "POL", .surface = ui::surface::sidebar});
    ui::FrameControl control;
    control.surface = ui::surface::sidebar;
    control.action = row;
    app->ui.controls.push_back(control);

    qiv_sidebar_context(row, 0);
    EXPECT_EQ(ws().pane(1)->symbol, "POL");
    EXPECT_EQ(ws().pane(1)->link, workspace::LinkGroup::red) << "LINK was not run";
    EXPECT_EQ(focused().kind, PaneKind::chart);
    qiv_sidebar_context(row, 3); // no congress item for a crypto security
    EXPECT_THAT(app->watchlist.items(), testing::Not(testing::Contains(index)));
    EXPECT_TRUE(status().empty());
    qiv_sidebar_context(row, 0);
    EXPECT_EQ(status(), "StaleSidebarControl");
}

} // namespace
