#include "app/agent/order_flow.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/flow_coverage.hpp"
#include "app/agent/live.hpp"
#include "app/agent/market_feed.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/charts/flow_cursor.hpp"
#include "app/markets/order_book.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/markets/trade_tape.hpp"
#include "app/shell/app.hpp"
#include "base/hash.hpp"
#include "market/book_pressure.hpp"

#include <array>
#include <string>

namespace app::rpc {
namespace {

using base::Error;
using base::fail;
using market::book_pressure::PressureDetails;
using market::book_pressure::PressureReport;
using market::orderflow::FlowView;

constexpr std::array<std::string_view, 5> allowedKeys = {"method", "pane_id", "offset", "limit",
                                                         "expected_revision"};
constexpr std::array<std::string_view, 6> statusNames = {"ready", "no_observations", "disconnected", "stale",
                                                         "gap",   "invalid"};

void appendLittleEndian(std::string& bytes, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
}

void writeSide(ReplyWriter& out, const PressureDetails& side) {
    out.beginObject();
    out.memberNumber("added_usd", side.added_usd);
    out.memberNumber("disappeared_usd", side.disappeared_usd);
    out.memberUnsigned("comparable_pairs", side.comparable_pairs);
    out.memberUnsigned("refill_cycles", side.refill_cycles);
    out.memberUnsigned("refill_prices", side.refill_prices);
    out.key("estimated_absorption_usd");
    out.optionalNumber(side.estimated_absorption_usd);
    out.memberUnsigned("absorption_executions", side.absorption_executions);
    out.memberUnsigned("absorption_source_from_ms", side.absorption_source_from_ms);
    out.memberUnsigned("absorption_source_to_ms", side.absorption_source_to_ms);
    out.endObject();
}

void writePressure(ReplyWriter& out, const PressureReport& report, bool live, std::string_view contract) {
    out.beginObject();
    out.member("network", live ? "live" : "testnet");
    out.member("contract", contract);
    out.memberBoolean("recorded", report.pinned);
    out.memberUnsigned("asof_ms", report.asof_ms);
    out.member("status", statusNames[static_cast<std::size_t>(report.status)]);
    const std::pair<std::string_view, std::uint64_t> times[] = {
        {"window_ms", report.window_ms},
        {"from_ms", report.from_ms},
        {"observed_ms", report.observed_ms},
        {"depth_source_ms", report.depth_source_ms},
        {"depth_received_ms", report.depth_received_ms},
        {"full_snapshots", report.full_snapshots},
        {"comparison_from_ms", report.comparison_from_ms},
        {"comparison_to_ms", report.comparison_to_ms},
    };
    for (const auto& [key, value] : times) {
        out.key(key);
        out.unsignedInteger(value);
    }
    out.memberBoolean("limited_history", report.limited_history);
    out.memberNumber("bid_usd", report.bid_usd);
    out.memberNumber("ask_usd", report.ask_usd);
    out.key("bid_share");
    out.optionalNumber(report.bid_share);
    out.key("imbalance");
    out.optionalNumber(report.imbalance);
    out.key("pace");
    out.beginObject();
    out.memberUnsigned("trade_count", report.executions);
    out.memberUnsigned("buy_count", report.buy_count);
    out.memberUnsigned("sell_count", report.sell_count);
    const std::pair<std::string_view, double> amounts[] = {
        {"buy_base", report.buy_base},
        {"sell_base", report.sell_base},
        {"buy_usd", report.buy_usd},
        {"sell_usd", report.sell_usd},
    };
    for (const auto& [key, value] : amounts) {
        out.key(key);
        out.number(value);
    }
    out.key("trades_per_second");
    out.optionalNumber(report.trades_per_second);
    out.key("buy_per_second");
    out.optionalNumber(report.buy_per_second);
    out.key("sell_per_second");
    out.optionalNumber(report.sell_per_second);
    out.memberBoolean("complete", report.complete);
    out.endObject();
    out.key("bid");
    writeSide(out, report.bid);
    out.key("ask");
    writeSide(out, report.ask);
    out.endObject();
}

void writeMetrics(ReplyWriter& out, const market::public_stream::Metric* metric) {
    if (!metric || metric->time == 0) return out.null();
    out.beginObject();
    const std::pair<std::string_view, const std::optional<double>*> values[] = {
        {"mark", &metric->markPx},
        {"oracle", &metric->oraclePx},
        {"previous_day_price", &metric->prevDayPx},
        {"day_volume_usd", &metric->dayNtlVlm},
        {"open_interest_base", &metric->openInterest},
        {"funding_rate", &metric->funding},
    };
    for (const auto& [key, value] : values) {
        out.key(key);
        out.optionalNumber(*value);
    }
    out.memberUnsigned("received_ms", metric->time);
    out.endObject();
}

} // namespace

std::uint64_t orderFlowRevision(bool live, std::string_view contract, const FlowView& view) {
    std::string bytes{live ? "live" : "testnet"};
    bytes += contract;
    for (const market::orderflow::Trade& trade : view.trades) {
        appendLittleEndian(bytes, trade.tid);
        appendLittleEndian(bytes, trade.time);
    }
    return base::wyhash(bytes, 0);
}

base::Result<const char*> rpcOrderFlow(App& app, const json::Value& request) {
    if (const json::Object* object = request.asObject()) {
        for (const json::Member& member : object->members())
            if (std::find(allowedKeys.begin(), allowedKeys.end(), member.key) == allowedKeys.end())
                return fail(Error::UnexpectedArgument);
    }
    const workspace::Pane* pane = TRY(live::rpcExistingPane(app, request));
    if (pane->kind != workspace::PaneKind::chart && pane->kind != workspace::PaneKind::book &&
        pane->kind != workspace::PaneKind::tape)
        return fail(Error::OrderFlowPaneRequired);
    const std::optional<std::size_t> security = app.registry.find(pane->symbol);
    if (!security) return fail(Error::UnknownSecurity);
    const std::optional<std::string_view> contract = app.registry.record(*security).contract;
    if (!contract) return fail(Error::NoCryptoContract);

    const bool liveNetwork = app.view.marketDataNetwork == DataNetwork::live;
    const market::public_stream::Controller* stream =
        app.feed.stream && app.feed.stream->active() && app.feed.stream->live() == liveNetwork
            ? &*app.feed.stream
            : nullptr;
    const market::public_stream::FlowSlot* slot = stream ? stream->flow(*security) : nullptr;
    const std::uint64_t nowMs = app.clock.unixMilliseconds();
    FlowView view;
    view.contract = *contract;
    view.network = liveNetwork;
    view.as_of_ms = nowMs;
    if (slot && slot->flow) view = slot->flow->view(nowMs);
    if (view.contract != *contract || view.network != liveNetwork) return fail(Error::WrongPublicMarketScope);

    const std::uint64_t revision = orderFlowRevision(liveNetwork, *contract, view);
    const std::optional<json::Value> inspection = TRY(panes::flow_cursor::snapshot(app, *pane));
    if (request.find("expected_revision")) {
        const std::string_view text = TRY(jsonString(request, "expected_revision"));
        const std::optional<std::uint64_t> expected = decimalText(text);
        if (!expected) return fail(Error::InvalidSnapshotRevision);
        if (*expected != revision) return fail(Error::StaleOrderFlowRevision);
    }
    const std::uint64_t total = view.trades.size();
    const Page page = TRY(rpcPage(request, total));

    std::optional<panes::trade_tape::TapeDisplay> tape;
    if (pane->kind == workspace::PaneKind::tape) tape = panes::trade_tape::display(app, pane->id, *security);
    // While the pane inspects a recorded moment, its pressure is that moment's.
    const std::optional<panes::flow_cursor::Cursor> cursor = panes::flow_cursor::current(app, *pane);
    const PressureReport pressure =
        tape && tape->frozenReport
            ? *tape->frozenReport
            : market::book_pressure::analyze(view, cursor ? cursor->selected_ms : view.as_of_ms,
                                             cursor.has_value());

    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.memberUnsigned("pane_id", pane->id);
        out.member("kind", paneKindNames[static_cast<std::size_t>(pane->kind)]);
        out.member("symbol", pane->symbol);
        out.member("contract", *contract);
        out.member("network", liveNetwork ? "live" : "testnet");
        out.member("source", "hyperliquid_public_ws");
        out.memberBoolean("connected", app.indicators.publicStreamActive && app.indicators.mainStreamOpen);
        out.member("timestamp_units", "unix_milliseconds");
        out.member("ordering", "newest_first");
        out.key("tape");
        if (tape) {
            out.beginObject();
            out.memberBoolean("paused", tape->frozen);
            out.memberBoolean("recorded", tape->recorded);
            out.memberUnsigned("retained_rows", tape->trades.size());
            out.key("snapshot_latest_id");
            if (tape->trades.empty()) {
                out.null();
            } else {
                out.decimal(tape->trades.back().tid);
            }
            out.memberUnsigned("scroll_offset", pane->scroll);
            out.endObject();
        } else {
            out.null();
        }
        out.key("trades");
        out.beginArray();
        for (std::uint64_t i = page.start; i < page.end; ++i) {
            const market::orderflow::Trade& trade = view.trades[total - 1 - i];
            out.beginObject();
            out.key("id");
            out.decimal(trade.tid);
            out.memberUnsigned("timestamp_ms", trade.time);
            out.memberNumber("price", trade.price);
            out.memberNumber("size", trade.size);
            out.member("side", trade.sell ? "sell" : "buy");
            out.endObject();
        }
        out.endArray();
        out.memberUnsigned("offset", page.start);
        out.memberUnsigned("total", total);
        out.key("next_offset");
        if (page.end < total) {
            out.unsignedInteger(page.end);
        } else {
            out.null();
        }
        out.key("revision");
        out.decimal(revision);
        out.key("coverage");
        writeFlowCoverage(out, view);
        out.memberUnsigned("depth_snapshots", view.depth.size());
        out.key("gaps");
        out.beginArray();
        if (view.gaps) {
            for (const market::orderflow::Gap& gap : *view.gaps) {
                if (gap.open()) continue;
                out.beginObject();
                out.memberUnsigned("from_ms", gap.start);
                out.memberUnsigned("to_ms", gap.end);
                out.endObject();
            }
        }
        out.endArray();
        out.key("totals");
        double buySize = 0, sellSize = 0, buyNotional = 0, sellNotional = 0;
        for (const market::orderflow::Trade& trade : view.trades) {
            (trade.sell ? sellSize : buySize) += trade.size;
            (trade.sell ? sellNotional : buyNotional) += trade.price * trade.size;
        }
        out.beginObject();
        out.memberUnsigned("trade_count", total);
        out.memberNumber("buy_size", buySize);
        out.memberNumber("sell_size", sellSize);
        out.memberNumber("buy_notional", buyNotional);
        out.memberNumber("sell_notional", sellNotional);
        out.endObject();
        out.key("metrics");
        writeMetrics(out, stream ? stream->metric(*security) : nullptr);
        out.key("pressure");
        writePressure(out, pressure, liveNetwork, *contract);
        out.memberBoolean("pressure_details", panes::order_book::detailsShown(app, pane->id));
        out.key("inspection");
        out.optional(inspection, [&](const json::Value& value) { out.value(value); });
        out.key("book_timing");
        market_feed::writeBookTiming(out,
                                     stream ? market::quote_feed::bookTiming(*stream, app.registry, *security,
                                                                             quote_feed::status(app), nowMs)
                                            : market::quote_feed::BookTiming{});
    });
}

} // namespace app::rpc
