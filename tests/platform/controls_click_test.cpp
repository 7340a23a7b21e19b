// Pressing native controls: clicks re-checked after their synchronous redraw, the pressed state,
// tab drags forwarded to the core, sidebar renames and popup choices.
#include "boundary/kesto.h"
#include "platform/controls_fake_core.hpp"
#include "platform/controls_support.hpp"
#include "platform/kesto/controls.hpp"
#include "platform/kesto/inputs.hpp"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <gmock/gmock.h>

namespace {

using kesto::CanvasControls;
using kesto::KestoButton;
using kesto::KestoChoice;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::int32_t workspace = 3;
constexpr std::int32_t sidebar = 1;

struct Declared {
    std::string label = "Buy";
    std::string tip = "Buy ticket";
    bool shown = true;
};

class ClickTest : public testing::Test {
protected:
    void SetUp() override {
        fake::ResetCore();
        window_ = std::make_unique<fake::TestWindow>();
        workspace_ = &window_->addCanvas(workspace, QRect(200, 40, 760, 600));
        sidebar_ = &window_->addCanvas(sidebar, QRect(0, 40, 200, 600));
        // What the core declares while it draws; tests change it to move the ground under a click.
        fake::core().frames[workspace] = [this] {
            if (declared_.shown) {
                kesto_control(workspace, 10, declared_.label.c_str(), 0, 100, 100, 80, 24);
                kesto_control_tip(workspace, 10, declared_.tip.c_str());
            }
            kesto_tab_control(workspace, 7000, "Chart", 1, 300, 10, 90, 24);
            kesto_choice(workspace, 2100, choiceItems_.c_str(), 0, 100, 200, 120, 24);
            kesto_input(workspace, 600, "", "Filter", 400, 200, 160, 24);
        };
        fake::core().frames[sidebar] = [] {
            kesto_control(sidebar, -4, "AAPL", 0, 0, 0, 180, 28);
            kesto_control(sidebar, -3, "MSFT", 0, 0, 30, 180, 28);
        };
        workspace_->render();
        sidebar_->render();
    }

    static KestoButton& button(std::int32_t surface, std::int32_t action) {
        return *kesto::FindControls(surface)->controls[action];
    }
    static KestoChoice& choice() { return *kesto::FindControls(workspace)->choices[2100]; }

    std::unique_ptr<fake::TestWindow> window_;
    kesto::KestoCanvas* workspace_ = nullptr;
    kesto::KestoCanvas* sidebar_ = nullptr;
    Declared declared_;
    std::string choiceItems_ = R"(["1m","5m","1h"])";
};

TEST_F(ClickTest, ClickRedrawsThenRaisesTheAction) {
    const int frames = fake::core().drawn[workspace];
    fake::Click(button(workspace, 10));
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_pointer 3 1 140 112 0 0", "qiv_action 10"));
    EXPECT_GE(fake::core().drawn[workspace], frames + 2); // the pressed face, then the redraw before acting
    EXPECT_THAT(fake::core().focused, ElementsAre(workspace));
}

TEST_F(ClickTest, ClickIsDroppedWhenItsRedrawChangesTheButton) {
    const std::function<void(Declared&)> changes[] = {
        [](Declared& d) { d.shown = false; },
        [](Declared& d) { d.label = "Sell"; },
        [](Declared& d) { d.tip = "Sell ticket"; },
    };
    QWidget& filter = *kesto::FindControls(workspace)->inputs[600];
    for (const auto& change : changes) {
        declared_ = {};
        workspace_->render();
        // The click first hands the pending edit to the core, which then draws something else.
        filter.setFocus();
        fake::SendKey(filter, Qt::Key_A, Qt::NoModifier, "a");
        fake::core().onInput = [&](std::int32_t) { change(declared_); };
        fake::Click(button(workspace, 10));
        fake::core().onInput = nullptr;
    }
    EXPECT_THAT(fake::CallsStartingWith("qiv_action"), IsEmpty());
    EXPECT_THAT(fake::CallsStartingWith("qiv_input "),
                ElementsAre("qiv_input 600 a", "qiv_input 600 aa", "qiv_input 600 aaa"));
}

TEST_F(ClickTest, TooltipChangeBetweenPressAndReleaseDropsTheClick) {
    KestoButton& target = button(workspace, 10);
    fake::SendMouse(target, QEvent::MouseButtonPress, {5, 5});
    declared_.tip = "Sell ticket";
    fake::SendMouse(target, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_THAT(fake::CallsStartingWith("qiv_action"), IsEmpty());
}

TEST_F(ClickTest, ClickIsDroppedWhenTheWorkspaceChangesDuringIt) {
    KestoButton& target = button(workspace, 10);
    fake::SendMouse(target, QEvent::MouseButtonPress, {5, 5});
    ++fake::core().generation;
    fake::SendMouse(target, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_THAT(fake::CallsStartingWith("qiv_action"), IsEmpty());

    fake::Click(target);
    EXPECT_THAT(fake::CallsStartingWith("qiv_action"), ElementsAre("qiv_action 10"));
}

TEST_F(ClickTest, KeyboardPressRaisesTheAction) {
    KestoButton& target = button(workspace, 10);
    fake::SendKey(target, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_action 10"));
}

TEST_F(ClickTest, PressedWhileHeldDown) {
    KestoButton& target = button(workspace, 10);
    bool pressedWhenDrawn = false;
    fake::core().frames[workspace] = [&, declare = fake::core().frames[workspace]] {
        declare();
        pressedWhenDrawn = pressedWhenDrawn || kesto_control_pressed(workspace, 10) == 1;
    };
    fake::SendMouse(target, QEvent::MouseButtonPress, {5, 5});
    EXPECT_EQ(kesto_control_pressed(workspace, 10), 1);
    EXPECT_TRUE(pressedWhenDrawn);
    fake::SendMouse(target, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(kesto_control_pressed(workspace, 10), 0);
}

TEST_F(ClickTest, TabDragsGoToTheCoreInCanvasPointsUntilTheWorkspaceChangesOrEscape) {
    // One drag of the tab at (10, 5) to (14, 5) and (20, 8), with something happening after the
    // press or after the first move.
    enum class Between { nothing, workspaceChange, commandEscape, escape };
    const struct {
        const char* what;
        Between afterPress, afterFirstMove;
        std::vector<std::string> calls;
    } cases[] = {
        {"a whole drag",
         Between::nothing,
         Between::nothing,
         {"qiv_pointer 3 1 310 15 0 0", "qiv_pointer 3 6 310 15 0 0", "qiv_pointer 3 4 314 15 4 0",
          "qiv_pointer 3 4 320 18 6 3", "qiv_pointer 3 7 320 18 0 0"}},
        {"the workspace changes after the press",
         Between::workspaceChange,
         Between::nothing,
         {"qiv_pointer 3 1 310 15 0 0", "qiv_pointer 3 6 310 15 0 0", "qiv_cancel_workspace_drag"}},
        {"command-escape, then escape",
         Between::commandEscape,
         Between::escape,
         {"qiv_pointer 3 1 310 15 0 0", "qiv_pointer 3 6 310 15 0 0", "qiv_pointer 3 4 314 15 4 0",
          "qiv_cancel_workspace_drag"}},
    };
    KestoButton& tab = button(workspace, 7000);
    const auto happen = [&](Between what) {
        if (what == Between::workspaceChange) ++fake::core().generation;
        if (what == Between::commandEscape) fake::SendKey(*workspace_, Qt::Key_Escape, Qt::ControlModifier);
        if (what == Between::escape) fake::SendKey(*workspace_, Qt::Key_Escape);
    };
    for (const auto& k : cases) {
        fake::core().calls.clear();
        fake::core().focused.clear();
        fake::SendMouse(tab, QEvent::MouseButtonPress, {10, 5});
        happen(k.afterPress);
        fake::SendMouse(tab, QEvent::MouseMove, {14, 5});
        happen(k.afterFirstMove);
        fake::SendMouse(tab, QEvent::MouseMove, {20, 8});
        fake::SendMouse(tab, QEvent::MouseButtonRelease, {20, 8});
        EXPECT_EQ(fake::core().calls, k.calls) << k.what;
        EXPECT_THAT(fake::core().focused, ElementsAre(workspace)) << k.what;
    }
    EXPECT_TRUE(workspace_->hasFocus());
}

TEST_F(ClickTest, DoubleClickOnASidebarSecurityNameAsksForARename) {
    KestoButton& name = button(sidebar, -4);
    fake::Click(name);
    fake::SendMouse(name, QEvent::MouseButtonDblClick, {5, 5});
    fake::SendMouse(name, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_action -4", "qiv_sidebar_context -4 -1"));

    fake::core().calls.clear();
    KestoButton& row = button(sidebar, -3);
    fake::Click(row);
    fake::SendMouse(row, QEvent::MouseButtonDblClick, {5, 5});
    fake::SendMouse(row, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_action -3", "qiv_action -3"));
    EXPECT_THAT(fake::core().focused, IsEmpty()) << "the sidebar takes no focus";
}

TEST_F(ClickTest, HoverOverAButtonReachesTheCore) {
    KestoButton& target = button(workspace, 10);
    fake::SendMouse(target, QEvent::MouseMove, {4, 6}, Qt::NoButton);
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_pointer 3 1 104 106 0 0"));

    fake::core().calls.clear();
    fake::SendMouse(button(sidebar, -4), QEvent::MouseMove, {4, 6}, Qt::NoButton);
    EXPECT_THAT(fake::core().calls, IsEmpty()) << "the sidebar routes its own hover";
}

TEST_F(ClickTest, ChoosingAnItemRaisesBasePlusIndex) {
    emit choice().activated(2);
    EXPECT_THAT(fake::core().calls, ElementsAre("qiv_action 2102"));
}

TEST_F(ClickTest, ChoiceIsDroppedWhenItsRedrawChangesTheItem) {
    choice().setCurrentIndex(2);
    choiceItems_ = R"(["1m","5m","4h"])";
    emit choice().activated(2);
    EXPECT_THAT(fake::core().calls, IsEmpty());
}

TEST_F(ClickTest, WheelOverAChoiceLeavesItAndGoesOnToThePane) {
    KestoChoice& target = choice();
    const QPointF at(10, 8);
    QWheelEvent wheel(at, target.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &wheel);
    EXPECT_EQ(target.currentIndex(), 0);
    EXPECT_THAT(fake::core().calls, IsEmpty());
    EXPECT_FALSE(wheel.isAccepted()) << "an ignored wheel passes to the canvas under the choice";
}

TEST_F(ClickTest, HoverTipsTakeTextsOfUpTo1024BytesOverRectanglesWithArea) {
    const std::string longest(1024, 'a');
    const std::string overlong(1025, 'b');
    fake::core().frames[workspace] = [&] {
        kesto_hover_tip(workspace, longest.c_str(), 0, 0, 50, 20);
        kesto_hover_tip(workspace, overlong.c_str(), 0, 30, 50, 20);
        kesto_hover_tip(workspace, "\xff", 0, 60, 50, 20);
        kesto_hover_tip(workspace, "flat", 0, 90, 0, 20);
        kesto_hover_tip(workspace, "", 0, 120, 50, 20);
    };
    workspace_->render();
    const auto served = [this](int y) {
        const QPoint at(10, y + 10);
        QHelpEvent help(QEvent::ToolTip, at, workspace_->mapToGlobal(at));
        QApplication::sendEvent(workspace_, &help);
        return help.isAccepted();
    };
    EXPECT_TRUE(served(0));
    EXPECT_TRUE(QToolTip::text().contains(QString::fromStdString(longest)));
    for (const int y : {30, 60, 90, 120}) EXPECT_FALSE(served(y)) << y;
    QToolTip::hideText();
}

TEST_F(ClickTest, NothingReachesTheCoreOnceShuttingDown) {
    kesto::nativeShuttingDown = true;
    fake::Click(button(workspace, 10));
    fake::SendMouse(button(workspace, 7000), QEvent::MouseButtonPress, {10, 5});
    fake::SendMouse(button(workspace, 7000), QEvent::MouseButtonRelease, {10, 5});
    emit choice().activated(1);
    kesto::nativeShuttingDown = false;
    EXPECT_THAT(fake::core().calls, IsEmpty());
}

} // namespace
