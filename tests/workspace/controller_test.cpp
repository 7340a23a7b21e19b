#include "support.hpp"
#include "support/recording_kesto.hpp"
#include "workspace/pane_chrome.hpp"
#include "workspace/workspace_controller.hpp"

#include <gtest/gtest.h>

namespace {

using namespace workspace;
using ui::PointerKind;
using workspace::workspace_controller::Controller;
using workspace_test::shape;

constexpr ui::Rect area{0, 0, 1000, 600};

class Gestures : public testing::Test {
protected:
    void SetUp() override {
        recording_kesto::reset();
        ASSERT_TRUE(ws.add(PaneKind::chart, "AAPL", DockZone::center));
        ASSERT_TRUE(ws.add(PaneKind::news, "", DockZone::right));
    }
    Layout layout() const { return *ws.layout(area, 6); }
    const GroupFrame& groupOf(PaneId pane) const {
        for (const GroupFrame& g : current.groups)
            if (std::find(g.panes.begin(), g.panes.end(), pane) != g.panes.end()) return g;
        throw std::logic_error("no group");
    }
    std::pair<double, double> tabCentre(PaneId pane) {
        current = layout();
        for (const pane_chrome::TabSlot& t : pane_chrome::headerLayout(groupOf(pane), ws).tabs)
            if (t.pane == pane) return {t.rect.x + 10, t.rect.y + t.rect.h / 2};
        throw std::logic_error("no tab");
    }
    void send(PointerKind kind, double x, double y) {
        current = layout();
        controller.event(ws, current, kind, x, y, 0, 0);
    }
    // Presses the pane's tab, drags it to (x, y) in steps and releases it there.
    void dragTab(PaneId pane, double x, double y) {
        const auto [px, py] = tabCentre(pane);
        send(PointerKind::press, px, py);
        send(PointerKind::drag, px + 20, py + 20);
        send(PointerKind::drag, x, y);
        send(PointerKind::release, x, y);
    }

    Workspace ws;
    Controller controller;
    Layout current;
};

TEST_F(Gestures, TheCompassCentreAddsATabAndItsArrowsSplit) {
    const std::pair<DockZone, std::string_view> cases[] = {
        {DockZone::center, "[1 2*]"},          {DockZone::left, "row([2*], [1*])"},
        {DockZone::right, "row([1*], [2*])"},  {DockZone::top, "col([2*], [1*])"},
        {DockZone::bottom, "col([1*], [2*])"},
    };
    for (const auto& [zone, expected] : cases) {
        SetUp();
        ws = Workspace{};
        ASSERT_TRUE(ws.add(PaneKind::chart, "AAPL", DockZone::center));
        ASSERT_TRUE(ws.add(PaneKind::news, "", DockZone::right));
        current = layout();
        const ui::Rect button = workspace_controller::compass(
            workspace_controller::contentRect(groupOf(1)))[static_cast<std::size_t>(zone)];
        dragTab(2, button.x + button.w / 2, button.y + button.h / 2);
        EXPECT_EQ(shape(ws), expected) << static_cast<int>(zone);
        EXPECT_EQ(ws.focusedId(), 2u);
        EXPECT_FALSE(controller.gestureInProgress());
    }
}

TEST_F(Gestures, ADropAtTheAreaEdgeSplitsTheWholeArea) {
    ASSERT_TRUE(ws.add(PaneKind::book, "BTC", DockZone::bottom, 2));
    ASSERT_EQ(shape(ws), "row([1*], col([2*], [3*]))");
    dragTab(3, 300, 590);
    EXPECT_EQ(shape(ws), "col(row([1*], [2*]), [3*])");
}

TEST_F(Gestures, AHeaderAlongTheAreaEdgeStillTakesATab) {
    current = layout();
    const ui::Rect strip = pane_chrome::headerLayout(groupOf(1), ws).strip;
    dragTab(2, strip.x + strip.w - 80, strip.y + 4);
    EXPECT_EQ(shape(ws), "[1 2*]");
}

TEST_F(Gestures, AShortMoveOrACancelDropsNothing) {
    const auto [x, y] = tabCentre(2);
    send(PointerKind::press, x, y);
    send(PointerKind::drag, x + 3, y + 3);
    EXPECT_FALSE(controller.dragging());
    send(PointerKind::release, x + 3, y + 3);
    EXPECT_EQ(shape(ws), "row([1*], [2*])");

    const ui::Rect centre = workspace_controller::compass(workspace_controller::contentRect(groupOf(1)))[0];
    send(PointerKind::press, x, y);
    send(PointerKind::drag, centre.x + 5, centre.y + 5);
    ASSERT_TRUE(controller.dragging());
    ASSERT_TRUE(controller.drop());
    controller.cancel();
    send(PointerKind::release, centre.x + 5, centre.y + 5);
    EXPECT_EQ(shape(ws), "row([1*], [2*])");
}

TEST_F(Gestures, DividersDragWithinTheirBoundsAndADoubleClickEqualises) {
    current = layout();
    const Divider divider = current.dividers.at(0);
    const double x = divider.rect.x + 3;
    send(PointerKind::press, x, 300);
    EXPECT_TRUE(controller.resizing());
    send(PointerKind::drag, 0.2 * divider.span + 3, 300);
    EXPECT_NEAR(ws.tree().split(divider.node)->ratio, 0.2, 1e-9);
    send(PointerKind::drag, 2, 300);
    EXPECT_DOUBLE_EQ(ws.tree().split(divider.node)->ratio, minRatio);
    send(PointerKind::release, 2, 300);
    EXPECT_FALSE(controller.resizing());

    current = layout();
    send(PointerKind::doubleClick, current.dividers.at(0).rect.x + 3, 300);
    EXPECT_DOUBLE_EQ(ws.tree().split(divider.node)->ratio, 0.5);
}

TEST_F(Gestures, WhereDividersMeetTheGapUnderThePointerWins) {
    ASSERT_TRUE(ws.dockAtEdge(2, DockZone::top));
    ASSERT_TRUE(ws.add(PaneKind::book, "BTC", DockZone::right, 1));
    current = layout();
    ASSERT_EQ(current.dividers.size(), 2u);
    const Divider& across = current.dividers[0];
    const Divider* hit = workspace_controller::dividerAt(current, 500, across.rect.y + across.rect.h - 0.5);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->direction, Direction::column);
}

TEST_F(Gestures, NonFiniteEventsDoNothing) {
    const auto [x, y] = tabCentre(2);
    send(PointerKind::press, x, y);
    current = layout();
    const auto outcome = controller.event(ws, current, PointerKind::release, std::nan(""), y, 0, 0);
    EXPECT_EQ(outcome.pane, 0u);
    EXPECT_TRUE(controller.hasPressedTab());
}

} // namespace
