#include "workspace/dock_motion.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_controller.hpp"

#include "workspace/support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using base::Error;
using ui::Rect;
using workspace::Direction;
using workspace::DockZone;
using workspace::PaneKind;
using workspace::Workspace;
using workspace_test::FailsWith;

constexpr double gap = 6;

Workspace panes(std::initializer_list<DockZone> zones) {
    Workspace ws{"Desk"};
    EXPECT_TRUE(ws.add(PaneKind::chart, "BTCUSD", DockZone::center));
    for (const DockZone zone : zones) EXPECT_TRUE(ws.add(PaneKind::chart, "BTCUSD", zone));
    return ws;
}

TEST(WorkspaceGeometry, LaysOutGroupsAndDividers) {
    struct Case {
        const char* what;
        Workspace ws;
        Rect area;
        std::vector<Rect> groups;
        std::vector<Rect> dividers;
        std::vector<double> spans;
    };
    Workspace quarter = panes({DockZone::bottom});
    EXPECT_TRUE(quarter.setRatio(0, 0.25));
    const Case cases[] = {
        {"one group", panes({}), {0, 0, 1206, 806}, {{0, 0, 1206, 806}}, {}, {}},
        {"a row",
         panes({DockZone::right}),
         {0, 0, 1206, 806},
         {{0, 0, 600, 806}, {606, 0, 600, 806}},
         {{600, 0, 6, 806}},
         {1200}},
        {"a column at a quarter",
         quarter,
         {0, 0, 1206, 806},
         {{0, 0, 1206, 200}, {0, 206, 1206, 600}},
         {{0, 200, 1206, 6}},
         {800}},
        {"a row holding a column",
         panes({DockZone::right, DockZone::bottom}),
         {0, 0, 1206, 806},
         {{0, 0, 600, 806}, {606, 0, 600, 400}, {606, 406, 600, 400}},
         {{600, 0, 6, 806}, {606, 400, 600, 6}},
         {1200, 800}},
        {"new pane first",
         panes({DockZone::left}),
         {10, 20, 106, 56},
         {{10, 20, 50, 56}, {66, 20, 50, 56}},
         {{60, 20, 6, 56}},
         {100}},
        {"narrower than the gap",
         panes({DockZone::right}),
         {0, 0, 4, 50},
         {{0, 0, 0, 50}, {4, 0, 0, 50}},
         {{0, 0, 4, 50}},
         {0}},
        {"a negative size counts as none", panes({}), {5, 5, -30, 40}, {{5, 5, 0, 40}}, {}, {}},
    };
    for (const Case& c : cases) {
        const workspace::Layout layout = c.ws.layout(c.area, gap).value();
        std::vector<Rect> groups, dividers;
        std::vector<double> spans;
        for (const auto& g : layout.groups) {
            groups.push_back(g.frame);
            EXPECT_EQ(g.opacity, 1);
            EXPECT_EQ(g.active, g.panes.front()) << c.what;
            EXPECT_TRUE(c.ws.tree().group(g.node)) << c.what;
        }
        for (const auto& d : layout.dividers) {
            dividers.push_back(d.rect);
            spans.push_back(d.span);
            EXPECT_TRUE(c.ws.tree().split(d.node)) << c.what;
        }
        EXPECT_EQ(groups, c.groups) << c.what;
        EXPECT_EQ(dividers, c.dividers) << c.what;
        EXPECT_EQ(spans, c.spans) << c.what;
    }
}

TEST(WorkspaceGeometry, ReportsFloatingPanesAndRefusesNonFiniteAreas) {
    Workspace ws = panes({DockZone::right, DockZone::center});
    ASSERT_TRUE(ws.popOut(2));
    const workspace::Layout layout = ws.layout({0, 0, 800, 600}, gap).value();
    ASSERT_EQ(layout.floating.size(), 1u);
    EXPECT_EQ(layout.floating[0].pane, 2u);
    EXPECT_EQ(layout.dividers[0].direction, Direction::row);
    EXPECT_THAT(layout.groups[1].panes, ::testing::ElementsAre(3));

    EXPECT_THAT(ws.layout({0, 0, NAN, 600}, gap), FailsWith(Error::InvalidInput));
    EXPECT_THAT(ws.layout({INFINITY, 0, 800, 600}, gap), FailsWith(Error::InvalidInput));
    EXPECT_THAT(ws.layout({0, 0, 800, 600}, NAN), FailsWith(Error::InvalidInput));
    EXPECT_TRUE(Workspace{}.layout({0, 0, 800, 600}, gap).value().groups.empty());
}

TEST(WorkspaceGeometry, PlacesContentBelowTheTabStrip) {
    using workspace::workspace_controller::contentRect;
    const std::pair<Rect, Rect> cases[] = {
        {{10, 20, 300, 200}, {11, 47, 298, 172}},
        {{0, 0, 100, 20}, {1, 19, 98, 0}},
        {{0, 0, 1, 1}, {1, 1, 0, 0}},
    };
    for (const auto& [frame, content] : cases) {
        workspace::GroupFrame group;
        group.frame = frame;
        EXPECT_EQ(contentRect(group), content) << frame.w << "x" << frame.h;
    }
}

TEST(WorkspaceGeometry, FindsTheTopmostVisibleGroupUnderAPoint) {
    using workspace::workspace_controller::groupAt;
    workspace::Layout layout;
    layout.groups.push_back({1, {0, 0, 600, 400}, 1, {1}, 1});
    layout.groups.push_back({2, {606, 0, 600, 400}, 1, {2}, 2});
    // Fading in over the first group.
    layout.groups.push_back({3, {0, 0, 300, 200}, 0.01, {3}, 3});
    layout.groups.push_back({4, {500, 300, 200, 200}, 0.5, {4}, 4});

    const std::pair<std::pair<double, double>, int> cases[] = {
        {{10, 10}, 1},   {{599.9, 10}, 1}, {{600, 10}, 0},  {{606, 0}, 2},  {{1206, 10}, 0},
        {{550, 350}, 4}, {{650, 350}, 4},  {{650, 450}, 4}, {{10, 400}, 0}, {{-1, 10}, 0},
    };
    for (const auto& [point, expected] : cases) {
        const workspace::GroupFrame* found = groupAt(layout, point.first, point.second);
        EXPECT_EQ(found ? static_cast<int>(found->node) : 0, expected) << point.first << "," << point.second;
    }
}

std::uint64_t shapeHash(const Workspace& ws) {
    base::Hasher hasher;
    EXPECT_TRUE(workspace::dock_motion::hashNode(ws.tree(), *ws.tree().root(), hasher));
    return hasher.value();
}

TEST(WorkspaceGeometry, HashesTheShapeAlone) {
    Workspace ws = panes({DockZone::right, DockZone::center});
    const std::uint64_t start = shapeHash(ws);

    // Ratios, tab order and the active tab leave the shape as it was.
    Workspace same = ws;
    ASSERT_TRUE(same.setRatio(0, 0.7));
    ASSERT_TRUE(same.moveTab(3, 0));
    ASSERT_TRUE(same.focus(2));
    EXPECT_EQ(shapeHash(same), start);

    Workspace moved = ws;
    ASSERT_TRUE(moved.dock(3, 1, DockZone::center));
    Workspace turned = ws;
    ASSERT_TRUE(turned.dock(3, 1, DockZone::bottom));
    Workspace column = panes({DockZone::bottom, DockZone::center});
    const std::uint64_t others[] = {shapeHash(moved), shapeHash(turned), shapeHash(column)};
    for (const std::uint64_t other : others) EXPECT_NE(other, start);
    EXPECT_NE(others[0], others[1]);

    base::Hasher hasher;
    EXPECT_THAT(workspace::dock_motion::hashNode(ws.tree(), 17, hasher), FailsWith(Error::InvalidTree));
}

} // namespace
