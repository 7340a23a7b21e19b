#include "app/markets/book_panel.hpp"

#include "app/charts/flow_cursor.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/order_book.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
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

#include <fmt/format.h>

namespace app::panes::book_panel {
namespace {

using trading::crypto_model::Book;
using ui::Font;
using ui::Weight;

constexpr double liveTop = 52;
constexpr double inspectingTop = 78;
// Below these widths the inspected instant is a word, then nothing.
constexpr double instantWidth = 260;
constexpr double recordedWordWidth = 180;
constexpr double returnLiveMinWidth = 120;
constexpr double returnLiveMinHeight = 78;
constexpr ui::Rect returnLiveButton{-98, 42, 86, 24}; // x from the right edge
constexpr double spreadHeight = 30;
constexpr std::uint32_t flashRedrawMilliseconds = 16;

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
    return app.view.marketDataNetwork == DataNetwork::live ? "Live data" : "Testnet data";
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
        const std::uint64_t ms = selectedMs % 86400000;
        const std::string text = fmt::format("{:02}:{:02}:{:02}.{:03} UTC", ms / 3600000, ms / 60000 % 60,
                                             ms / 1000 % 60, ms % 1000);
        pen.text(Font::mono, Weight::regular, palette.secondaryText, text, 18, 48, 9);
    } else if (w >= recordedWordWidth) {
        pen.text(Font::sans, Weight::regular, palette.secondaryText, "Recorded", 18, 48, 9);
    }
    if (w < returnLiveMinWidth || h < returnLiveMinHeight) return;
    const ui::Rect face{w + returnLiveButton.x, returnLiveButton.y, returnLiveButton.w, returnLiveButton.h};
    pen.fill(palette.accentTint, face, 4);
    pen.text(Font::sans, Weight::regular, palette.accent, "Return live", w - 90, 49, 10);
    ui::draw::button(app.ui, ui::surface::workspace, order_book::returnLiveAction, "Return live",
                     ui::style::none, {face.x, face.y * s, face.w, face.h * s});
}

// Live at the current millisecond; while inspecting, the recorded moment `at` (Unix ms).
market::book_pressure::PressureReport pressure(const App& app, std::uint64_t security,
                                               std::optional<std::uint64_t> at) {
    const std::uint64_t nowMs = app.clock.unixMilliseconds();
    const market::public_stream::FlowSlot* slot =
        app.feed.stream && app.feed.stream->active() &&
                app.feed.stream->live() == (app.view.marketDataNetwork == DataNetwork::live)
            ? app.feed.stream->flow(security)
            : nullptr;
    const market::orderflow::FlowView view =
        slot && slot->flow ? slot->flow->view(nowMs) : market::orderflow::FlowView{};
    return market::book_pressure::analyze(view, at.value_or(nowMs), at.has_value());
}

void drawSpread(App& app, const ui::Painter& pen, const Book& book, double top, double bw) {
    const ui::theme::Palette& palette = app.ui.palette;
    pen.fill(palette.subtleFill, {12, top, bw, spreadHeight});
    pen.text(Font::sans, Weight::regular, palette.secondaryText, "Spread", 18, top + 9, 10);
    if (book.askCount == 0 || book.bidCount == 0) {
        pen.textRight(Font::mono, Weight::regular, palette.secondaryText, "\u2014", bw + 6, top + 9, 10);
        return;
    }
    const double ask = parsed(book.asks[0].price.view());
    const double bid = parsed(book.bids[0].price.view());
    pen.textRight(Font::mono, Weight::regular, palette.text,
                  order_book::compactNumber(std::max(ask - bid, 0.0)), 0.67 * bw + 6, top + 9, 10);
    const double percent = ask + bid > 0 ? (ask - bid) / ((ask + bid) / 2) * 100 : 0;
    pen.textRight(Font::mono, Weight::regular, palette.secondaryText,
                  order_book::plainNumber(percent, 3) + "%", bw + 6, top + 9, 10);
}

} // namespace

RowSplit splitRows(std::size_t rows, std::size_t askCount, std::size_t bidCount) {
    const std::size_t a1 = std::max<std::size_t>(askCount, 1);
    const std::size_t b1 = std::max<std::size_t>(bidCount, 1);
    const std::size_t a0 = std::min(a1, (rows + 1) / 2);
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
    const double bw = std::max(w - 24, 1.0);
    const Book* book = quote_feed::bookFor(app, *security);
    // While a flow cursor applies, the ladder shows the book recorded at its instant.
    const std::optional<flow_cursor::Inspection> inspection = flow_cursor::inspect(app, *pane);
    std::optional<Book> recorded;
    if (inspection) {
        if (inspection->book) recorded = flow_cursor::recordedBook(*inspection->book);
        book = recorded ? &*recorded : nullptr;
    }

    // Header: the symbol, and the network with the book's state at the right.
    const double lw = std::min(std::max(0.55 * (w - 36), 1.0), 150.0);
    ui::text_fit::fittedMono(app.ui, ui::Weight::medium, palette.text, pane->symbol, 18, 18,
                             std::max(w - 44 - lw, 1.0), 15);
    const std::string label =
        inspection ? networkLabel(app) + " \u00B7 Recorded" : statusLabel(app, book, *security);
    double labelSize = 10;
    double labelWidth = pen.width(Font::mono, Weight::regular, label, labelSize);
    if (labelWidth > lw && labelWidth > 0) {
        labelSize = 10 * lw / labelWidth;
        labelWidth = lw;
    }
    pen.text(Font::mono, Weight::regular, palette.secondaryText, label, w - 18 - labelWidth, 21, labelSize);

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
            top, bw, std::max(h - top - 110, 0.0));

    if (!book) {
        const std::string_view text = inspection            ? missingDepthText(inspection->bookStatus)
                                      : app.session.offline ? offlineNoLiveData
                                      : app.indicators.publicStreamActive && app.indicators.mainStreamOpen
                                          ? "Loading order book\u2026"
                                          : "Connecting\u2026";
        if (h >= top + 22)
            ui::text_fit::fittedMono(app.ui, ui::Weight::regular, palette.secondaryText, text, 18, top + 10,
                                     std::max(w - 36, 1.0), 11);
        return;
    }

    const double now = app.clock.mediaSeconds();
    render::FlashState flash{.now = now, .reduceMotion = kesto_reduce_motion() != 0};
    pen.clip({12, top, bw, std::max(h - top - 2, 1.0)});
    if (bw < 120 || std::max(h - top - 8, 1.0) < 90) {
        pen.unclip();
        return;
    }

    // A recorded moment has a slot of its own, so its levels never pass for changes of the live book.
    const std::string network{app.view.marketDataNetwork == DataNetwork::live ? "live" : "testnet"};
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

    const double area = std::max(h - top - 8, 1.0) - 55;
    const double rowHeight = std::min(area / 2, 24.0);
    const auto rows = static_cast<std::size_t>(std::clamp(std::floor(area / rowHeight), 2.0, 40.0));
    const RowSplit split = splitRows(rows, paint.asks.count, paint.bids.count);

    const std::array<double, order_book::maxLevels> askTotals = cumulative(paint.asks, split.asks);
    const std::array<double, order_book::maxLevels> bidTotals = cumulative(paint.bids, split.bids);
    const double scale =
        std::max(split.asks ? askTotals[split.asks - 1] : 0.0, split.bids ? bidTotals[split.bids - 1] : 0.0);

    pen.text(Font::mono, Weight::regular, palette.secondaryText, "Price", 18, top + 4, 9);
    pen.textRight(Font::mono, Weight::regular, palette.secondaryText, "Size", 0.67 * bw + 6, top + 4, 9);
    pen.textRight(Font::mono, Weight::regular, palette.secondaryText, "Total", bw + 6, top + 4, 9);

    const double spreadTop = top + 29 + static_cast<double>(std::max<std::size_t>(split.asks, 1)) * rowHeight;
    if (split.asks == 0) {
        pen.text(Font::sans, Weight::regular, palette.secondaryText, "No asks", 18, spreadTop - rowHeight + 6,
                 11);
    } else {
        order_book::Side shown = paint.asks;
        shown.count = split.asks;
        order_book::rows(app, flash, shown, std::span{askTotals}.first(split.asks), true, scale,
                         spreadTop - static_cast<double>(split.asks) * rowHeight, bw, rowHeight);
    }
    drawSpread(app, pen, *book, spreadTop, bw);
    if (split.bids == 0) {
        pen.text(Font::sans, Weight::regular, palette.secondaryText, "No bids", 18, spreadTop + 36, 11);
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
