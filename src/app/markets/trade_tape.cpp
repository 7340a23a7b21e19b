#include "app/markets/trade_tape.hpp"

#include "app/charts/flow_cursor.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/order_book.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "base/clock_text.hpp"
#include "base/clock_units.hpp"
#include "boundary/kesto.h"
#include "trading/crypto_protocol/text.hpp"
#include "ui/draw.hpp"
#include "ui/painter.hpp"
#include "ui/text_fit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace app::panes::trade_tape {
namespace {

using market::book_pressure::PressureReport;
using ui::Color32;
using ui::Font;
using ui::Weight;

constexpr double flashAlpha = 0.18, flashSeconds = 0.6;
constexpr std::uint32_t flashRedrawMilliseconds = 16;
using namespace base::clock_units;
using order_book::bodyLeft;
// The header: the title beside the status from titledWidth on, a shorter status below
// narrowStatusWidth; the button, full-sized from wideButtonWidth on.
constexpr double titledWidth = 250, narrowStatusWidth = 300, titleTop = 16, titleSize = 11, statusLeft = 65,
                 statusTop = 17, statusSize = 10;
constexpr double minButtonWidth = 150, minButtonHeight = 40, wideButtonWidth = 218;
// The button's top, width and height (its x comes from the right edge), and its label's place.
constexpr ui::Rect wideButton{0, 8, 94, 27}, narrowButton{0, 8, 68, 27};
constexpr double buttonCorner = 4, buttonTextLeft = 9, buttonTextTop = 7, buttonTextSize = 10;
// The pressure strip below the header, the room it leaves the rows, and the column heads above them.
constexpr double stripTop = 42, stripReserve = 160, rowsBelowStrip = 68, minRowsWidth = 130, headRise = 20,
                 headSize = 9;
// Columns: from wideWidth on a value column; the price column ends at a share of the width.
constexpr double wideWidth = 430, widePriceShare = 0.49, narrowPriceShare = 0.67, wideSizeEnd = 110,
                 rightMargin = 16, priceHeadWidth = 80, valueHeadWidth = 95;
constexpr double separatorRise = 5, separatorWidth = 0.5, emptyTextTop = 16, emptyTextSize = 11;
// Rows: text size below and from smallTextWidth, the highlight, and the text's top.
constexpr double smallTextWidth = 320, smallRowTextSize = 9, rowTextSize = 10, timeGap = 8, highlightLeft = 6,
                 highlightHeight = 22, rowTextTop = 6, sizeGap = 12;
constexpr int valueDecimals = 2;
constexpr ui::Rect scrollbarTrack{-9, 0, 7, 0}; // x from the right edge

bool currentFor(const App& app, const TapeState& state, std::uint64_t security) {
    return state.valid && state.security == security && state.liveNetwork == app.view.liveNetwork() &&
           state.generation == app.workspaceGeneration.value();
}

TapeState* stateOf(App& app, ui::PaneId pane) {
    Pool& pool = app.marketPanes.tapes;
    for (std::size_t i = 0; i < pool.slots.size(); ++i)
        if (pool.slots[i].used && pool.slots[i].pane == pane) return &pool.states[i];
    return nullptr;
}

// Text ending at `right`, shrunk to fit `limit`.
void rightText(const ui::Painter& pen, Color32 color, std::string_view text, double right, double y,
               double limit, double size) {
    double fitted = size;
    double w = pen.width(Font::mono, Weight::regular, text, size);
    if (w > limit && w > 0) {
        fitted = size * limit / w;
        w = limit;
    }
    pen.text(Font::mono, Weight::regular, color, text, right - w, y, fitted);
}

// The strip's report: the frozen one, else the Flow's as of the inspected time while recorded,
// else as of now.
PressureReport reportFor(const App& app, const TapeDisplay& shown, std::uint64_t security,
                         std::uint64_t nowMs) {
    if (shown.frozenReport) return *shown.frozenReport;
    if (const market::orderflow::Flow* flow = quote_feed::flowFor(app, security)) {
        if (shown.inspection) {
            const std::uint64_t asOf = shown.inspection->selected_ms;
            return market::book_pressure::analyze(flow->view(asOf), asOf, true);
        }
        return market::book_pressure::analyze(flow->view(nowMs), nowMs, false);
    }
    PressureReport empty;
    empty.status = market::book_pressure::Status::no_observations;
    return empty;
}

std::string emptyText(const App& app, const TapeDisplay& shown) {
    if (shown.recorded) return "No trades recorded in this interval";
    if (shown.frozen) return "No trades captured";
    if (app.session.offline) return std::string{offlineNoLiveData};
    return app.indicators.mainStreamOpen ? "Waiting for trades\u2026" : "Connecting\u2026";
}

} // namespace

TapeState& Pool::claim(ui::PaneId pane) {
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].used && slots[i].pane == pane) return states[i];
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].used) continue;
        slots[i] = {pane, true};
        return states[i];
    }
    slots.push_back({pane, true});
    return states.emplace_back();
}

void Pool::releaseMissing(std::span<const ui::PaneId> present) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].used || std::find(present.begin(), present.end(), slots[i].pane) != present.end())
            continue;
        slots[i] = {};
        std::vector<market::orderflow::Trade> kept = std::move(states[i].frozenTrades);
        kept.clear();
        states[i] = TapeState{};
        states[i].frozenTrades = std::move(kept);
    }
}

TapeState* currentState(App& app) {
    const std::optional<ui::PaneId> pane = app.panes.bound.pane;
    if (!pane || !app.panes.bound.security) return nullptr;
    TapeState& state = app.marketPanes.tapes.claim(*pane);
    const std::uint64_t security = *app.panes.bound.security;
    if (currentFor(app, state, security)) return &state;
    state.security = security;
    state.valid = true;
    state.liveNetwork = app.view.liveNetwork();
    state.generation = app.workspaceGeneration.value();
    state.paused = false;
    state.rowsTop = initialRowsTop;
    state.frozenReport.reset();
    state.frozenContract.clear();
    state.frozenTrades.clear();
    app.panes.bound.listOffset = 0;
    return &state;
}

TapeDisplay display(App& app, ui::PaneId pane, std::uint64_t security) {
    TapeDisplay shown;
    // A flow cursor inspecting the pane wins over a pause: the tape shows the recorded window.
    if (const workspace::Pane* shownPane = pane_actions::paneForId(app, pane)) {
        if (const std::optional<flow_cursor::Inspection> inspection = flow_cursor::inspect(app, *shownPane)) {
            const flow_cursor::Cursor& cursor = inspection->cursor;
            shown.recorded = true;
            shown.inspection = market::orderflow::Window{cursor.from_ms, cursor.to_ms, cursor.selected_ms,
                                                         cursor.price_low, cursor.price_high};
            for (std::size_t i = 0; i < inspection->tradeCount; ++i)
                shown.trades.push_back(inspection->view.trades[inspection->firstTrade + i]);
            return shown;
        }
    }
    if (const TapeState* state = stateOf(app, pane);
        state && currentFor(app, *state, security) && state->paused) {
        shown.frozen = true;
        shown.trades = state->frozenTrades;
        if (state->frozenReport) {
            shown.frozenReport = *state->frozenReport;
            shown.frozenReport->contract = state->frozenContract;
        }
        return shown;
    }
    if (const market::orderflow::Flow* flow = quote_feed::flowFor(app, security))
        for (const market::orderflow::Trade& trade : flow->trades()) shown.trades.push_back(trade);
    return shown;
}

void pause(App& app) {
    TapeState* state = currentState(app);
    if (!state || state->paused) return;
    const std::uint64_t nowMs = app.clock.unixMilliseconds();
    try {
        TapeDisplay shown = display(app, *app.panes.bound.pane, state->security);
        state->frozenTrades = std::move(shown.trades);
    } catch (const std::bad_alloc&) {
        // Without the copy there is nothing to freeze: the tape stays live.
        app.status.show(base::Error::OutOfMemory);
        return;
    }
    state->paused = true;
    // Without a Flow the report is that of an empty view named after the contract.
    const market::orderflow::Flow* flow = quote_feed::flowFor(app, state->security);
    market::orderflow::FlowView empty;
    if (!flow) {
        const market::securities::Symbol* record = app.registry.at(state->security);
        empty.contract = record && record->contract ? *record->contract : std::string_view{};
        empty.network = app.view.liveNetwork();
    }
    PressureReport report = market::book_pressure::analyze(flow ? flow->view(nowMs) : empty, nowMs, false);
    report.pinned = true;
    if (!trading::crypto_protocol::acceptableText(report.contract, maxContractBytes)) return;
    state->frozenContract = std::string{report.contract};
    report.contract = state->frozenContract;
    state->frozenReport = report;
}

void resume(App& app) {
    TapeState* state = currentState(app);
    if (!state) return;
    state->paused = false;
    state->frozenReport.reset();
    state->frozenContract.clear();
    state->frozenTrades.clear();
}

void draw(App& app, double width, double height) {
    TapeState* state = currentState(app);
    if (!state) return;
    const ui::PaneId pane = *app.panes.bound.pane;
    const ui::theme::Palette& palette = app.ui.palette;
    const double s = app.ui.verticalScale;
    const ui::Painter pen{app.ui};
    const std::uint64_t nowMs = app.clock.unixMilliseconds();
    const TapeDisplay shown = display(app, pane, state->security);

    // Header.
    const std::string network = app.session.offline ? "Offline" : app.view.liveNetwork() ? "Live" : "Testnet";
    const std::string status =
        shown.recorded ? (width < narrowStatusWidth ? "Recorded" : network + " \u00B7 Recorded") : network;
    if (width >= titledWidth) {
        pen.text(Font::sans, Weight::medium, palette.text, "Trades", bodyLeft, titleTop, titleSize);
        pen.text(Font::sans, Weight::regular, palette.secondaryText, status, statusLeft, statusTop,
                 statusSize);
    } else {
        pen.text(Font::sans, Weight::regular, palette.secondaryText, status, bodyLeft, statusTop, statusSize);
    }

    // Pause, resume or return live.
    if (width >= minButtonWidth && height >= minButtonHeight) {
        const ui::Rect& face = width >= wideButtonWidth ? wideButton : narrowButton;
        const double bw = face.w;
        const ui::Rect button{width - bw - bodyLeft, face.y, bw, face.h};
        pen.fill(state->paused ? palette.accentTint : palette.subtleFill, button, buttonCorner);
        std::string label;
        ui::ActionId action = pauseAction;
        std::string tip = "Pause the displayed trades for inspection; the public feed keeps recording.";
        if (shown.recorded) {
            label = width >= wideButtonWidth ? "Return live" : "Live";
            action = order_book::returnLiveAction;
            tip = "Leave the recorded timeline and display current trades.";
        } else {
            label = state->paused ? (width >= wideButtonWidth ? "Resume live" : "Resume") : "Pause";
        }
        pen.text(Font::sans, Weight::regular, state->paused ? palette.accent : palette.text, label,
                 button.x + buttonTextLeft, button.y + buttonTextTop, buttonTextSize);
        ui::draw::button(app.ui, ui::surface::workspace, action, label,
                         state->paused ? ui::style::selected : ui::style::none, button);
        const ui::draw::ControlTarget target =
            ui::draw::controlTarget(app.ui, ui::surface::workspace, action);
        kesto_control_tip(target.surface, target.action, tip.c_str());
    }

    const PressureReport report = reportFor(app, shown, state->security, nowMs);
    const double strip = order_book::drawPressure(app, pane, report, stripTop, width - 2.0 * bodyLeft,
                                                  std::max(height - stripReserve, 0.0));
    state->rowsTop = strip + rowsBelowStrip;
    const double rowsTop = state->rowsTop;
    if (height <= rowsTop || width < minRowsWidth) return;

    // Columns.
    const bool wide = width >= wideWidth;
    const double priceEdge = wide ? width * widePriceShare : width * narrowPriceShare;
    const double sizeEdge = wide ? width - wideSizeEnd : width - rightMargin;
    const double headY = rowsTop - headRise;
    pen.text(Font::mono, Weight::regular, palette.secondaryText, "Time (UTC)", bodyLeft, headY, headSize);
    rightText(pen, palette.secondaryText, "Price", priceEdge, headY, priceHeadWidth, headSize);
    rightText(pen, palette.secondaryText, "Size", sizeEdge, headY, priceHeadWidth, headSize);
    if (wide)
        rightText(pen, palette.secondaryText, "Value ($)", width - rightMargin, headY, valueHeadWidth,
                  headSize);
    // A hairline of half a point at every scale.
    ui::Painter::points().fill(
        palette.separator, {bodyLeft, (rowsTop - separatorRise) * s, width - 2.0 * bodyLeft, separatorWidth});

    const double visible = height - rowsTop;
    const std::size_t count = shown.trades.size();
    if (count == 0) {
        pen.text(Font::sans, Weight::regular, palette.secondaryText, emptyText(app, shown), bodyLeft,
                 rowsTop + emptyTextTop, emptyTextSize);
        return;
    }
    const double maximum = std::max(static_cast<double>(count) * rowHeight - visible, 0.0);
    const double offset = std::clamp(static_cast<double>(app.panes.bound.listOffset), 0.0, maximum);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(offset);
    const auto first = static_cast<std::size_t>(std::floor(offset / rowHeight));
    const std::size_t rows = static_cast<std::size_t>(std::ceil(visible / rowHeight)) + 1;
    const double size = width < smallTextWidth ? smallRowTextSize : rowTextSize;
    // A price may take what the time of day leaves of its column, so a narrow tape still reads.
    const double timeEnd = bodyLeft + pen.width(Font::mono, Weight::regular, "00:00:00", size) + timeGap;
    render::FlashState flash{.now = app.clock.mediaSeconds(), .reduceMotion = kesto_reduce_motion() != 0};
    const double mediaNow = app.clock.mediaSeconds();

    pen.clip({0, rowsTop, width, visible});
    for (std::size_t row = first; row < std::min(count, first + rows); ++row) {
        const market::orderflow::Trade& trade = shown.trades[count - 1 - row];
        const double top = rowsTop + static_cast<double>(row) * rowHeight - offset;
        const Color32 sideColor = trade.sell ? palette.negative : palette.positive;
        if (shown.inspection && shown.inspection->holds(trade))
            pen.fill(palette.accentTint,
                     {highlightLeft, top, width - (bodyLeft + highlightLeft), highlightHeight});
        if (!shown.frozen && !shown.recorded && trade.time <= nowMs) {
            const double age = static_cast<double>(nowMs - trade.time) / msPerSecond;
            render::flash(app, flash, ui::fade(sideColor, flashAlpha),
                          {highlightLeft, top, width - (bodyLeft + highlightLeft), highlightHeight}, 0,
                          mediaNow - age, flashSeconds);
        }
        const double y = top + rowTextTop;
        pen.text(Font::mono, Weight::regular, palette.secondaryText, base::clock_text::timeOfDay(trade.time),
                 bodyLeft, y, size);
        rightText(pen, sideColor, order_book::compactNumber(trade.price), priceEdge, y,
                  std::max(priceEdge - timeEnd, 1.0), size);
        rightText(pen, palette.text, order_book::compactNumber(trade.size), sizeEdge, y,
                  std::max(sizeEdge - priceEdge - sizeGap, 1.0), size);
        if (wide)
            rightText(pen, palette.secondaryText,
                      order_book::plainNumber(trade.price * trade.size, valueDecimals), width - rightMargin,
                      y, valueHeadWidth, size);
    }
    pen.unclip();
    ui::draw::scrollbar(app.ui, ui::ScrollbarKind::cryptoTicket, ui::Axis::vertical, palette.mutedText,
                        {width + scrollbarTrack.x, rowsTop, scrollbarTrack.w, visible}, offset, maximum,
                        visible);
    if (flash.animating) kesto_redraw_after(flashRedrawMilliseconds);
}

void scroll(App& app, double delta, double height) {
    TapeState* state = currentState(app);
    if (!state || !std::isfinite(delta)) return;
    if (delta < 0) pause(app);
    const std::size_t count = display(app, *app.panes.bound.pane, state->security).trades.size();
    const double maximum = std::max(static_cast<double>(count) * rowHeight - (height - state->rowsTop), 0.0);
    const double offset = std::clamp(static_cast<double>(app.panes.bound.listOffset) - delta, 0.0, maximum);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(offset);
}

} // namespace app::panes::trade_tape
