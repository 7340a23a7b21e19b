#include "app/charts/flow_cursor.hpp"

#include "app/agent/flow_coverage.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/history_requests.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "base/utf8.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace app::panes::flow_cursor {
namespace {

using base::Error;
using base::fail;
using market::orderflow::DepthSlice;
using market::orderflow::FlowView;
using market::orderflow::Gap;
using market::orderflow::Trade;
using workspace::Pane;
using workspace::PaneKind;

constexpr std::string_view linkNames[] = {"red", "orange", "green", "blue", "purple"};
constexpr std::string_view bookStatusNames[] = {"recorded", "gap", "stale", "unrecorded"};
constexpr std::string_view coverageNames[] = {"complete", "partial", "unrecorded"};
// A retargeted chart shows this many one-minute bars around the selected instant.
constexpr std::uint64_t jumpBarCount = 20;
constexpr std::int64_t jumpIntervalSeconds = 60;

bool takesPart(PaneKind kind) {
    return kind == PaneKind::chart || kind == PaneKind::book || kind == PaneKind::tape ||
           kind == PaneKind::radar;
}

bool tableCurrent(const App& app) {
    return app.flowCursor.generation == app.workspaceGeneration.value() &&
           app.flowCursor.live == app.view.liveNetwork();
}

bool sameLink(const std::optional<workspace::LinkGroup>& a, const std::optional<workspace::LinkGroup>& b) {
    return a == b;
}

bool inScope(const Slot& slot, const Pane& pane) {
    if (pane.link) return slot.linked && slot.group == *pane.link;
    return !slot.linked && slot.owner == pane.id;
}

// A slot nobody can reach any more: its owner pane, or every pane of its group, left.
bool stale(const App& app, const Slot& slot) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return false;
    const auto& panes = ws->panes();
    if (slot.linked)
        return std::none_of(panes.begin(), panes.end(),
                            [&](const Pane& p) { return p.link && *p.link == slot.group; });
    return std::none_of(panes.begin(), panes.end(), [&](const Pane& p) { return p.id == slot.owner; });
}

const Slot* findSlot(const App& app, const Pane& pane) {
    for (const Slot& slot : app.flowCursor.slots)
        if (!slot.free() && inScope(slot, pane)) return &slot;
    return nullptr;
}

bool contractUsable(std::string_view contract) {
    return !contract.empty() && contract.size() <= market::orderflow::maxContractBytes &&
           contract.find('\0') == std::string_view::npos && base::utf8::valid(contract);
}

const Pane* workspacePane(const App& app, workspace::PaneId id) {
    const workspace::Workspace* ws = pane_actions::current(app);
    return ws ? ws->pane(id) : nullptr;
}

// The hover entry lapses once its chart closed, changed kind, symbol or link.
bool hoverValid(const App& app, const Cursor& hover) {
    if (!pane_actions::current(app)) return true;
    const Pane* source = workspacePane(app, hover.sourcePane);
    if (!source || source->kind != PaneKind::chart || !sameLink(source->link, hover.link)) return false;
    const std::optional<std::string> contract = contractFor(app, *source);
    return contract && *contract == hover.contract;
}

Request requestOf(const Cursor& cursor) {
    return {cursor.contract,  cursor.from_ms,    cursor.to_ms,  cursor.selected_ms,
            cursor.price_low, cursor.price_high, cursor.network};
}

// Gaps were pushed out and what remains does not reach back before `time`.
bool droppedGapsReach(const FlowView& view, std::uint64_t time) {
    if (view.dropped_gaps == 0) return false;
    return view.gapCount() == 0 || (*view.gaps)[0].end - 1 >= time || (*view.gaps)[0].open();
}

TradeCoverage tradeCoverage(const FlowView& view, const Cursor& cursor, std::size_t firstKept,
                            std::size_t windowTrades, std::uint64_t now) {
    const bool any = windowTrades > 0;
    const std::uint64_t started = view.started_ms;
    if (started == 0 || cursor.to_ms <= started || cursor.from_ms > now)
        return any ? TradeCoverage::partial : TradeCoverage::unrecorded;
    const std::size_t kept = view.trades.size() - firstKept;
    if (view.dropped_trades > 0 && kept == 0) return TradeCoverage::unrecorded;
    bool partial = cursor.from_ms < started || cursor.to_ms > now + 1;
    if (view.dropped_trades > 0 && view.trades[firstKept].time >= cursor.from_ms) partial = true;
    if (droppedGapsReach(view, cursor.from_ms)) partial = true;
    for (std::size_t i = 0; i < view.gapCount(); ++i) {
        const Gap& gap = (*view.gaps)[i];
        const std::uint64_t end = gap.open() ? now + 1 : gap.end;
        if (!any && gap.start <= cursor.from_ms && end >= cursor.to_ms) return TradeCoverage::unrecorded;
        if (gap.start < cursor.to_ms && end > cursor.from_ms) partial = true;
    }
    return partial ? TradeCoverage::partial : TradeCoverage::complete;
}

BookStatus bookAt(const FlowView& view, std::uint64_t selected, std::uint64_t now, const DepthSlice** book) {
    if (selected > now || view.started_ms == 0 || selected < view.started_ms) return BookStatus::unrecorded;
    for (std::size_t i = 0; i < view.gapCount(); ++i) {
        const Gap& gap = (*view.gaps)[i];
        if (gap.start <= selected && (gap.open() || selected <= gap.end - 1)) return BookStatus::gap;
    }
    if (droppedGapsReach(view, selected)) return BookStatus::unrecorded;
    const std::size_t count = view.depth.size();
    const std::size_t first = count > searchedSlices ? count - searchedSlices : 0;
    const auto begin = view.depth.begin() + static_cast<std::ptrdiff_t>(first);
    const auto after = std::upper_bound(begin, view.depth.end(), selected,
                                        [](std::uint64_t t, const DepthSlice& s) { return t < s.time; });
    if (after == begin) return BookStatus::unrecorded;
    const DepthSlice& slice = *(after - 1);
    std::uint64_t validUntil = std::min(slice.time + market::orderflow::sliceLifetimeMs, slice.validUntil);
    for (std::size_t i = 0; i < view.gapCount(); ++i)
        if ((*view.gaps)[i].start >= slice.time) validUntil = std::min(validUntil, (*view.gaps)[i].start);
    if (selected >= validUntil) return BookStatus::stale;
    if (slice.bidCount > market::orderflow::maxDepthLevels ||
        slice.askCount > market::orderflow::maxDepthLevels || (slice.bidCount == 0 && slice.askCount == 0))
        return BookStatus::unrecorded;
    *book = &slice;
    return BookStatus::recorded;
}

void optionalPrice(json::Writer& out, const std::optional<double>& value) {
    if (value) {
        out.plainDecimal(*value);
    } else {
        out.null();
    }
}

void writeLevels(json::Writer& out, const std::array<market::orderflow::Level, 20>& levels,
                 std::uint64_t count) {
    out.beginArray();
    for (std::uint64_t i = 0; i < count; ++i) {
        out.beginObject();
        out.key("price");
        out.plainDecimal(levels[i].price);
        out.key("size");
        out.plainDecimal(levels[i].size);
        out.endObject();
    }
    out.endArray();
}

bool keptTrade(const Trade& trade, const Cursor& cursor) {
    if (trade.time < cursor.from_ms || trade.time >= cursor.to_ms) return false;
    if (!std::isfinite(trade.price) || !std::isfinite(trade.size) || trade.price <= 0 || trade.size <= 0)
        return false;
    if (cursor.price_low && cursor.price_high)
        return *cursor.price_low <= trade.price && trade.price < *cursor.price_high;
    return true;
}

// The shortest fixed-point text that reads back as the value.
std::optional<std::string> decimalText(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc{}) return std::nullopt;
    return std::string{buffer.data(), end};
}

bool fillSide(trading::crypto_model::BookLevels& levels, std::uint64_t& count,
              const std::array<market::orderflow::Level, market::orderflow::maxDepthLevels>& recorded,
              std::uint64_t recordedCount) {
    count = 0;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(recordedCount, levels.size()); ++i) {
        const std::optional<std::string> price = decimalText(recorded[i].price);
        const std::optional<std::string> size = decimalText(recorded[i].size);
        if (!price || !size) return false;
        base::Result<trading::crypto_model::BookLevel> level =
            trading::crypto_model::makeLevel(*price, *size);
        if (!level) return false;
        levels[count++] = *level;
    }
    return true;
}

} // namespace

std::optional<trading::crypto_model::Book> recordedBook(const DepthSlice& slice) {
    trading::crypto_model::Book book;
    if (!fillSide(book.bids, book.bidCount, slice.bids, slice.bidCount) ||
        !fillSide(book.asks, book.askCount, slice.asks, slice.askCount))
        return std::nullopt;
    book.venueTime = slice.time;
    return book;
}

std::optional<std::string> contractFor(const App& app, const Pane& pane) {
    const std::string_view symbol = std::string_view{pane.symbol}.substr(0, 96);
    std::optional<std::size_t> security = app.registry.findContract(symbol);
    if (!security) security = app.registry.find(symbol);
    if (!security) return std::nullopt;
    return std::string{app.registry.record(*security).contract.value_or("")};
}

base::Result<void> validateRequest(const App& app, const Pane& pane, const Request& request) {
    if (pane.id == 0 || !takesPart(pane.kind)) return fail(Error::InspectionPaneRequired);
    TRY(market::flow_inspection::validate(request));
    if (request.network != app.view.liveNetwork()) return fail(Error::InspectionNetworkMismatch);
    const std::optional<std::size_t> security = app.registry.findContract(request.contract);
    if (!security || app.registry.record(*security).contract != std::string_view{request.contract})
        return fail(Error::UnknownPublicContract);
    if (!tableCurrent(app)) return {};
    for (const Slot& slot : app.flowCursor.slots)
        if (slot.free() || inScope(slot, pane) || stale(app, slot)) return {};
    return fail(Error::TooManyInspectionScopes);
}

base::Result<void> select(App& app, const Pane& pane, const Request& request, bool pinned) {
    TRY(validateRequest(app, pane, request));
    Table& table = app.flowCursor;
    if (!tableCurrent(app)) {
        table.slots = {};
        table.generation = app.workspaceGeneration.value();
        table.live = app.view.liveNetwork();
    }
    Slot* slot = nullptr;
    for (Slot& candidate : table.slots)
        if (!candidate.free() && inScope(candidate, pane)) slot = &candidate;
    if (!slot) {
        for (Slot& candidate : table.slots) {
            if (candidate.free() || stale(app, candidate)) {
                slot = &candidate;
                break;
            }
        }
        if (!slot) return fail(Error::TooManyInspectionScopes);
        *slot = Slot{.owner = pane.link ? 0 : pane.id,
                     .group = pane.link.value_or(workspace::LinkGroup::red),
                     .linked = pane.link.has_value()};
    }
    if (!contractUsable(request.contract)) return fail(Error::InvalidFlowIdentity);
    Cursor cursor{.contract = request.contract,
                  .network = request.network,
                  .sourcePane = pane.id,
                  .from_ms = request.from_ms,
                  .to_ms = request.to_ms,
                  .selected_ms = request.selected_ms,
                  .price_low = request.price_low,
                  .price_high = request.price_high,
                  .link = pane.link,
                  .mode = pinned ? Mode::pinned : Mode::hover};
    if (pinned) {
        slot->pinned = std::move(cursor);
        slot->hover.reset();
    } else {
        slot->hover = std::move(cursor);
    }
    return {};
}

std::optional<Cursor> current(const App& app, const Pane& pane) {
    if (!tableCurrent(app) || pane.id == 0 || !takesPart(pane.kind)) return std::nullopt;
    const Slot* slot = findSlot(app, pane);
    if (!slot) return std::nullopt;
    std::optional<Cursor> candidate;
    if (slot->hover && hoverValid(app, *slot->hover)) {
        candidate = slot->hover;
    } else if (slot->pinned) {
        candidate = slot->pinned;
    }
    if (!candidate || candidate->network != app.view.liveNetwork()) return std::nullopt;
    if (pane.kind != PaneKind::radar) {
        const std::optional<std::string> contract = contractFor(app, pane);
        if (!contract || *contract != candidate->contract) return std::nullopt;
    }
    return candidate;
}

void clear(App& app, const Pane& pane) {
    if (!tableCurrent(app)) return;
    for (Slot& slot : app.flowCursor.slots)
        if (!slot.free() && inScope(slot, pane)) slot = Slot{};
}

void clearHover(App& app, workspace::PaneId pane) {
    for (Slot& slot : app.flowCursor.slots)
        if (slot.hover && slot.hover->sourcePane == pane) slot.hover.reset();
}

bool clearHovers(App& app) {
    bool cleared = false;
    for (Slot& slot : app.flowCursor.slots) {
        cleared = cleared || slot.hover.has_value();
        slot.hover.reset();
    }
    return cleared;
}

std::optional<Inspection> inspect(const App& app, const Pane& pane) {
    std::optional<Cursor> cursor = current(app, pane);
    if (!cursor) return std::nullopt;
    const std::optional<std::size_t> security = app.registry.findContract(cursor->contract);
    if (!security) return std::nullopt;
    const std::uint64_t now = app.clock.unixMilliseconds();
    Inspection result;
    const market::orderflow::Flow* store = quote_feed::flowFor(app, *security);
    if (store) {
        result.view = store->view(now);
    } else {
        result.view.contract = cursor->contract;
        result.view.network = cursor->network;
        result.view.as_of_ms = now;
    }
    FlowView& view = result.view;
    if (!market::flow_inspection::validate(requestOf(*cursor))) return std::nullopt;
    if (view.network != cursor->network || view.contract != cursor->contract) return std::nullopt;

    const std::size_t total = view.trades.size();
    const std::size_t firstKept = total > searchedTrades ? total - searchedTrades : 0;
    const auto begin = view.trades.begin() + static_cast<std::ptrdiff_t>(firstKept);
    const auto byTime = [](const Trade& t, std::uint64_t time) { return t.time < time; };
    const auto from = std::lower_bound(begin, view.trades.end(), cursor->from_ms, byTime);
    const auto to = std::lower_bound(from, view.trades.end(), std::min(cursor->to_ms, now + 1), byTime);
    result.firstTrade = static_cast<std::size_t>(from - view.trades.begin());
    result.tradeCount = static_cast<std::size_t>(to - from);
    result.tradeCoverage = tradeCoverage(view, *cursor, firstKept, result.tradeCount, now);
    result.bookStatus = bookAt(view, cursor->selected_ms, now, &result.book);
    result.cursor = std::move(*cursor);
    return result;
}

base::Result<void> jumpLinked(App& app, const Pane& pane, const Request& request) {
    TRY(validateRequest(app, pane, request));
    const std::size_t security = *app.registry.findContract(request.contract);
    if (!pane_actions::current(app)) return {};
    pane_actions::syncFocused(app);
    const std::string key{app.registry.record(security).key};
    workspace::Workspace& ws = *pane_actions::current(app);
    std::vector<workspace::PaneId> targets;
    for (const Pane& p : ws.panes()) {
        if (p.kind != PaneKind::chart && p.kind != PaneKind::tape && p.kind != PaneKind::book) continue;
        if (pane.link ? (p.link && *p.link == *pane.link) : p.id == pane.id) targets.push_back(p.id);
    }
    for (const workspace::PaneId id : targets) {
        TRY(ws.setSymbol(id, key));
        Pane& target = *ws.pane(id);
        target.scroll = 0;
        if (target.kind == PaneKind::tape) target.query.clear();
        if (target.kind == PaneKind::chart) {
            target.interval = market::market_types::Timeframe::m1;
            target.range = 0;
        }
        // The bound pane's live state is what binding and writing back read: it follows too.
        pane_actions::Bound& bound = app.panes.bound;
        if (bound.pane == id) {
            bound.listOffset = 0;
            if (bound.security) {
                bound.security = security;
                app.view.selected = security;
            }
            if (target.kind == PaneKind::chart) {
                app.view.interval = target.interval;
                app.view.range = target.range;
            }
        }
        if (target.kind != PaneKind::chart) continue;
        // Binding starts the chart over on the new series; the jump's own fit is set after it, and
        // the bars already cached are shown at once.
        chart_pane::PaneChart* chart = chart_pane::bind(app, target);
        if (!chart) continue;
        chart::chart::State& state = chart->state;
        state.intervalSeconds = jumpIntervalSeconds;
        state.rangeFit.reset();
        state.fitAll = false;
        state.animation = {};
        state.initialFitPending = true;
        state.initialBarCount = jumpBarCount;
        state.focusTime = request.selected_ms;
        const history::history_store::Entry* entry =
            chart->series && app.history.ready() ? app.history.store->entry(*chart->series) : nullptr;
        if (entry) state.bindInitialBars(entry->bars(), true);
    }
    pane_actions::bindFocused(app);
    history_requests::pumpHistory(app);
    return {};
}

base::Result<std::optional<json::Value>> snapshot(const App& app, const Pane& pane) {
    const std::optional<Inspection> inspection = inspect(app, pane);
    if (!inspection) return std::optional<json::Value>{};
    const Cursor& cursor = inspection->cursor;
    const FlowView& view = inspection->view;
    json::Writer out;
    out.beginObject();
    out.key("owner");
    out.unsignedInteger(cursor.sourcePane);
    out.key("link");
    if (cursor.link) {
        out.string(linkNames[static_cast<std::size_t>(*cursor.link)]);
    } else {
        out.null();
    }
    out.key("mode");
    out.string(cursor.mode == Mode::pinned ? "pinned" : "hover");
    out.key("selection");
    out.beginObject();
    out.member("network", cursor.network ? "live" : "testnet");
    out.member("contract", cursor.contract);
    out.key("from_ms");
    out.unsignedInteger(cursor.from_ms);
    out.key("to_ms");
    out.unsignedInteger(cursor.to_ms);
    out.key("selected_ms");
    out.unsignedInteger(cursor.selected_ms);
    out.key("price_low");
    optionalPrice(out, cursor.price_low);
    out.key("price_high");
    optionalPrice(out, cursor.price_high);
    out.endObject();
    out.member("book_status", bookStatusNames[static_cast<std::size_t>(inspection->bookStatus)]);
    out.key("book");
    if (const DepthSlice* book = inspection->book) {
        out.beginObject();
        out.key("timestamp_ms");
        out.unsignedInteger(book->time);
        out.key("valid_until_ms");
        out.unsignedInteger(book->validUntil);
        out.key("bids");
        writeLevels(out, book->bids, book->bidCount);
        out.key("asks");
        writeLevels(out, book->asks, book->askCount);
        out.endObject();
    } else {
        out.null();
    }
    out.member("trade_coverage", coverageNames[static_cast<std::size_t>(inspection->tradeCoverage)]);
    out.key("coverage");
    rpc::writeFlowCoverage(out, view);
    out.key("window_trade_count");
    out.unsignedInteger(inspection->tradeCount);
    std::size_t selected = 0;
    const std::size_t end = inspection->firstTrade + inspection->tradeCount;
    for (std::size_t i = inspection->firstTrade; i < end; ++i) selected += keptTrade(view.trades[i], cursor);
    out.key("selected_trade_count");
    out.unsignedInteger(selected);
    out.key("trades");
    out.beginArray();
    for (std::size_t i = inspection->firstTrade; i < end; ++i) {
        const Trade& trade = view.trades[i];
        if (!keptTrade(trade, cursor)) continue;
        out.beginObject();
        out.member("id", std::to_string(trade.tid));
        out.key("timestamp_ms");
        out.unsignedInteger(trade.time);
        out.key("price");
        out.plainDecimal(trade.price);
        out.key("size");
        out.plainDecimal(trade.size);
        out.member("side", trade.sell ? "sell" : "buy");
        out.endObject();
    }
    out.endArray();
    out.key("recorded_only");
    out.boolean(true);
    out.endObject();
    return std::optional<json::Value>{TRY(json::parse(out.text()))};
}

} // namespace app::panes::flow_cursor
