// Context menus on native buttons: attaching the two forms, the menus built from them, a choice
// re-checked after its synchronous redraw, the agent's reading and choosing, the plain-click popup,
// and a tab's middle-click close and double-click rename.
#include "boundary/kesto.h"
#include "platform/controls_fake_core.hpp"
#include "platform/controls_support.hpp"
#include "platform/kesto/controls.hpp"

#include <QApplication>
#include <QDialog>
#include <QMenu>

#include <gmock/gmock.h>

namespace {

using kesto::KestoButton;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::int32_t workspace = 3;
constexpr std::int32_t button = 10;
constexpr std::int32_t securityRow = -3;
constexpr std::int32_t tab = 7000;

constexpr const char* tree =
    R"([{"label":"Copy & Paste","index":4},{"separator":true},)"
    R"({"label":"Links","checked":true,"children":[{"label":"Red","index":31,"checked":1},{"label":"Blue","index":32}]}])";
constexpr const char* labels = R"(["Open","","Close"])";

// What the core declares in each frame; tests change it between and during choices.
struct Declared {
    std::string label = "Chart";
    std::string tip = "Chart actions";
    std::string menu = tree;
    bool asLabels = false;
    bool popupOnClick = false;
    bool shown = true;
};

class ContextMenuTest : public testing::Test {
protected:
    void SetUp() override {
        fake::ResetCore();
        window_ = std::make_unique<fake::TestWindow>();
        workspace_ = &window_->addCanvas(workspace, QRect(200, 40, 760, 600));
        fake::core().frames[workspace] = [this] {
            if (declared_.shown) {
                kesto_control(workspace, button, declared_.label.c_str(), 0, 100, 100, 80, 24);
                kesto_control_tip(workspace, button, declared_.tip.c_str());
                if (declared_.asLabels) {
                    kesto_control_menu(workspace, button, declared_.menu.c_str());
                } else {
                    kesto_control_menu_tree(workspace, button, declared_.menu.c_str(),
                                            declared_.popupOnClick);
                }
            }
            kesto_control(workspace, securityRow, "AAPL 190.1", 0, 100, 200, 80, 24);
            kesto_control_tip(workspace, securityRow,
                              ("Last " + std::to_string(fake::core().drawn[workspace])).c_str());
            kesto_control_menu(workspace, securityRow, labels);
            kesto_tab_control(workspace, tab, "Chart", 1, 300, 10, 90, 24);
            kesto_control_menu_tree(workspace, tab, R"([{"label":"Close","index":403}])", 0);
        };
        workspace_->render();
    }

    static KestoButton& control(std::int32_t action) {
        return *kesto::FindControls(workspace)->controls[action];
    }
    static const kesto::ButtonMenu& menuOf(std::int32_t action) { return control(action).contextMenu; }

    // The item of a built menu, searched through its submenus.
    static QAction* item(QMenu& menu, const QString& title) {
        for (QAction* action : menu.actions()) {
            if (action->text() == title) return action;
            if (QMenu* submenu = action->menu()) {
                if (QAction* found = item(*submenu, title)) return found;
            }
        }
        return nullptr;
    }

    std::unique_ptr<fake::TestWindow> window_;
    kesto::KestoCanvas* workspace_ = nullptr;
    Declared declared_;
};

TEST_F(ContextMenuTest, ParsesATreeOnceAndChangesOnlyThePopupFlagWhenResent) {
    const auto parsed = menuOf(button).tree;
    ASSERT_NE(parsed, nullptr);
    declared_.popupOnClick = true;
    workspace_->render();
    EXPECT_EQ(menuOf(button).tree, parsed);
    EXPECT_TRUE(menuOf(button).popupOnClick);
}

TEST_F(ContextMenuTest, KeepsTheMenuWhenATextIsRefused) {
    const auto parsed = menuOf(button).tree;
    const std::string refused[] = {
        R"([{"label":"x","index":-1}])",
        "[" + std::string(65536, ' ') + "]",
        "not json",
    };
    for (const std::string& text : refused) {
        declared_.menu = text;
        workspace_->render();
        EXPECT_EQ(menuOf(button).tree, parsed) << text.substr(0, 40);
    }
    declared_ = {.asLabels = true};
    declared_.menu = R"(["a",1])";
    workspace_->render();
    EXPECT_EQ(menuOf(button).tree, parsed);
}

TEST_F(ContextMenuTest, LabelsReplaceTheTreeAndThePopupFlag) {
    declared_.popupOnClick = true;
    workspace_->render();
    declared_.asLabels = true;
    declared_.menu = labels;
    workspace_->render();
    EXPECT_EQ(menuOf(button).tree, nullptr);
    EXPECT_THAT(menuOf(button).labels, ElementsAre("Open", "", "Close"));
    EXPECT_FALSE(menuOf(button).popupOnClick);
}

TEST_F(ContextMenuTest, AttachesOnlyToADeclaredButtonAndKeepsTheMenuWhileHidden) {
    kesto_control_menu_tree(workspace, 99, tree, 0);
    EXPECT_EQ(kesto::FindControls(workspace)->controls.count(99), 0u);

    declared_.shown = false;
    workspace_->render();
    kesto_control_menu(workspace, button, labels);
    EXPECT_NE(menuOf(button).tree, nullptr) << "a hidden button takes no menu";
    EXPECT_EQ(kesto_control_menu_json(workspace, button), nullptr);

    declared_.shown = true;
    declared_.menu = "[]";
    workspace_->render();
    EXPECT_EQ(kesto_control_menu_json(workspace, button), nullptr) << "an empty menu has no items";
}

TEST_F(ContextMenuTest, TheAgentReadsBothFormsAsTrees) {
    EXPECT_STREQ(kesto_control_menu_json(workspace, button), tree);
    EXPECT_STREQ(kesto_control_menu_json(workspace, securityRow),
                 R"([{"label":"Open","index":0},{"separator":true},{"label":"Close","index":2}])");
    EXPECT_EQ(kesto_control_menu_json(-1, button), nullptr);
    EXPECT_EQ(kesto_control_menu_json(42, button), nullptr);
}

TEST_F(ContextMenuTest, TheAgentChoosesOnlyOfferedItems) {
    struct Case {
        std::int32_t action;
        std::int32_t index;
        std::int32_t result;
    };
    const Case cases[] = {
        {button, 4, 1},      {button, 32, 1},     {button, 0, 0},
        {button, -1, 0},     {securityRow, 0, 1}, {securityRow, 1, 0},
        {securityRow, 2, 1}, {securityRow, 3, 0}, {button + 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kesto_control_menu_invoke(workspace, c.action, c.index), c.result)
            << c.action << " " << c.index;
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_sidebar_context 10 4", "qiv_sidebar_context 10 32",
                                                "qiv_sidebar_context -3 0", "qiv_sidebar_context -3 2"));
    EXPECT_THAT(fake::core().focused, ElementsAre(workspace, workspace, workspace, workspace));

    // A submenu's own index is no item, and nothing is chosen once the button is hidden.
    declared_.menu = R"([{"label":"More","index":8,"children":[{"label":"x","index":9}]}])";
    workspace_->render();
    EXPECT_EQ(kesto_control_menu_invoke(workspace, button, 8), 0);
    declared_.shown = false;
    workspace_->render();
    EXPECT_EQ(kesto_control_menu_invoke(workspace, button, 9), 0);
}

TEST_F(ContextMenuTest, BuildsTheTreeWithSeparatorsSubmenusAndChecks) {
    const std::unique_ptr<QMenu> menu = kesto::ContextMenuFor(control(button));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Chart");
    const QList<QAction*> top = menu->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), "Copy && Paste") << "shown as written, not as a mnemonic";
    EXPECT_TRUE(top[1]->isSeparator());
    ASSERT_NE(top[2]->menu(), nullptr);
    EXPECT_TRUE(top[2]->isChecked());
    EXPECT_TRUE(item(*menu, "Red")->isChecked());
    EXPECT_FALSE(item(*menu, "Blue")->isChecked());

    declared_.label = "";
    declared_.asLabels = true;
    declared_.menu = labels;
    workspace_->render();
    const std::unique_ptr<QMenu> flat = kesto::ContextMenuFor(control(button));
    EXPECT_EQ(flat->title(), "Actions");
    ASSERT_EQ(flat->actions().size(), 3);
    EXPECT_TRUE(flat->actions()[1]->isSeparator());
}

TEST_F(ContextMenuTest, ShowsNoMenuForAButtonWithoutOneOrOutOfSight) {
    kesto_control(workspace, 20, "Plain", 0, 0, 0, 50, 20);
    EXPECT_EQ(kesto::ContextMenuFor(*kesto::FindControls(workspace)->controls[20]), nullptr);
    QDialog modal(&window_->widget());
    modal.setModal(true);
    modal.show();
    EXPECT_EQ(kesto::ContextMenuFor(control(button)), nullptr);
}

TEST_F(ContextMenuTest, AChosenItemReachesTheCoreAfterARedraw) {
    const std::unique_ptr<QMenu> menu = kesto::ContextMenuFor(control(button));
    const int frames = fake::core().drawn[workspace];
    item(*menu, "Red")->trigger();
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_sidebar_context 10 31"));
    EXPECT_GT(fake::core().drawn[workspace], frames);
    EXPECT_THAT(fake::core().focused, ElementsAre(workspace));
}

TEST_F(ContextMenuTest, AChoiceIsDroppedWhenTheButtonChangedSinceTheMenuOpened) {
    const std::function<void(Declared&)> changes[] = {
        [](Declared& d) { d.tip = "Other"; },
        [](Declared& d) { d.label = "Other"; },
        [](Declared& d) { d.menu = R"([{"label":"Red","index":31}])"; },
        [](Declared& d) { d.shown = false; },
        [](Declared&) { ++fake::core().generation; },
    };
    for (const auto& change : changes) {
        declared_ = {};
        workspace_->render();
        const std::unique_ptr<QMenu> menu = kesto::ContextMenuFor(control(button));
        change(declared_);
        item(*menu, "Red")->trigger();
    }
    EXPECT_THAT(fake::core().calls, IsEmpty());
}

TEST_F(ContextMenuTest, ASecurityRowChoiceIsNotBoundToItsChangingTooltip) {
    const std::unique_ptr<QMenu> menu = kesto::ContextMenuFor(control(securityRow));
    // Every frame gives the row a new tooltip, and the choice runs one.
    item(*menu, "Close")->trigger();
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_sidebar_context -3 2"));
}

TEST_F(ContextMenuTest, APopupButtonOpensItsTreeOnAPlainClick) {
    declared_.popupOnClick = true;
    workspace_->render();
    fake::Click(control(button));
    EXPECT_THAT(fake::CallsStartingWith("qiv_action"), IsEmpty());
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->actions().size(), 3);
    shown->close();

    declared_.popupOnClick = false;
    workspace_->render();
    fake::Click(control(button));
    EXPECT_THAT(fake::CallsStartingWith("qiv_action"), ElementsAre("qiv_action 10"));
}

TEST_F(ContextMenuTest, TheMenuJoinsTheControlToken) {
    const std::uint64_t first = kesto_control_token(workspace, button, 0);
    workspace_->render();
    EXPECT_EQ(kesto_control_token(workspace, button, 0), first);
    declared_.menu = R"([{"label":"Red","index":31}])";
    workspace_->render();
    EXPECT_NE(kesto_control_token(workspace, button, 0), first);
}

TEST_F(ContextMenuTest, AMiddleClickOnATabChoosesClose) {
    KestoButton& target = control(tab);
    fake::SendMouse(target, QEvent::MouseButtonPress, {10, 5}, Qt::MiddleButton);
    fake::SendMouse(target, QEvent::MouseButtonRelease, {10, 5}, Qt::MiddleButton);
    EXPECT_THAT(fake::CallsStartingWith("qiv_sidebar_context"), ElementsAre("qiv_sidebar_context 7000 403"));
}

TEST_F(ContextMenuTest, AMiddleClickIsCancelledByADragEscapeOrAReleaseOutside) {
    KestoButton& target = control(tab);
    const std::function<void()> cancels[] = {
        [&] { fake::SendMouse(target, QEvent::MouseMove, {12, 5}, Qt::MiddleButton); },
        [&] { fake::SendKey(*workspace_, Qt::Key_Escape); },
    };
    for (const auto& cancel : cancels) {
        fake::SendMouse(target, QEvent::MouseButtonPress, {10, 5}, Qt::MiddleButton);
        cancel();
        fake::SendMouse(target, QEvent::MouseButtonRelease, {10, 5}, Qt::MiddleButton);
    }
    fake::SendMouse(target, QEvent::MouseButtonPress, {10, 5}, Qt::MiddleButton);
    fake::SendMouse(target, QEvent::MouseButtonRelease, {10, 50}, Qt::MiddleButton);
    EXPECT_THAT(fake::CallsStartingWith("qiv_sidebar_context"), IsEmpty());
}

TEST_F(ContextMenuTest, ADoubleClickOnATabWithAMenuAsksForARename) {
    KestoButton& target = control(tab);
    fake::SendMouse(target, QEvent::MouseButtonDblClick, {10, 5});
    fake::SendMouse(target, QEvent::MouseButtonRelease, {10, 5});
    EXPECT_THAT(fake::CallsStartingWith("qiv_sidebar_context"), ElementsAre("qiv_sidebar_context 7000 -1"));
}

} // namespace

namespace {

// The header's View menu and a chart's options menu show the keys the user bound to their items.
TEST(TreeMenuShortcuts, ShowTheUsersBoundKeys) {
    fake::ResetCore();
    ASSERT_EQ(kesto_set_shortcuts(R"([{"command":"SIDEBAR","key":98,"modifiers":8},
                                      {"command":"TREND","key":116,"modifiers":8}])"),
              1);
    constexpr std::int32_t viewMenu = 402;
    constexpr std::int32_t chartOptions = 100000 + 2 * 16384 + 207;
    fake::TestWindow window;
    kesto::KestoCanvas& canvas = window.addCanvas(workspace, QRect(0, 0, 800, 600));
    fake::core().frames[workspace] = [] {
        constexpr const char* items =
            R"([{"label":"Hide Sidebar","index":0},{"label":"Frame Timing","index":9},)"
            R"({"label":"Trend Line","index":2430}])";
        for (const std::int32_t action : {viewMenu, chartOptions}) {
            kesto_control(workspace, action, "Menu", 0, action == viewMenu ? 10 : 200, 10, 80, 24);
            kesto_control_menu_tree(workspace, action, items, 1);
        }
    };
    canvas.render();
    const auto texts = [](std::int32_t action) {
        const std::unique_ptr<QMenu> menu =
            kesto::ContextMenuFor(*kesto::FindControls(workspace)->controls[action]);
        std::vector<std::string> out;
        for (const QAction* item : menu->actions()) out.push_back(item->text().toStdString());
        return out;
    };
    EXPECT_THAT(texts(viewMenu), ElementsAre("Hide Sidebar\tCtrl+B", "Frame Timing", "Trend Line"));
    EXPECT_THAT(texts(chartOptions), ElementsAre("Hide Sidebar", "Frame Timing", "Trend Line\tCtrl+T"));
}

} // namespace
