// The order book ladder's memory and layout, the tape's texts, and BOOK and TAPE opening their
// panes.
#include "app/app_fixture.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/commands/commands.hpp"
#include "app/markets/book_panel.hpp"
#include "app/markets/order_book.hpp"
#include "app/markets/trade_tape.hpp"
#include "app/shell/render.hpp"
#include "boundary/qiv.h"
#include "market/result_matchers.hpp"
#include "ui/draw.hpp"

#include <gmock/gmock.h>

#include <vector>

namespace {

using app::panes::order_book::BookPaint;
using app::panes::order_book::Paints;
using app::panes::order_book::Side;
using trading::crypto_model::BookLevel;

BookLevel level(std::string_view price, std::string_view size) {
    return *trading::crypto_model::makeLevel(price, size);
}

TEST(OrderBookSide, FlashesOnlyNewOrChangedLevels) {
    Side side;
    const std::vector<BookLevel> first = {level("100", "1"), level("99", "2")};
    side.observe(first, true, 10);
    EXPECT_EQ(side.changed[0], 0) << "a fresh slot never flashes its first picture";
    EXPECT_EQ(side.changed[1], 0);

    side.observe(first, false, 11);
    EXPECT_EQ(side.changed[0], 0) << "the same book keeps its times";

    const std::vector<BookLevel> second = {level("100", "1.5"), level("99", "2"), level("98", "4")};
    side.observe(second, false, 12);
    EXPECT_EQ(side.count, 3u);
    EXPECT_EQ(side.changed[0], 12) << "a changed size at a known price";
    EXPECT_EQ(side.changed[1], 0);
    EXPECT_EQ(side.changed[2], 12) << "a new price";
}

TEST(OrderBookPaints, TheEightyFirstBookTakesTheOldestSlot) {
    auto paints = std::make_unique<Paints>();
    bool fresh = false;
    const BookPaint* first = nullptr;
    for (int i = 0; i < 80; ++i) {
        BookPaint& slot = paints->lookup("live/hyperliquid/C" + std::to_string(i), fresh);
        EXPECT_TRUE(fresh);
        slot.lastPainted = 100 + i;
        if (i == 0) first = &slot;
    }
    BookPaint& again = paints->lookup("live/hyperliquid/C0", fresh);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(&again, first) << "a slot stays where it was made while the others are made";
    again.lastPainted = 500;
    BookPaint& taken = paints->lookup("live/hyperliquid/C80", fresh);
    EXPECT_TRUE(fresh);
    EXPECT_EQ(taken.key, "live/hyperliquid/C80");
    paints->lookup("live/hyperliquid/C1", fresh);
    EXPECT_TRUE(fresh) << "C1 was painted longest ago and gave up its slot";
}

TEST(BookPanel, SplitsRowsBetweenAsksAndBids) {
    struct Case {
        std::size_t rows, asks, bids;
        app::panes::book_panel::RowSplit split;
    };
    const Case cases[] = {
        {40, 20, 20, {20, 20}}, {10, 20, 20, {5, 5}}, {10, 20, 0, {9, 0}}, // bids keep a row for "No bids"
        {10, 0, 20, {0, 9}},    {2, 3, 3, {1, 1}},    {11, 2, 20, {2, 9}},
    };
    for (const Case& c : cases) {
        const auto split = app::panes::book_panel::splitRows(c.rows, c.asks, c.bids);
        EXPECT_EQ(split.asks, c.split.asks) << c.rows << " " << c.asks << " " << c.bids;
        EXPECT_EQ(split.bids, c.split.bids) << c.rows << " " << c.asks << " " << c.bids;
    }
}

TEST(MarketPaneTexts, NumbersAndLiquidity) {
    using app::panes::order_book::compactNumber;
    using app::panes::order_book::plainNumber;
    EXPECT_EQ(compactNumber(0.0001), "0.0001");
    EXPECT_EQ(compactNumber(10), "10");
    EXPECT_EQ(compactNumber(85821.5), "85821.5");
    EXPECT_EQ(plainNumber(62.4, 0), "62");
    EXPECT_EQ(plainNumber(3.46, 1), "3.5");
    EXPECT_EQ(plainNumber(-0.0001, 3), "0.000");

    market::book_pressure::PressureDetails details;
    EXPECT_EQ(app::panes::order_book::liquidityText("Bid liquidity", details), "Bid liquidity \u2014");
    details = {.added_usd = 1200.4, .disappeared_usd = 300.6, .comparable_pairs = 1};
    EXPECT_EQ(app::panes::order_book::liquidityText("Bid liquidity", details),
              "Bid liquidity +$1200 / \u2212$301");
}

class MarketPanes : public app_test::RunningApp {};

TEST_F(MarketPanes, BookAndTapeOpenOnceAndFollowTheCommand) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD BOOK"));
    ASSERT_TRUE(app::commands::execute(*app, "ETHUSD BOOK"));
    ASSERT_TRUE(app::commands::execute(*app, "ETHUSD TAPE"));
    std::vector<std::pair<workspace::PaneKind, std::string>> panes;
    for (const workspace::Pane& pane : ws().panes()) panes.emplace_back(pane.kind, pane.symbol);
    const std::vector<std::pair<workspace::PaneKind, std::string>> expected = {
        {workspace::PaneKind::chart, "AAPL"},
        {workspace::PaneKind::book, "ETHUSD"},
        {workspace::PaneKind::tape, "ETHUSD"},
    };
    EXPECT_EQ(panes, expected);
    EXPECT_EQ(ws().pane(*ws().focusedId())->kind, workspace::PaneKind::tape);
}

TEST_F(MarketPanes, PausingFreezesTheTapeUntilResumed) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD TAPE"));
    app::panes::trade_tape::TapeState* state = app::panes::trade_tape::currentState(*app);
    ASSERT_NE(state, nullptr);
    app::panes::trade_tape::pause(*app);
    EXPECT_TRUE(state->paused);
    app::panes::trade_tape::pause(*app);
    EXPECT_TRUE(state->paused) << "pausing twice changes nothing";
    app::panes::trade_tape::resume(*app);
    EXPECT_FALSE(state->paused);

    app::panes::trade_tape::pause(*app);
    app->view.marketDataNetwork = app::DataNetwork::testnet;
    EXPECT_FALSE(app::panes::trade_tape::currentState(*app)->paused) << "another network starts live";
}

TEST_F(MarketPanes, TheWheelScrollsBackThroughTheTapeAtEveryDensity) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD TAPE"));
    const auto paused = [&] { return app::panes::trade_tape::currentState(*app)->paused; };
    for (const settings::Density density :
         {settings::Density::compact, settings::Density::regular, settings::Density::comfortable}) {
        ASSERT_TRUE(app::commands::setDensity(*app, density));
        app::panes::trade_tape::resume(*app);
        const app::render::SurfaceLayout surfaces =
            app::render::layout(*app, app->window.width, app->window.height);
        const ui::Rect& area = surfaces[ui::surface::workspace];
        qiv_draw(ui::surface::workspace, area.w, area.h);
        // The tape is docked at the right; the point is near the foot of its body, in points.
        const double x = area.w * 0.75, y = area.h - 12;
        qiv_pointer(ui::surface::workspace, 3, x, y, 0, 30);
        EXPECT_FALSE(paused()) << static_cast<int>(density) << ": towards the newest trades";
        qiv_pointer(ui::surface::workspace, 3, x, y, 0, -30);
        EXPECT_TRUE(paused()) << static_cast<int>(density) << ": scrolling back pauses the tape first";
    }
}

TEST_F(MarketPanes, DraggingTheTapesScrollbarPausesItAndLeavesTheChart) {
    const workspace::Pane chart = *ws().focusedPane();
    ASSERT_EQ(chart.kind, workspace::PaneKind::chart);
    app::chart_pane::PaneChart* painted = app::chart_pane::bind(*app, chart);
    ASSERT_NE(painted, nullptr);
    painted->state.hoverInPlot = true;
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD TAPE"));
    const ui::PaneId tape = *ws().focusedId();
    app->ui.scrollbars.regions = {{.owner = tape,
                                   .surface = ui::surface::workspace,
                                   .kind = ui::ScrollbarKind::cryptoTicket,
                                   .track = {500, 40, 8, 300},
                                   .maximum = 400,
                                   .thumb = 60,
                                   .seen = true}};
    qiv_pointer(ui::surface::workspace, 6, 504, 200, 0, 0);
    ASSERT_TRUE(app->ui.scrollbars.drag.active);
    EXPECT_TRUE(app::panes::trade_tape::currentState(*app)->paused) << "the rows hold still under the thumb";
    EXPECT_GT(app->panes.bound.listOffset, 0u);
    EXPECT_FALSE(app::chart_pane::find(*app, chart.id)->state.hoverInPlot) << "the chart's crosshair goes";
}

TEST_F(MarketPanes, TheTapeButtonResumesAtTheTopAndOnlyTapesHaveOne) {
    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD TAPE"));
    const ui::PaneId tape = *ws().focusedId();
    const ui::ActionId button = ui::draw::paneAction(tape, app::panes::trade_tape::pauseAction);
    qiv_action(button);
    ASSERT_TRUE(app::panes::trade_tape::currentState(*app)->paused);
    app->panes.bound.listOffset = 40;
    qiv_action(button);
    EXPECT_FALSE(app::panes::trade_tape::currentState(*app)->paused);
    EXPECT_EQ(app->panes.bound.listOffset, 0u);

    ASSERT_TRUE(app::commands::execute(*app, "BTCUSD BOOK"));
    const ui::PaneId book = *ws().focusedId();
    qiv_action(ui::draw::paneAction(book, app::panes::trade_tape::pauseAction));
    EXPECT_EQ(app->status.text, "Unknown action");
    qiv_action(ui::draw::paneAction(book, app::panes::order_book::returnLiveAction));
    EXPECT_EQ(app->status.text, "");
    const auto& slots = app->marketPanes.tapes.slots;
    EXPECT_EQ(std::ranges::count_if(slots, [&](const auto& slot) { return slot.used && slot.pane == book; }),
              0)
        << "returning a book to live leaves the tapes alone";
}

} // namespace
