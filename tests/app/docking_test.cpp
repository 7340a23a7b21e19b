// The workspace as start-up, the pane and layout actions and saving see it.
#include "app/app_fixture.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/persistence.hpp"

#include "workspace/support.hpp"

#include <gmock/gmock.h>

namespace {

using app_test::AppTest;
using recording_kesto::Kind;
using workspace::DockZone;
using workspace::PaneKind;
using workspace_test::FailsWith;
using workspace_test::shape;
namespace pane_actions = app::pane_actions;
namespace layout_actions = app::layout_actions;

class Docking : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(start());
    }
    workspace::Workspace& ws() { return *pane_actions::current(*app); }
    static std::size_t workspaceWrites() {
        std::size_t n = 0;
        for (const auto& call : recording_kesto::callsOf(Kind::prefWrite))
            if (call.text == app::persistence::workspaceKey) ++n;
        return n;
    }
    static std::filesystem::path layoutFile(std::string_view name) { return dataFile("layouts") / name; }
};

TEST_F(Docking, StartsWithTheDefaultWorkspaceBoundToItsChart) {
    EXPECT_TRUE(app->panes.workspaceLoaded);
    EXPECT_EQ(ws().name(), "Default");
    EXPECT_EQ(shape(ws()), "[1*]");
    EXPECT_EQ(app->panes.bound.pane, 1u);
    EXPECT_EQ(app->panes.bound.panel, pane_actions::BoundPanel::chart);
    EXPECT_TRUE(app->layouts.store.has_value());
}

TEST_F(Docking, TheGenerationRisesOnlyWhenTheWorkspaceIsReplaced) {
    const std::uint64_t before = app->workspaceGeneration.value();
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(pane_actions::closePane(*app, 2));
    EXPECT_EQ(app->workspaceGeneration.value(), before);
    ASSERT_TRUE(layout_actions::replaceWorkspace(*app, *layout_actions::defaultWorkspace(*app, "Other")));
    EXPECT_EQ(app->workspaceGeneration.value(), before + 1);
}

TEST_F(Docking, OpeningAPanelReusesAPaneOfItsKind) {
    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::news));
    EXPECT_EQ(shape(ws()), "row([1*], [2*])");
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::news));
    EXPECT_EQ(ws().panes().size(), 2u);
    EXPECT_EQ(ws().focusedId(), 2u);
    EXPECT_EQ(app->panes.bound.panel, pane_actions::BoundPanel::news);
    // The settings panel is a window of its own, not a pane of the workspace.
    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::settings));
    EXPECT_EQ(ws().panes().size(), 2u);
    EXPECT_TRUE(app->settingsWindow.open);
}

TEST_F(Docking, OpeningAPanelKeepsTheFocusedPaneOfItsKind) {
    // With two panes of a kind, a command for that kind acts on the one in view.
    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::news));
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::news));
    EXPECT_EQ(ws().focusedId(), 2u);
    ASSERT_TRUE(pane_actions::focusPane(*app, 3));
    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::news));
    EXPECT_EQ(ws().focusedId(), 3u);
    EXPECT_EQ(ws().panes().size(), 3u);
}

TEST_F(Docking, BindingWritesTheLeftPaneBack) {
    app->panes.bound.listOffset = 40;
    ASSERT_TRUE(pane_actions::openPanel(*app, pane_actions::BoundPanel::news));
    EXPECT_EQ(ws().pane(1)->scroll, 40u);
    EXPECT_EQ(app->panes.bound.listOffset, 0u);
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    EXPECT_EQ(app->panes.bound.listOffset, 40u);
}

TEST_F(Docking, SavingWritesOnlyWhatChanged) {
    ASSERT_TRUE(app::persistence::saveWorkspace(*app));
    const std::size_t first = workspaceWrites();
    ASSERT_TRUE(app::persistence::saveWorkspace(*app));
    EXPECT_EQ(workspaceWrites(), first);
    const std::string file = contents(layoutFile(".current.json"));
    ASSERT_FALSE(file.empty());

    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::bottom));
    ASSERT_TRUE(app::persistence::saveWorkspace(*app));
    EXPECT_EQ(workspaceWrites(), first + 1);
    EXPECT_NE(contents(layoutFile(".current.json")), file);
    EXPECT_EQ(*workspace::Workspace::fromJson(recording_kesto::prefs()["dock-workspace"])->toJson(),
              *ws().toJson());
}

TEST_F(Docking, AWorkspaceTooLargeForThePreferenceLivesInTheLayoutFileAlone) {
    // Every pane's record carries a large chart object, past the preference's bound together.
    json::Object record;
    record.add("note", json::Value{std::string(250'000, 'x')});
    const json::Value big{record};
    for (int i = 0; i < 5; ++i) {
        const auto id = pane_actions::splitFocused(*app, DockZone::right);
        ASSERT_TRUE(id);
        ws().pane(*id)->chart = big;
    }
    ASSERT_TRUE(app::persistence::saveWorkspace(*app));
    EXPECT_TRUE(recording_kesto::prefs()["dock-workspace"].empty());
    EXPECT_GT(contents(layoutFile(".current.json")).size(), app::persistence::maxStoredWorkspaceBytes);
}

TEST_F(Docking, AStoredWorkspaceThatDoesNotLoadIsKeptAside) {
    const std::string broken = R"({"version":1,"panes":[{"id":0,"kind":"chart"}]})";
    fresh();
    recording_kesto::prefs()["dock-workspace"] = broken;
    ASSERT_TRUE(start());
    EXPECT_TRUE(app->status.isError);
    EXPECT_EQ(contents(dataFile("dock-workspace.rejected-" + std::to_string(app_test::unixNow))), broken);
    EXPECT_EQ(ws().name(), "Default");
}

TEST_F(Docking, AnOlderLayoutFileIsRefusedAndKeptAside) {
    const std::string older = R"({"dock":{"root":0}})";
    writeFile(layoutFile(".current.json"), older);
    fresh();
    ASSERT_TRUE(start());
    EXPECT_EQ(app->status.text, "UnsupportedLayout");
    EXPECT_EQ(contents(layoutFile(".current.json.rejected-" + std::to_string(app_test::unixNow))), older);
}

TEST_F(Docking, TheCurrentLayoutFileWinsAtStartUp) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "Desk"));
    app::persistence::savePreferences(*app);
    const std::string saved = *ws().toJson();
    fresh();
    ASSERT_TRUE(start());
    EXPECT_EQ(*ws().toJson(), saved);
    EXPECT_EQ(ws().name(), "Desk");
}

TEST_F(Docking, LayoutsSwitchAndKeepTheirOwnState) {
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "One"));
    ASSERT_TRUE(layout_actions::newLayout(*app));
    EXPECT_EQ(ws().name(), "Layout 1");
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(layout_actions::loadStoredLayout(*app, "One"));
    EXPECT_EQ(shape(ws()), "[1*]");
    ASSERT_TRUE(layout_actions::loadStoredLayout(*app, "Layout 1"));
    EXPECT_EQ(shape(ws()), "row([1*], [2*])");
    EXPECT_THAT(layout_actions::loadStoredLayout(*app, "Missing"), FailsWith(base::Error::NotFound));
}

TEST_F(Docking, TheSidebarRenameValidatesAndRefusesATakenName) {
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "One"));
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "Two"));
    layout_actions::beginSidebarRename(*app, "One");
    const std::pair<std::string_view, base::Error> cases[] = {
        {"  ", base::Error::InvalidName},
        {"a/b", base::Error::InvalidName},
        {"Two", base::Error::AlreadyExists},
    };
    for (const auto& [typed, error] : cases) {
        app->layouts.sidebarRename.input(typed);
        EXPECT_THAT(layout_actions::finishSidebarRename(*app, false), FailsWith(error)) << typed;
        EXPECT_TRUE(app->layouts.sidebarRename.active());
    }
    app->layouts.sidebarRename.input(" Three ");
    ASSERT_TRUE(layout_actions::finishSidebarRename(*app, false));
    EXPECT_FALSE(app->layouts.sidebarRename.active());
    EXPECT_TRUE(std::filesystem::exists(layoutFile("Three.json")));
    EXPECT_FALSE(std::filesystem::exists(layoutFile("One.json")));
}

TEST_F(Docking, SidebarRowsNameTheirLayoutWhileItsFileExists) {
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "Alpha"));
    app->layouts.layout_browser.refresh(*app->layouts.store, ws().name());
    const auto target = layout_actions::sidebarTarget(*app, layout_actions::layoutRowId(0));
    ASSERT_TRUE(target);
    EXPECT_EQ(std::get<layout_actions::LayoutTarget>(*target).name, "Alpha");
    EXPECT_THAT(layout_actions::sidebarTarget(*app, layout_actions::layoutRowId(5)),
                FailsWith(base::Error::StaleSidebarControl));
    std::filesystem::remove(layoutFile("Alpha.json"));
    EXPECT_THAT(layout_actions::sidebarTarget(*app, layout_actions::layoutRowId(0)),
                FailsWith(base::Error::StaleSidebarControl));
}

} // namespace

namespace {

TEST_F(Docking, TheNativeControlsOfAGonePaneAreForgotten) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    const auto forgotten = [] {
        std::vector<std::uint64_t> panes;
        for (const auto& call : recording_kesto::callsOf(Kind::forgetPane)) panes.push_back(call.pane);
        return panes;
    };
    ASSERT_TRUE(pane_actions::closePane(*app, 2));
    EXPECT_EQ(forgotten(), std::vector<std::uint64_t>{2});
    // The new workspace has a pane 1 of its own; pane 3 leaves.
    ASSERT_TRUE(layout_actions::replaceWorkspace(*app, *layout_actions::defaultWorkspace(*app, "Other")));
    EXPECT_EQ(forgotten(), (std::vector<std::uint64_t>{2, 3}));
}

} // namespace

namespace {

TEST_F(Docking, TheSidebarsLayoutControlsSwitchAndAdd) {
    ASSERT_TRUE(layout_actions::saveLayoutAs(*app, "Alpha"));
    ASSERT_TRUE(
        layout_actions::layoutAction(*app, action_range::id(workspace::sidebar_ui::LayoutButton::newLayout))
            .value());
    EXPECT_EQ(ws().name(), "Layout 1");
    app->layouts.layout_browser.refresh(*app->layouts.store, ws().name());
    ASSERT_EQ(app->layouts.layout_browser.names, (std::vector<std::string>{"Alpha", "Layout 1"}));
    ASSERT_TRUE(layout_actions::layoutAction(*app, layout_actions::layoutRowId(0)).value());
    EXPECT_EQ(ws().name(), "Alpha");
    EXPECT_FALSE(layout_actions::layoutAction(*app, -3).has_value()) << "a security row is not a layout row";
    ASSERT_TRUE(layout_actions::layoutAction(*app, layout_actions::firstGridPreset + 4).value());
    EXPECT_EQ(ws().tree().panesInOrder().size(), 4u);
}

} // namespace
