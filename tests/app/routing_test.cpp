// Pointer and text routing, popout windows and the sidebar model.
#include "app/app_fixture.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/flow_cursor.hpp"
#include "app/commands/commands.hpp"
#include "app/crypto/crypto.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/input/pointer.hpp"
#include "app/input/text_input.hpp"
#include "app/shell/exports.hpp"
#include "app/window/popouts.hpp"
#include "app/window/sidebar.hpp"
#include "boundary/qiv.h"
#include "ui/draw.hpp"
#include "workspace/pane_chrome.hpp"

#include "workspace/support.hpp"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using app_test::RunningApp;
using recording_kesto::Kind;
using workspace::DockZone;
using workspace::PaneKind;
using workspace_test::shape;
namespace pane_actions = app::pane_actions;
namespace popouts = app::popouts;

class Routing : public RunningApp {
protected:
    static std::size_t count(Kind kind) { return recording_kesto::callsOf(kind).size(); }

    // A sidebar scrollbar whose 300-point track has a thumb of `thumb` points at offset 0 of 500.
    void sidebarBar(double thumb) {
        app->view.sidebarVisible = true;
        app->ui.scrollbars.regions = {{.surface = ui::surface::sidebar,
                                       .kind = ui::ScrollbarKind::sidebar,
                                       .track = {220, 0, 8, 300},
                                       .maximum = 500,
                                       .thumb = thumb,
                                       .seen = true}};
        app->sidebar = {.offset = 0, .content = 800, .visible = 300};
    }
};

TEST_F(Routing, AScrollbarPressCentresTheThumbUnlessItLandsOnIt) {
    const std::pair<double, double> cases[] = {
        {210, 500 * (210 - 50) / 200.0}, // away from the thumb: its middle comes under the pointer
        {20, 0},                         // on the thumb: nothing moves
    };
    for (const auto& [y, offset] : cases) {
        sidebarBar(100);
        qiv_pointer(ui::surface::sidebar, 6, 224, y, 0, 0);
        EXPECT_DOUBLE_EQ(app->sidebar.offset, offset) << y;
        qiv_pointer(ui::surface::sidebar, 4, 224, 1000, 0, 0);
        EXPECT_DOUBLE_EQ(app->sidebar.offset, 500) << "a drag past the end clamps";
        qiv_pointer(ui::surface::sidebar, 7, 224, 1000, 0, 0);
        EXPECT_FALSE(app->ui.scrollbars.drag.active);
    }
}

TEST_F(Routing, AThumbFillingItsTrackLeavesTheOffsetAlone) {
    sidebarBar(300);
    app->sidebar.offset = 120;
    qiv_pointer(ui::surface::sidebar, 6, 224, 150, 0, 0);
    qiv_pointer(ui::surface::sidebar, 4, 224, 250, 0, 0);
    EXPECT_DOUBLE_EQ(app->sidebar.offset, 120);
    EXPECT_TRUE(std::isfinite(app->sidebar.offset));
}

TEST_F(Routing, ADragOnAnotherSurfaceEndsTheScrollbarDrag) {
    sidebarBar(100);
    qiv_pointer(ui::surface::sidebar, 6, 224, 20, 0, 0);
    ASSERT_TRUE(app->ui.scrollbars.drag.active);
    qiv_pointer(ui::surface::workspace, 4, 224, 250, 0, 0);
    EXPECT_FALSE(app->ui.scrollbars.drag.active);
    EXPECT_DOUBLE_EQ(app->sidebar.offset, 0);
}

TEST_F(Routing, NonFiniteValuesNeverReachAPane) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_EQ(ws().focusedId(), 2u);
    const double nan = std::nan("");
    const double inf = INFINITY;
    const std::array<std::array<double, 4>, 4> cases = {
        {{nan, 100, 0, 0}, {100, inf, 0, 0}, {100, 100, nan, 0}, {100, 100, 0, -inf}}};
    for (const auto& [x, y, dx, dy] : cases) {
        qiv_pointer(ui::surface::workspace, 6, x, y, dx, dy);
        EXPECT_EQ(ws().focusedId(), 2u);
        qiv_pointer(ui::surface::sidebar, 3, x, y, dx, dy);
        EXPECT_TRUE(std::isfinite(app->sidebar.offset));
    }
    qiv_pointer(ui::surface::workspace, 6, 100, 100, 0, 0);
    EXPECT_EQ(ws().focusedId(), 1u);
}

TEST_F(Routing, ATabDraggedOntoTheCompassCentreJoinsTheGroup) {
    ASSERT_TRUE(pane_actions::addDockedPane(*app, PaneKind::news, "", DockZone::right));
    const app::render::SurfaceLayout surfaces = app::render::layout(*app, 1440, 940);
    const ui::Rect area{0, 0, surfaces[3].w, surfaces[3].h};
    const workspace::Layout layout = *app::workspace_draw::workspaceLayout(*app, area);
    const workspace::pane_chrome::HeaderLayout header =
        workspace::pane_chrome::headerLayout(layout.groups[1], ws());
    const ui::Rect tab = header.tabs.at(0).rect;
    const ui::Rect centre = workspace::workspace_controller::compass(
        workspace::workspace_controller::contentRect(layout.groups[0]))[0];
    recording_kesto::reset();
    qiv_pointer(ui::surface::workspace, 6, tab.x + 10, tab.y + 10, 0, 0);
    qiv_pointer(ui::surface::workspace, 4, tab.x + 40, tab.y + 60, 30, 50);
    qiv_pointer(ui::surface::workspace, 4, centre.x + 5, centre.y + 5, 0, 0);
    qiv_pointer(ui::surface::workspace, 7, centre.x + 5, centre.y + 5, 0, 0);
    EXPECT_EQ(shape(ws()), "[1 2*]");
    EXPECT_EQ(app->panes.bound.pane, 2u);
    EXPECT_FALSE(recording_kesto::callsOf(Kind::prefWrite).empty());
}

// Any pointer event anywhere ends a hover window, which only the chart under the pointer sets.
TEST_F(Routing, EveryPointerEventClearsTheFlowCursorsHover) {
    app->flowCursor.slots[3].owner = 1;
    app->flowCursor.slots[3].hover = app::panes::flow_cursor::Cursor{.contract = "BTC", .sourcePane = 1};
    qiv_pointer(ui::surface::sidebar, 1, 30, 30, 0, 0);
    EXPECT_FALSE(app->flowCursor.slots[3].hover);
}

// A release the workspace hands to a chart still saves; arrow-key panning commits typed text and
// glides to the new view.
TEST_F(Routing, ChartReleasesSaveAndArrowKeysPanWithAnAnimation) {
    qiv_draw(ui::surface::workspace, 1196, 871);
    const std::size_t saved = count(Kind::prefWrite);
    app->storage.prefsDirty = true;
    qiv_pointer(ui::surface::workspace, 6, 400, 400, 0, 0);
    qiv_pointer(ui::surface::workspace, 7, 400, 400, 0, 0);
    EXPECT_GT(count(Kind::prefWrite), saved) << "the release saved";

    app::chart_pane::PaneChart* chart = app::chart_pane::find(*app, 1);
    ASSERT_TRUE(chart);
    chart->state.barCount = 500;
    chart->state.first = 300;
    chart->state.visible = 100;
    chart->state.reduceMotion = false;
    const std::size_t commits = count(Kind::commitInputs);
    qiv_pan_bars(-5);
    EXPECT_GT(count(Kind::commitInputs), commits);
    EXPECT_TRUE(chart->state.animation.running());
    EXPECT_DOUBLE_EQ(chart->state.animation.toEnd, 395);
}

TEST_F(Routing, EscapeForgetsAPressedTab) {
    EXPECT_FALSE(app::pointer::cancelWorkspaceDrag(*app));
    qiv_pointer(ui::surface::workspace, 6, 20, 12, 0, 0);
    ASSERT_TRUE(app->panes.controller.hasPressedTab());
    EXPECT_TRUE(app::pointer::cancelWorkspaceDrag(*app));
    EXPECT_FALSE(app->panes.controller.hasPressedTab());
}

TEST_F(Routing, TheChromeCloseButtonClosesItsPane) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    qiv_draw(ui::surface::workspace, 1196, 871);
    qiv_action(ui::draw::paneAction(2, action_range::id(action_range::Window::closePane)));
    EXPECT_EQ(shape(ws()), "[1*]");
    EXPECT_EQ(app->panes.bound.pane, 1u);
}

TEST_F(Routing, ATabRenameCommitsValidTextOnly) {
    const ui::ActionId field = ui::draw::paneAction(1, app::actions::range::tabRename.first);
    const std::string automatic = workspace::workspace_controller::title(*ws().pane(1));
    const std::pair<std::string, std::string> cases[] = {
        {"  Desk  ", "Desk"},
        {std::string(95, 'a'), std::string(95, 'a')},
        {" " + automatic + " ", ""},
    };
    for (const auto& [typed, stored] : cases) {
        ASSERT_TRUE(pane_actions::beginTabRename(*app, 1));
        qiv_input(field, typed.data(), typed.size());
        qiv_input_end(field, 0);
        EXPECT_EQ(ws().pane(1)->title, stored) << typed;
        EXPECT_FALSE(app->panes.tabRename.active());
    }
    ASSERT_TRUE(pane_actions::beginTabRename(*app, 1));
    const std::string tooLong(96, 'b');
    qiv_input(field, tooLong.data(), tooLong.size());
    qiv_input_end(field, 0);
    EXPECT_EQ(app->status.text, "Tab name must be valid text under 96 bytes");
    EXPECT_TRUE(app->panes.tabRename.active());

    recording_kesto::reset();
    qiv_input_end(field, 1);
    EXPECT_FALSE(app->panes.tabRename.active());
    EXPECT_TRUE(recording_kesto::callsOf(Kind::prefWrite).empty());
}

TEST_F(Routing, ASidebarRenameFailureSaysWhy) {
    ASSERT_TRUE(app::layout_actions::saveLayoutAs(*app, "One"));
    ASSERT_TRUE(app::layout_actions::saveLayoutAs(*app, "Two"));
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Two", app::text_input::layoutNameTaken},
        {"bad/name", app::text_input::layoutNameInvalid},
    };
    for (const auto& [typed, message] : cases) {
        app::layout_actions::beginSidebarRename(*app, "One");
        qiv_input(12702, typed.data(), typed.size());
        qiv_input_submit(12702);
        EXPECT_EQ(app->status.text, message);
        EXPECT_TRUE(app->layouts.sidebarRename.error);
    }
}

TEST_F(Routing, TypingIntoAnUnfocusedPanesFieldFocusesItAndLongTextIsRefused) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    const std::string text(app::text_input::maxInputBytes + 1, 'x');
    qiv_input(ui::draw::paneAction(1, 430), text.data(), text.size());
    EXPECT_EQ(ws().focusedId(), 1u);
    EXPECT_EQ(app->status.text, "Input is too long");
}

TEST_F(Routing, PopoutSurfacesAreNeverReused) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(popouts::popFocused(*app));
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    ASSERT_TRUE(popouts::popFocused(*app));
    ASSERT_EQ(app->popouts.records.size(), 2u);
    EXPECT_EQ(app->popouts.records[0].surface, 5);
    EXPECT_EQ(app->popouts.records[1].surface, 6);

    ASSERT_TRUE(pane_actions::focusPane(*app, 2));
    ASSERT_TRUE(popouts::dockFocused(*app));
    EXPECT_EQ(recording_kesto::callsOf(Kind::popoutClose).back().surface, 5);
    ASSERT_TRUE(popouts::popFocused(*app));
    EXPECT_EQ(popouts::recordOfPane(*app, 2)->surface, 7);

    // A refused window burns its number.
    ASSERT_TRUE(popouts::dockFocused(*app));
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    ASSERT_TRUE(popouts::dockFocused(*app));
    recording_kesto::answers().popoutOpens = false;
    ASSERT_TRUE(popouts::popFocused(*app));
    EXPECT_EQ(app->status.text, "Could not open native window; retrying");
    EXPECT_EQ(popouts::recordOfPane(*app, 1), nullptr);
    recording_kesto::answers().popoutOpens = true;
    popouts::reconcilePopouts(*app);
    EXPECT_EQ(popouts::recordOfPane(*app, 1)->surface, 9);
}

TEST_F(Routing, ClosingAPopoutWindowDocksItsPaneAndSaves) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(popouts::popFocused(*app));
    recording_kesto::reset();
    qiv_popout_closed(5);
    EXPECT_EQ(shape(ws()), "[1 2*]");
    EXPECT_TRUE(app->popouts.records.empty());
    EXPECT_FALSE(recording_kesto::callsOf(Kind::prefWrite).empty());
}

TEST_F(Routing, ClosingAVolatilityPanesWindowTurnsTheVenueToDerive) {
    namespace crypto = app::crypto::crypto;
    crypto::Controller& c = app->crypto;
    ASSERT_TRUE(app::commands::execute(*app, "VOLMAP"));
    ASSERT_TRUE(popouts::popFocused(*app));
    ASSERT_EQ(app->popouts.records.size(), 1u);
    ASSERT_TRUE(crypto::setVenue(c, trading::order_journal::Venue::hyperliquid));
    qiv_popout_closed(app->popouts.records.back().surface);
    EXPECT_TRUE(app->popouts.records.empty());
    EXPECT_EQ(c.venue, trading::order_journal::Venue::derive);
}

TEST_F(Routing, APoppedOutChartIsLeftWhenThePointerReachesItsWindowHeader) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(popouts::popFocused(*app));
    const popouts::PopoutRecord record = app->popouts.records.back();
    app::chart_pane::PaneChart* chart = app::chart_pane::bind(*app, *ws().pane(record.pane));
    ASSERT_NE(chart, nullptr);
    for (const std::int32_t kind : {1, 6}) {
        chart->state.hoverInPlot = true;
        qiv_pointer(record.surface, kind, 100, 10, 0, 0);
        EXPECT_FALSE(app::chart_pane::find(*app, record.pane)->state.hoverInPlot) << kind;
        EXPECT_EQ(recording_kesto::callsOf(Kind::setCursor).back().value, 0) << kind;
    }
}

TEST_F(Routing, PopoutGeometryIsStoredOnlyWithinBounds) {
    ASSERT_TRUE(popouts::popFocused(*app));
    const workspace::Frame before = ws().pane(1)->frame;
    qiv_popout_geometry(5, 0, 0, 319, 600);
    qiv_popout_geometry(5, 100001, 0, 800, 600);
    EXPECT_EQ(ws().pane(1)->frame, before);
    qiv_popout_geometry(5, -20, 40, 320, 240);
    EXPECT_EQ(ws().pane(1)->frame, (workspace::Frame{-20, 40, 320, 240}));
    EXPECT_TRUE(app->storage.prefsDirty);
}

TEST_F(Routing, TheMainWindowGivesTheFocusBackToThePaneLeftForAPopout) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(pane_actions::addDockedPane(*app, PaneKind::news, "", DockZone::right));
    ASSERT_TRUE(popouts::popFocused(*app));
    ASSERT_TRUE(pane_actions::focusPane(*app, 2));
    qiv_popout_focused(5);
    EXPECT_EQ(ws().focusedId(), 3u);
    qiv_popout_focused(3);
    EXPECT_EQ(ws().focusedId(), 2u);

    qiv_popout_focused(5);
    ASSERT_TRUE(pane_actions::closePane(*app, 2));
    ASSERT_TRUE(pane_actions::focusPane(*app, 3));
    qiv_popout_focused(3);
    EXPECT_EQ(ws().focusedId(), 1u);
}

TEST_F(Routing, APopoutHeaderCarriesTheDockControlOfItsPane) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    ASSERT_TRUE(popouts::popFocused(*app));
    ASSERT_EQ(ws().focusedId(), 5u);
    recording_kesto::reset();
    qiv_draw(5, 600, 400);
    const auto controls = recording_kesto::callsOf(Kind::control);
    ASSERT_FALSE(controls.empty());
    // The header's dock control is pane 5's own: its pane action 9005, on the popout's surface.
    EXPECT_EQ(controls.front().action, ui::draw::paneAction(5, 9005));
    EXPECT_EQ(controls.front().text, "Dock Pane");
    EXPECT_EQ(controls.front().surface, 5);
    EXPECT_EQ(app->popouts.records[0].width, 600);

    // The function code starts at the header's 10-point margin; a linked pane's dot takes that
    // place and moves the code to 22.
    const auto codeX = [&] {
        recording_kesto::reset();
        qiv_draw(5, 600, 400);
        const auto texts = recording_kesto::callsOf(Kind::text);
        return texts.empty() ? -1.0 : texts.front().x;
    };
    EXPECT_EQ(codeX(), 10);
    ws().pane(5)->link = workspace::LinkGroup::green;
    EXPECT_EQ(codeX(), 22);
    const auto dots = recording_kesto::callsOf(Kind::rect);
    EXPECT_TRUE(std::ranges::any_of(dots, [](const auto& r) { return r.x == 10 && r.w == 7 && r.h == 7; }));
}

TEST_F(Routing, APopoutDescribesItsPaneUnlessItIsAChart) {
    ASSERT_TRUE(pane_actions::addDockedPane(*app, PaneKind::news, "", DockZone::right));
    ASSERT_TRUE(popouts::popFocused(*app));
    recording_kesto::reset();
    qiv_draw(5, 600, 400);
    const auto summaries = recording_kesto::callsOf(Kind::panelSummary);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_FALSE(summaries[0].text.empty());
    EXPECT_TRUE(summaries[0].text2.starts_with(summaries[0].text + ". ")) << summaries[0].text2;
    EXPECT_TRUE(summaries[0].text2.ends_with(" Dock back returns this pane to the workspace."));

    ASSERT_TRUE(popouts::dockFocused(*app));
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    ASSERT_TRUE(popouts::popFocused(*app));
    recording_kesto::reset();
    qiv_draw(popouts::recordOfPane(*app, 1)->surface, 600, 400);
    EXPECT_TRUE(recording_kesto::callsOf(Kind::panelSummary).empty());
}

TEST_F(Routing, TheWheelScrollsAPoppedOutPanesBody) {
    ASSERT_TRUE(pane_actions::addDockedPane(*app, PaneKind::help, "", DockZone::right));
    const ui::PaneId help = *ws().focusedId();
    ASSERT_TRUE(popouts::popFocused(*app));
    const ui::SurfaceId surface = popouts::recordOfPane(*app, help)->surface;
    qiv_pointer(surface, 3, 100, 200, 0, -40);
    EXPECT_EQ(ws().pane(help)->scroll, 40u);
    qiv_pointer(surface, 3, 100, 200, 0, 100);
    EXPECT_EQ(ws().pane(help)->scroll, 0u) << "never above the top";
}

TEST_F(Routing, SidebarRowsShowTheirPricesAndShortcuts) {
    using workspace::sidebar_ui::PriceClass;
    using workspace::sidebar_ui::priceDecimals;
    const struct {
        PriceClass priceClass;
        std::string_view key;
        double price;
        int decimals;
    } prices[] = {
        {PriceClass::fx, "USDJPY", 150, 3},   {PriceClass::fx, "EURUSD", 1.1, 4},
        {PriceClass::govt, "US10Y", 4.2, 3},  {PriceClass::other, "BTC", 0.5, 4},
        {PriceClass::other, "BTC", 0.005, 6}, {PriceClass::other, "BTC", 5, 2},
    };
    for (const auto& p : prices)
        EXPECT_EQ(priceDecimals(p.priceClass, p.key, p.price), p.decimals) << p.key << " " << p.price;

    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(app::layout_actions::saveLayoutAs(*app, "L" + std::to_string(i)));
    app->layouts.layout_browser.refresh(*app->layouts.store, ws().name());
    const workspace::sidebar_ui::SidebarModel model = app::sidebar::model(*app);
    ASSERT_EQ(model.layouts.size(), 10u);
    EXPECT_FALSE(model.layouts[8].shortcut.empty());
    EXPECT_TRUE(model.layouts[9].shortcut.empty());
    for (const auto& row : model.watch) EXPECT_FALSE(row.displaySymbol.starts_with("xyz:")) << row.key;
}

} // namespace

namespace {

TEST_F(Routing, DividersDragThroughThePointerRoute) {
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::bottom));
    const app::render::SurfaceLayout surfaces = app::render::layout(*app, 1440, 940);
    const workspace::Layout layout =
        *app::workspace_draw::workspaceLayout(*app, {0, 0, surfaces[3].w, surfaces[3].h});
    const workspace::Divider divider = layout.dividers.at(0);
    qiv_pointer(ui::surface::workspace, 6, 300, divider.rect.y + divider.rect.h, 0, 0);
    qiv_pointer(ui::surface::workspace, 4, 300, divider.rect.y - 100, 0, -100);
    qiv_pointer(ui::surface::workspace, 7, 300, divider.rect.y - 100, 0, 0);
    EXPECT_LT(ws().tree().split(divider.node)->ratio, 0.5);
}

} // namespace

namespace {

TEST_F(Routing, TheDockAnimationMovesGroupsOnlyAfterTheFirstLayout) {
    const ui::Rect area{0, 0, 1000, 600};
    const workspace::Layout first = *app::workspace_draw::workspaceLayout(*app, area);
    EXPECT_FALSE(app->dockMotion.animating);

    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::right));
    recording_kesto::reset();
    const workspace::Layout moving = *app::workspace_draw::workspaceLayout(*app, area);
    EXPECT_TRUE(app->dockMotion.animating);
    EXPECT_EQ(moving.groups[0].frame, first.groups[0].frame) << "a staying group starts where it was";
    EXPECT_LT(moving.groups[1].opacity, 0.01) << "a new group fades in";
    EXPECT_EQ(recording_kesto::callsOf(Kind::redrawAfter).size(), 1u);

    app_test::mediaNow += app::workspace_draw::motionSeconds;
    const workspace::Layout settled = *app::workspace_draw::workspaceLayout(*app, area);
    EXPECT_FALSE(app->dockMotion.animating);
    EXPECT_DOUBLE_EQ(settled.groups[0].frame.w, (1000 - app::workspace_draw::groupGap) / 2);
    EXPECT_EQ(settled.groups[1].opacity, 1);

    recording_kesto::answers().reduceMotion = true;
    ASSERT_TRUE(pane_actions::splitFocused(*app, DockZone::bottom));
    const workspace::Layout still = *app::workspace_draw::workspaceLayout(*app, area);
    EXPECT_FALSE(app->dockMotion.animating);
    EXPECT_EQ(still.groups.back().opacity, 1);
}

TEST_F(Routing, AScrollbarOfAHiddenTabIsNoLongerHit) {
    ASSERT_TRUE(pane_actions::addDockedPane(*app, PaneKind::help, "", DockZone::center));
    app->ui.scrollbars.regions = {{.owner = 2,
                                   .surface = ui::surface::workspace,
                                   .kind = ui::ScrollbarKind::help,
                                   .track = {500, 40, 8, 300},
                                   .maximum = 100,
                                   .thumb = 60,
                                   .seen = true}};
    EXPECT_EQ(qiv_scrollbar_hit(ui::surface::workspace, 504, 100), 1);
    ASSERT_TRUE(pane_actions::focusPane(*app, 1));
    EXPECT_EQ(qiv_scrollbar_hit(ui::surface::workspace, 504, 100), 0);
    qiv_pointer(ui::surface::workspace, 1, 10, 10, 0, 0);
    EXPECT_TRUE(app->ui.scrollbars.regions.empty());
}

} // namespace
