#include "workspace/workspace.hpp"

#include "workspace/support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using base::Error;
using workspace::DockZone;
using workspace::PaneId;
using workspace::PaneKind;
using workspace::Workspace;
using workspace_test::FailsWith;
using workspace_test::shape;

// row([1], col([2], [3])): a chart, a watchlist to its right and a book below that.
Workspace threeGroups() {
    Workspace ws{"Desk"};
    EXPECT_EQ(ws.add(PaneKind::chart, "BTCUSD", DockZone::center).value(), 1u);
    EXPECT_EQ(ws.add(PaneKind::watchlist, "", DockZone::right).value(), 2u);
    EXPECT_EQ(ws.add(PaneKind::book, "BTCUSD", DockZone::bottom).value(), 3u);
    return ws;
}

TEST(Workspace, AddsPanesBesideTheFocusedPaneOrATarget) {
    Workspace ws = threeGroups();
    EXPECT_EQ(shape(ws), "row([1*], col([2*], [3*]))");
    EXPECT_EQ(ws.focusedId(), 3u);

    EXPECT_EQ(ws.add(PaneKind::news, "ETHUSD", DockZone::center).value(), 4u);
    EXPECT_EQ(shape(ws), "row([1*], col([2*], [3 4*]))");
    EXPECT_EQ(ws.add(PaneKind::tape, "", DockZone::top, PaneId{1}).value(), 5u);
    EXPECT_EQ(shape(ws), "row(col([5*], [1*]), col([2*], [3 4*]))");
    EXPECT_EQ(ws.pane(4)->symbol, "ETHUSD");

    EXPECT_THAT(ws.add(PaneKind::chart, "", DockZone::left, PaneId{99}), FailsWith(Error::UnknownPane));
    EXPECT_THAT(ws.add(PaneKind::chart, std::string(96, 'A'), DockZone::left),
                FailsWith(Error::InvalidSymbol));
    EXPECT_EQ(ws.nextPaneId(), 6u);
}

TEST(Workspace, DocksIntoAZone) {
    struct Case {
        PaneId pane, target;
        DockZone zone;
        const char* expected;
        PaneId focused;
    };
    const Case cases[] = {
        {1, 3, DockZone::center, "col([2*], [3 1*])", 1},
        {3, 1, DockZone::left, "row(row([3*], [1*]), [2*])", 3},
        {2, 3, DockZone::top, "row([1*], col([2*], [3*]))", 2},
        {1, 2, DockZone::bottom, "col(col([2*], [1*]), [3*])", 1},
        // Onto itself: nothing happens.
        {2, 2, DockZone::right, "row([1*], col([2*], [3*]))", 3},
    };
    for (const Case& c : cases) {
        Workspace ws = threeGroups();
        ASSERT_TRUE(ws.dock(c.pane, c.target, c.zone)) << c.expected;
        EXPECT_EQ(shape(ws), c.expected);
        EXPECT_EQ(ws.focusedId(), c.focused) << c.expected;
        EXPECT_TRUE(workspace::check(ws)) << c.expected;
    }
}

TEST(Workspace, RefusesDockingOutsideTheTree) {
    Workspace ws = threeGroups();
    ASSERT_TRUE(ws.popOut(3));
    const std::string before = ws.toJson().value();
    EXPECT_THAT(ws.dock(9, 1, DockZone::center), FailsWith(Error::UnknownPane));
    EXPECT_THAT(ws.dock(1, 9, DockZone::center), FailsWith(Error::UnknownPane));
    EXPECT_THAT(ws.dock(1, 3, DockZone::left), FailsWith(Error::PaneNotDocked));
    EXPECT_EQ(ws.toJson().value(), before);

    // A floating pane docks like any other.
    ASSERT_TRUE(ws.dock(3, 1, DockZone::right));
    EXPECT_EQ(shape(ws), "row(row([1*], [3*]), [2*])");
    EXPECT_FALSE(ws.pane(3)->floating);
}

TEST(Workspace, FloatsAndDocksBack) {
    Workspace ws = threeGroups();
    ASSERT_TRUE(ws.popOut(2));
    EXPECT_EQ(shape(ws), "row([1*], [3*])");
    EXPECT_TRUE(ws.pane(2)->floating);
    ASSERT_TRUE(ws.dockBack(2));
    EXPECT_EQ(shape(ws), "row([1 2*], [3*])");
    EXPECT_THAT(ws.dockBack(7), FailsWith(Error::UnknownPane));

    // With every pane floating the tree is empty, and docking back plants it again.
    for (const PaneId id : {1, 2, 3}) ASSERT_TRUE(ws.popOut(id));
    EXPECT_EQ(shape(ws), "-");
    EXPECT_FALSE(ws.firstDocked());
    ASSERT_TRUE(ws.dockBack(3));
    EXPECT_EQ(shape(ws), "[3*]");
    EXPECT_TRUE(workspace::check(ws));
    EXPECT_FALSE(ws.removeFromTree(3));
}

TEST(Workspace, ClosingFocusesTheNeighbouringTab) {
    Workspace ws{"Desk"};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ws.add(PaneKind::chart, "BTCUSD", DockZone::center));
    ASSERT_TRUE(ws.add(PaneKind::news, "", DockZone::right));
    ASSERT_TRUE(ws.focus(2));
    EXPECT_EQ(shape(ws), "row([1 2* 3], [4*])");

    ASSERT_TRUE(ws.close(2));
    EXPECT_EQ(shape(ws), "row([1 3*], [4*])");
    EXPECT_EQ(ws.focusedId(), 3u);
    ASSERT_TRUE(ws.close(3));
    EXPECT_EQ(ws.focusedId(), 1u);
    ASSERT_TRUE(ws.focus(4));
    ASSERT_TRUE(ws.close(4));
    EXPECT_EQ(shape(ws), "[1*]");
    EXPECT_EQ(ws.focusedId(), 1u);

    // Closing the last docked pane hands the focus to a floating one.
    ASSERT_TRUE(ws.add(PaneKind::help, "", DockZone::center));
    ASSERT_TRUE(ws.popOut(5));
    ASSERT_TRUE(ws.focus(1));
    ASSERT_TRUE(ws.close(1));
    EXPECT_EQ(shape(ws), "-");
    EXPECT_EQ(ws.focusedId(), 5u);
    EXPECT_THAT(ws.close(1), FailsWith(Error::UnknownPane));
    ASSERT_TRUE(ws.close(5));
    EXPECT_FALSE(ws.focusedPane());
}

TEST(Workspace, MovesTabsKeepingTheActiveOne) {
    Workspace ws{"Desk"};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ws.add(PaneKind::chart, "BTCUSD", DockZone::center));
    ASSERT_TRUE(ws.focus(2));
    ASSERT_TRUE(ws.moveTab(1, 2));
    EXPECT_EQ(shape(ws), "[2* 3 1]");
    EXPECT_THAT(ws.moveTab(1, 3), FailsWith(Error::InvalidIndex));
    EXPECT_THAT(ws.moveTab(8, 0), FailsWith(Error::UnknownPane));
}

TEST(Workspace, SetsRatiosWithinTheirBounds) {
    Workspace ws = threeGroups();
    const std::pair<double, std::optional<Error>> cases[] = {
        {0.1, std::nullopt},
        {0.9, std::nullopt},
        {0.25, std::nullopt},
        {0.09, Error::InvalidRatio},
        {0.95, Error::InvalidRatio},
        {NAN, Error::InvalidRatio},
        {INFINITY, Error::InvalidRatio},
    };
    for (const auto& [ratio, error] : cases) {
        const auto result = ws.setRatio(0, ratio);
        if (error) {
            EXPECT_THAT(result, FailsWith(*error)) << ratio;
        } else {
            EXPECT_TRUE(result) << ratio;
            EXPECT_EQ(ws.tree().split(0)->ratio, ratio);
        }
    }
    EXPECT_THAT(ws.setRatio(1, 0.5), FailsWith(Error::InvalidSplit));
    EXPECT_THAT(ws.setRatio(40, 0.5), FailsWith(Error::InvalidSplit));
    EXPECT_THAT(ws.equalize(1), FailsWith(Error::InvalidSplit));
}

TEST(Workspace, EqualizesAlongAChainOfSplits) {
    Workspace ws{"Desk"};
    const std::vector<std::string> symbols = {"BTCUSD"};
    ASSERT_TRUE(ws.applyPreset(workspace::Preset::six, symbols));
    // Pre-order: 0 the column, 1 the top row's outer split, 3 its inner one.
    ASSERT_TRUE(ws.setRatio(1, 0.8));
    ASSERT_TRUE(ws.setRatio(3, 0.2));
    ASSERT_TRUE(ws.setRatio(0, 0.7));
    ASSERT_TRUE(ws.equalize(1));
    ASSERT_TRUE(ws.equalize(3));
    ASSERT_TRUE(ws.equalize(0));
    EXPECT_DOUBLE_EQ(ws.tree().split(1)->ratio, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(ws.tree().split(3)->ratio, 0.5);
    EXPECT_DOUBLE_EQ(ws.tree().split(0)->ratio, 0.5);
}

TEST(Workspace, KeepsFloatingFramesValid) {
    Workspace ws = threeGroups();
    const workspace::Frame valid{-100000, 100000, 320, 10000};
    ASSERT_TRUE(ws.setFrame(2, valid));
    EXPECT_EQ(ws.pane(2)->frame, valid);
    const workspace::Frame invalid[] = {
        {0, 0, 319, 600},      {0, 0, 10001, 600},     {0, 0, 800, 239},   {0, 0, 800, 10001},
        {100001, 0, 800, 600}, {0, -100001, 800, 600}, {NAN, 0, 800, 600}, {0, 0, INFINITY, 600},
    };
    for (const workspace::Frame& frame : invalid)
        EXPECT_THAT(ws.setFrame(2, frame), FailsWith(Error::InvalidFrame));
    EXPECT_EQ(ws.pane(2)->frame, valid);
    EXPECT_THAT(ws.setFrame(9, valid), FailsWith(Error::UnknownPane));
}

TEST(Workspace, SetsALinkedSymbolOnTheGroupsSecurityPanes) {
    Workspace ws{"Desk"};
    const PaneKind kinds[] = {PaneKind::chart, PaneKind::book, PaneKind::watchlist, PaneKind::chart,
                              PaneKind::chart};
    for (const PaneKind kind : kinds) ASSERT_TRUE(ws.add(kind, "BTCUSD", DockZone::right));
    for (const PaneId id : {1, 2, 3}) ASSERT_TRUE(ws.setLink(id, workspace::LinkGroup::red));
    ASSERT_TRUE(ws.setLink(4, workspace::LinkGroup::blue));

    ASSERT_TRUE(ws.setSymbol(1, "  ETHUSD\t"));
    std::vector<std::string> symbols;
    for (const workspace::Pane& p : ws.panes()) symbols.push_back(p.symbol);
    EXPECT_THAT(symbols, ::testing::ElementsAre("ETHUSD", "ETHUSD", "BTCUSD", "BTCUSD", "BTCUSD"));

    EXPECT_THAT(ws.setSymbol(2, " "), FailsWith(Error::InvalidSymbol));
    EXPECT_EQ(ws.pane(1)->symbol, "ETHUSD");
    EXPECT_THAT(ws.setLink(9, std::nullopt), FailsWith(Error::UnknownPane));
    ASSERT_TRUE(ws.setLink(2, std::nullopt));
    ASSERT_TRUE(ws.setSymbol(1, "SOLUSD"));
    EXPECT_EQ(ws.pane(2)->symbol, "ETHUSD");
}

TEST(Workspace, ChecksPaneTexts) {
    workspace::Pane pane;
    EXPECT_TRUE(pane.setTitle(std::string(191, 't')));
    EXPECT_THAT(pane.setTitle(std::string(192, 't')), FailsWith(Error::InvalidQuery));
    EXPECT_THAT(pane.setTitle("tab\x01"), FailsWith(Error::InvalidQuery));
    EXPECT_THAT(pane.setQuery("\xC3"), FailsWith(Error::InvalidQuery));
    EXPECT_TRUE(pane.setQuery(""));
    EXPECT_TRUE(pane.setSymbol(std::string(95, 'S')));
    EXPECT_THAT(pane.setSymbol(std::string(96, 'S')), FailsWith(Error::InvalidSymbol));
    EXPECT_THAT(pane.setSymbol("BTC\x7F"), FailsWith(Error::InvalidSymbol));
    EXPECT_EQ(pane.title, std::string(191, 't'));
    EXPECT_EQ(pane.symbol, std::string(95, 'S'));

    EXPECT_EQ(pane.bookDepth(), 20u);
    pane.market = json::parse(R"({"depth":50})").value();
    EXPECT_EQ(pane.bookDepth(), 50u);
}

TEST(Workspace, AppliesPresets) {
    struct Case {
        workspace::Preset preset;
        const char* expected;
    };
    // Chart 1 behind a watchlist 2 in one group, chart 3 in another, and a floating chart 4. A
    // cell left over takes the hidden chart before a new one is made.
    const Case cases[] = {
        {workspace::Preset::one, "[1 2* 3]"},
        {workspace::Preset::two, "row([1 2*], [3*])"},
        {workspace::Preset::two_rows, "col([1 2*], [3*])"},
        {workspace::Preset::three, "row([2*], col([3*], [1*]))"},
        {workspace::Preset::four, "col(row([2*], [3*]), row([1*], [5*]))"},
        {workspace::Preset::six, "col(row([2*], row([3*], [1*])), row([5*], row([6*], [7*])))"},
    };
    const std::vector<std::string> symbols = {"AAA", "BBB"};
    for (const Case& c : cases) {
        Workspace ws{"Desk"};
        ASSERT_TRUE(ws.add(PaneKind::chart, "BTCUSD", DockZone::center));
        ASSERT_TRUE(ws.add(PaneKind::watchlist, "", DockZone::center));
        ASSERT_TRUE(ws.add(PaneKind::chart, "ETHUSD", DockZone::right));
        ASSERT_TRUE(ws.add(PaneKind::chart, "SOLUSD", DockZone::right));
        ASSERT_TRUE(ws.popOut(4));

        ASSERT_TRUE(ws.applyPreset(c.preset, symbols)) << c.expected;
        EXPECT_EQ(shape(ws), c.expected);
        EXPECT_EQ(ws.preset(), c.preset);
        EXPECT_TRUE(ws.pane(4)->floating);
        EXPECT_TRUE(workspace::check(ws)) << c.expected;
        // New charts take the given symbols in turn.
        for (PaneId id = 5; id < ws.nextPaneId(); ++id) {
            EXPECT_EQ(ws.pane(id)->kind, PaneKind::chart);
            EXPECT_EQ(ws.pane(id)->symbol, symbols[(id - 5) % symbols.size()]);
        }
    }
}

TEST(Workspace, KeepsPanesInTheirCellsAcrossPresets) {
    // A chart, a watchlist and a book in three cells, the book focused.
    Workspace ws = threeGroups();
    const std::vector<std::string> symbols = {"AAA"};
    ASSERT_TRUE(ws.applyPreset(workspace::Preset::four, symbols));
    EXPECT_EQ(shape(ws), "col(row([1*], [2*]), row([3*], [4*]))");
    ASSERT_TRUE(ws.applyPreset(workspace::Preset::two, symbols));
    EXPECT_EQ(shape(ws), "row([1*], [2 3* 4])");
    ASSERT_TRUE(ws.applyPreset(workspace::Preset::one, symbols));
    EXPECT_EQ(shape(ws), "[1 2 3* 4]");
    // Going back out shows the hidden panes again, in their order, and makes no new chart.
    ASSERT_TRUE(ws.applyPreset(workspace::Preset::four, symbols));
    EXPECT_EQ(shape(ws), "col(row([3*], [1*]), row([2*], [4*]))");
    EXPECT_EQ(ws.focusedId(), 3u);
    EXPECT_EQ(ws.nextPaneId(), 5u);
    EXPECT_TRUE(workspace::check(ws));
}

TEST(Workspace, PresetFailuresChangeNothing) {
    Workspace ws = threeGroups();
    const std::string before = ws.toJson().value();
    EXPECT_THAT(ws.applyPreset(workspace::Preset::four, {}), FailsWith(Error::InvalidInput));
    const std::vector<std::string> bad = {"  "};
    EXPECT_THAT(ws.applyPreset(workspace::Preset::four, bad), FailsWith(Error::InvalidSymbol));
    EXPECT_EQ(ws.toJson().value(), before);

    // A structural change forgets the preset.
    const std::vector<std::string> symbols = {"AAA"};
    ASSERT_TRUE(ws.applyPreset(workspace::Preset::one, symbols));
    EXPECT_EQ(ws.focusedId(), 3u);
    ASSERT_TRUE(ws.popOut(2));
    EXPECT_FALSE(ws.preset());
}

TEST(Workspace, StopsAtThePaneIdLimit) {
    Workspace ws =
        Workspace::fromJson(
            R"({"version":1,"next_pane_id":129999,"root":0,"nodes":[{"kind":"tabs","panes":[7],"active":0}],)"
            R"("panes":[{"id":7,"kind":"chart","symbol":"BTCUSD"}]})")
            .value();
    const std::vector<std::string> symbols = {"AAA"};
    EXPECT_THAT(ws.applyPreset(workspace::Preset::four, symbols), FailsWith(Error::PaneIdLimit));
    ASSERT_TRUE(ws.applyPreset(workspace::Preset::three, symbols));
    EXPECT_EQ(ws.nextPaneId(), 130001u);
    EXPECT_THAT(ws.add(PaneKind::chart, "", DockZone::center), FailsWith(Error::PaneIdLimit));
    EXPECT_TRUE(workspace::check(ws));
}

TEST(Workspace, RefusesSplitsBeyondTheDepthBound) {
    Workspace ws{"Desk"};
    ASSERT_TRUE(ws.add(PaneKind::chart, "", DockZone::center));
    // Each split of the newest pane's group goes one level deeper.
    for (std::size_t depth = 2; depth <= workspace::maxTreeDepth; ++depth)
        ASSERT_TRUE(ws.add(PaneKind::chart, "", depth % 2 ? DockZone::right : DockZone::bottom));
    const std::string before = ws.toJson().value();
    EXPECT_THAT(ws.add(PaneKind::chart, "", DockZone::left), FailsWith(Error::NestingTooDeep));
    EXPECT_EQ(ws.toJson().value(), before);
    EXPECT_TRUE(ws.add(PaneKind::chart, "", DockZone::center));
}

TEST(Workspace, GenerationStartsAtOneAndRises) {
    workspace::Generation generation;
    EXPECT_EQ(generation.value(), 1u);
    generation.advance();
    EXPECT_EQ(generation.value(), 2u);
}

} // namespace
