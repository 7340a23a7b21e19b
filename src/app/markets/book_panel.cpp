#include "app/markets/book_panel.hpp"

#include "app/charts/flow_cursor.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/order_book.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "base/clock_text.hpp"
#include "base/percent.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/painter.hpp"
#include "ui/text_fit.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string>

namespace app::panes::book_panel {
namespace {

using trading::crypto_model::Book;
using ui::Font;
using ui::Weight;

constexpr double liveTop = 52, inspectingTop = 78;
// Below these widths the inspected instant is a word, then nothing.
constexpr double instantWidth = 260, recordedWordWidth = 180, returnLiveMinWidth = 120,
                 returnLiveMinHeight = 78;
constexpr ui::Rect returnLiveButton{-98, 42, 86, 24}; // x from the right edge
constexpr double spreadHeight = 30;
constexpr std::uint32_t flashRedrawMilliseconds = 16;
using order_book::bodyLeft;
using order_book::columnHeadSize;
using order_book::columnOverhang;
using order_book::priceLeft;
using order_book::sizeEndShare;
// The header: the symbol, fitted beside the status label, which is at most labelMaxWidth wide or
// labelShare of the room.
constexpr double symbolTop = 18, symbolSize = 15;
constexpr double symbolRoom = 44; // kept free beside the symbol
constexpr double labelShare = 0.55, labelMaxWidth = 150.0, labelTop = 21, labelSize = 10;
// The inspected instant and the way back to live, below the header.
constexpr double instantTop = 48, instantSize = 9, returnLiveCorner = 4;
constexpr double returnLiveTextLeft = 90; // from the right edge
constexpr double returnLiveTextTop = 49, returnLiveTextSize = 10;
// The spread band between the asks and the bids.
constexpr double spreadTextTop = 9, spreadTextSize = 10;
using base::percent;
constexpr int spreadPercentDecimals = 3;
// The ladder: the room the pressure strip leaves it, the least ladder drawn, its rows.
constexpr double ladderReserve = 110, messageRoom = 22, messageTop = 10, messageSize = 11,
                 ladderBottomGap = 2, minLadderWidth = 120, ladderBottomMargin = 8, minLadderHeight = 90;
constexpr double ladderChrome = 55; // the column heads and the spread band
constexpr double maxRowHeight = 24.0, minRows = 2.0, maxRows = 40.0, headTop = 4, asksTop = 29,
                 noSideTextTop = 6, noBidsTop = 36;
// Rows go to the asks first when they cannot be shared evenly.
constexpr std::size_t sides = 2;

double parsed(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && std::isfinite(value) ? value : 0;
}

// Running totals from the best level outwards.
std::array<double, order_book::maxLevels> cumulative(const order_book::Side& side, std::size_t count) {
    std::array<double, order_book::maxLevels> totals{};
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += parsed(side.levels[i].size.view());
        totals[i] = total;
    }
    return totals;
}

std::string networkLabel(const App& app) {
    if (app.session.offline) return "Offline";
    return app.view.liveNetwork() ? "Live data" : "Testnet data";
}

std::string statusLabel(const App& app, const Book* book, std::uint64_t security) {
    std::string label = networkLabel(app);
    if (book && !quote_feed::bookFresh(app, security))
        label += book->bidCount == 0 || book->askCount == 0 ? " \u00B7 One-sided" : " \u00B7 Stale";
    return label;
}

// Why a recorded moment has no book to show, by the inspection's depth status.
std::string_view missingDepthText(flow_cursor::BookStatus status) {
    switch (status) {
    case flow_cursor::BookStatus::recorded:
        return "Recorded depth unavailable";
    case flow_cursor::BookStatus::gap:
        return "No recorded depth across this gap";
    case flow_cursor::BookStatus::stale:
        return "Recorded depth expired before this time";
    case flow_cursor::BookStatus::unrecorded:
        break;
    }
    return "No depth recorded at this time";
}

// The inspected instant (Unix ms) as a time of day in UTC, and the way back to the live book.
void drawInspection(App& app, std::uint64_t selectedMs, double w, double h) {
    const ui::theme::Palette& palette = app.ui.palette;
    const double s = app.ui.verticalScale;
    const ui::Painter pen{app.ui};
    if (w >= instantWidth) {
        const std::string text = base::clock_text::timeOfDayMs(selectedMs) + " UTC";
        pen.text(Font::mono, Weight::regular, palette.secondaryText, text, priceLeft, instantTop,
                 instantSize);
    } else if (w >= recordedWordWidth) {
        pen.text(Font::sans, Weight::regular, palette.secondaryText, "Recorded", priceLeft, instantTop,
                 instantSize);
    }
    if (w < returnLiveMinWidth || h < returnLiveMinHeight) return;
    const ui::Rect face{w + returnLiveButton.x, returnLiveButton.y, returnLiveButton.w, returnLiveButton.h};
    pen.fill(palette.accentTint, face, returnLiveCorner);
    pen.text(Font::sans, Weight::regular, palette.accent, "Return live", w - returnLiveTextLeft,
             returnLiveTextTop, returnLiveTextSize);
    ui::draw::button(app.ui, ui::surface::workspace, order_book::returnLiveAction, "Return live",
                     ui::style::none, {face.x, face.y * s, face.w, face.h * s});
}

// Live at the current millisecond; while inspecting, the recorded moment `at` (Unix ms).
market::book_pressure::PressureReport pressure(const App& app, std::uint64_t security,
                                               std::optional<std::uint64_t> at) {
    const std::uint64_t nowMs = app.clock.unixMilliseconds();
    const market::orderflow::Flow* flow = quote_feed::flowFor(app, security);
    const market::orderflow::FlowView view = flow ? flow->view(nowMs) : market::orderflow::FlowView{};
    return market::book_pressure::analyze(view, at.value_or(nowMs), at.has_value());
}

void drawSpread(App& app, const ui::Painter& pen, const Book& book, double top, double bw) {
    const ui::theme::Palette& palette = app.ui.palette;
    pen.fill(palette.subtleFill, {bodyLeft, top, bw, spreadHeight});
    pen.text(Font::sans, Weight::regular, palette.secondaryText, "Spread", priceLeft, top + spreadTextTop,
             spreadTextSize);
    if (book.askCount == 0 || book.bidCount == 0) {
        pen.textRight(Font::mono, Weight::regular, palette.secondaryText, "\u2014", bw + columnOverhang,
                      top + spreadTextTop, spreadTextSize);
        return;
    }
    const double ask = parsed(book.asks[0].price.view());
    const double bid = parsed(book.bids[0].price.view());
    pen.textRight(Font::mono, Weight::regular, palette.text,
                  order_book::compactNumber(std::max(ask - bid, 0.0)), sizeEndShare * bw + columnOverhang,
                  top + spreadTextTop, spreadTextSize);
    const double spreadPercent = ask + bid > 0 ? (ask - bid) / ((ask + bid) / 2.0) * percent : 0;
    pen.textRight(Font::mono, Weight::regular, palette.secondaryText,
                  order_book::plainNumber(spreadPercent, spreadPercentDecimals) + "%", bw + columnOverhang,
                  top + spreadTextTop, spreadTextSize);
}

} // namespace

RowSplit splitRows(std::size_t rows, std::size_t askCount, std::size_t bidCount) {
    const std::size_t a1 = std::max<std::size_t>(askCount, 1);
    const std::size_t b1 = std::max<std::size_t>(bidCount, 1);
    const std::size_t a0 = std::min(a1, (rows + 1) / sides);
    const std::size_t bids = std::min(b1, rows - a0);
    const std::size_t asks = std::min(a1, rows - bids);
    return {std::min(askCount, asks), std::min(bidCount, bids)};
}

void draw(App& app, double w, double h) {
    const std::optional<ui::PaneId> paneId = app.panes.bound.pane;
    const workspace::Pane* pane = paneId ? pane_actions::paneForId(app, *paneId) : nullptr;
    if (!pane) return;
    const std::optional<std::size_t> security = app.registry.find(pane->symbol);
    if (!security || !app.registry.record(*security).contract) return;
    const std::string_view contract = *app.registry.record(*security).contract;
    const ui::theme::Palette& palette = app.ui.palette;
    const ui::Painter pen{app.ui};
    const double bw = std::max(w - 2.0 * bodyLeft, 1.0);
    const Book* book = quote_feed::bookFor(app, *security);
    // While a flow cursor applies, the ladder shows the book recorded at its instant.
    const std::optional<flow_cursor::Inspection> inspection = flow_cursor::inspect(app, *pane);
    std::optional<Book> recorded;
    if (inspection) {
        if (inspection->book) recorded = flow_cursor::recordedBook(*inspection->book);
        book = recorded ? &*recorded : nullptr;
    }

    // Header: the symbol, and the network with the book's state at the right.
    const double lw = std::min(std::max(labelShare * (w - 2.0 * priceLeft), 1.0), labelMaxWidth);
    ui::text_fit::fittedMono(app.ui, ui::Weight::medium, palette.text, pane->symbol, priceLeft, symbolTop,
                             std::max(w - symbolRoom - lw, 1.0), symbolSize);
    const std::string label =
        inspection ? networkLabel(app) + " \u00B7 Recorded" : statusLabel(app, book, *security);
    double fittedSize = labelSize;
    double labelWidth = pen.width(Font::mono, Weight::regular, label, fittedSize);
    if (labelWidth > lw && labelWidth > 0) {
        fittedSize = labelSize * lw / labelWidth;
        labelWidth = lw;
    }
    pen.text(Font::mono, Weight::regular, palette.secondaryText, label, w - priceLeft - labelWidth, labelTop,
             fittedSize);

    double top = liveTop;
    if (inspection) {
        drawInspection(app, inspection->cursor.selected_ms, w, h);
        top = inspectingTop;
    }
    if (pane->kind == workspace::PaneKind::book)
        top += order_book::drawPressure(
            app, pane->id,
            pressure(app, *security,
                     inspection ? std::optional{inspection->cursor.selected_ms} : std::nullopt),
            top, bw, std::max(h - top - ladderReserve, 0.0));

    if (!book) {
        const std::string_view text = inspection            ? missingDepthText(inspection->bookStatus)
                                      : app.session.offline ? offlineNoLiveData
                                      : app.indicators.publicStreamActive && app.indicators.mainStreamOpen
                                          ? "Loading order book\u2026"
                                          : "Connecting\u2026";
        if (h >= top + messageRoom)
            ui::text_fit::fittedMono(app.ui, ui::Weight::regular, palette.secondaryText, text, priceLeft,
                                     top + messageTop, std::max(w - 2.0 * priceLeft, 1.0), messageSize);
        return;
    }

    const double now = app.clock.mediaSeconds();
    render::FlashState flash{.now = now, .reduceMotion = kesto_reduce_motion() != 0};
    pen.clip({bodyLeft, top, bw, std::max(h - top - ladderBottomGap, 1.0)});
    if (bw < minLadderWidth || std::max(h - top - ladderBottomMargin, 1.0) < minLadderHeight) {
        pen.unclip();
        return;
    }

    // A recorded moment has a slot of its own, so its levels never pass for changes of the live book.
    const std::string network{app.view.liveNetwork() ? "live" : "testnet"};
    const std::string key =
        inspection ? network + "/recorded/" + std::string{contract} + "/" + std::to_string(book->venueTime)
                   : network + "/hyperliquid/" + std::string{contract};
    bool fresh = false;
    order_book::BookPaint& paint = app.marketPanes.paints.lookup(key, fresh);
    paint.asks.observe(
        std::span{book->asks}.first(std::min<std::size_t>(book->askCount, order_book::maxLevels)), fresh,
        now);
    paint.bids.observe(
        std::span{book->bids}.first(std::min<std::size_t>(book->bidCount, order_book::maxLevels)), fresh,
        now);
    paint.lastPainted = now;

    const double area = std::max(h - top - ladderBottomMargin, 1.0) - ladderChrome;
    const double rowHeight = std::min(area / 2.0, maxRowHeight);
    const auto rows = static_cast<std::size_t>(std::clamp(std::floor(area / rowHeight), minRows, maxRows));
    const RowSplit split = splitRows(rows, paint.asks.count, paint.bids.count);

    const std::array<double, order_book::maxLevels> askTotals = cumulative(paint.asks, split.asks);
    const std::array<double, order_book::maxLevels> bidTotals = cumulative(paint.bids, split.bids);
    const double scale =
        std::max(split.asks ? askTotals[split.asks - 1] : 0.0, split.bids ? bidTotals[split.bids - 1] : 0.0);

    pen.text(Font::mono, Weight::regular, palette.secondaryText, "Price", priceLeft, top + headTop,
             columnHeadSize);
    pen.textRight(Font::mono, Weight::regular, palette.secondaryText, "Size",
                  sizeEndShare * bw + columnOverhang, top + headTop, columnHeadSize);
    pen.textRight(Font::mono, Weight::regular, palette.secondaryText, "Total", bw + columnOverhang,
                  top + headTop, columnHeadSize);

    const double spreadTop =
        top + asksTop + static_cast<double>(std::max<std::size_t>(split.asks, 1)) * rowHeight;
    if (split.asks == 0) {
        pen.text(Font::sans, Weight::regular, palette.secondaryText, "No asks", priceLeft,
                 spreadTop - rowHeight + noSideTextTop, messageSize);
    } else {
        order_book::Side shown = paint.asks;
        shown.count = split.asks;
        order_book::rows(app, flash, shown, std::span{askTotals}.first(split.asks), true, scale,
                         spreadTop - static_cast<double>(split.asks) * rowHeight, bw, rowHeight);
    }
    drawSpread(app, pen, *book, spreadTop, bw);
    if (split.bids == 0) {
        pen.text(Font::sans, Weight::regular, palette.secondaryText, "No bids", priceLeft,
                 spreadTop + noBidsTop, messageSize);
    } else {
        order_book::Side shown = paint.bids;
        shown.count = split.bids;
        order_book::rows(app, flash, shown, std::span{bidTotals}.first(split.bids), false, scale,
                         spreadTop + spreadHeight, bw, rowHeight);
    }
    pen.unclip();
    if (flash.animating) kesto_redraw_after(flashRedrawMilliseconds);
}

} // namespace app::panes::book_panel
