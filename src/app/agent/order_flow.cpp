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
#include <optional>
#include <string>

namespace app::rpc {
namespace {

using base::Error;
using base::fail;
using live::networkName;
using market::book_pressure::PressureReport;
using market::orderflow::FlowView;

constexpr std::array<std::string_view, 5> allowedKeys = {"method", "pane_id", "offset", "limit",
                                                         "expected_revision"};
constexpr std::array<std::string_view, 6> statusNames = {"ready", "no_observations", "disconnected", "stale",
                                                         "gap",   "invalid"};

void appendLittleEndian(std::string& bytes, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The reply's records: each member is written under its own name, in declaration order.
struct MetricsReply {
    std::optional<double> mark;
    std::optional<double> oracle;
    std::optional<double> previous_day_price;
    std::optional<double> day_volume_usd;
    std::optional<double> open_interest_base;
    std::optional<double> funding_rate;
    std::uint64_t received_ms = 0;
};
BOOST_DESCRIBE_STRUCT(MetricsReply, (),
                      (mark, oracle, previous_day_price, day_volume_usd, open_interest_base, funding_rate,
                       received_ms))

struct TapeReply {
    bool paused = false;
    bool recorded = false;
    std::uint64_t retained_rows = 0;
    // The newest trade's id, as a decimal string.
    std::optional<std::string> snapshot_latest_id;
    std::uint64_t scroll_offset = 0;
};
BOOST_DESCRIBE_STRUCT(TapeReply, (), (paused, recorded, retained_rows, snapshot_latest_id, scroll_offset))

struct TradeReply {
    std::string id;
    std::uint64_t timestamp_ms = 0;
    double price = 0;
    double size = 0;
    std::string_view side;
};
BOOST_DESCRIBE_STRUCT(TradeReply, (), (id, timestamp_ms, price, size, side))

struct TotalsReply {
    std::uint64_t trade_count = 0;
    double buy_size = 0;
    double sell_size = 0;
    double buy_notional = 0;
    double sell_notional = 0;
};
BOOST_DESCRIBE_STRUCT(TotalsReply, (), (trade_count, buy_size, sell_size, buy_notional, sell_notional))

// The reply's members before its trades.
struct HeadReply {
    std::uint64_t pane_id = 0;
    std::string_view kind;
    std::string_view symbol;
    std::string_view contract;
    std::string_view network;
    std::string_view source;
    bool connected = false;
    std::string_view timestamp_units;
    std::string_view ordering;
    std::optional<TapeReply> tape;
};
BOOST_DESCRIBE_STRUCT(HeadReply, (),
                      (pane_id, kind, symbol, contract, network, source, connected, timestamp_units, ordering,
                       tape))

// The pressure's members before the report's measures.
struct PressureHeadReply {
    std::string_view network;
    std::string_view contract;
    bool recorded = false;
    std::uint64_t asof_ms = 0;
    std::string_view status;
};
BOOST_DESCRIBE_STRUCT(PressureHeadReply, (), (network, contract, recorded, asof_ms, status))

void writePressure(ReplyWriter& out, const PressureReport& report, bool live, std::string_view contract) {
    out.beginObject();
    out.members(PressureHeadReply{.network = networkName(live),
                                  .contract = contract,
                                  .recorded = report.pinned,
                                  .asof_ms = report.asof_ms,
                                  .status = statusNames[static_cast<std::size_t>(report.status)]});
    out.members(report);
    out.endObject();
}

// Nothing before the stream accepted a context for the security.
std::optional<MetricsReply> metricsReply(const market::public_stream::Metric* metric) {
    if (!metric || metric->time == 0) return std::nullopt;
    return MetricsReply{.mark = metric->markPx,
                        .oracle = metric->oraclePx,
                        .previous_day_price = metric->prevDayPx,
                        .day_volume_usd = metric->dayNtlVlm,
                        .open_interest_base = metric->openInterest,
                        .funding_rate = metric->funding,
                        .received_ms = metric->time};
}

} // namespace

std::uint64_t orderFlowRevision(bool live, std::string_view contract, const FlowView& view) {
    std::string bytes{networkName(live)};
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

    const bool liveNetwork = app.view.liveNetwork();
    const std::uint64_t nowMs = app.clock.unixMilliseconds();
    const FlowView view = TRY(live::flowView(app, *security, *contract, nowMs));
    const market::public_stream::Controller* stream = quote_feed::currentStream(app);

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
        std::optional<TapeReply> tapeReply;
        if (tape) {
            tapeReply =
                TapeReply{.paused = tape->frozen,
                          .recorded = tape->recorded,
                          .retained_rows = tape->trades.size(),
                          .snapshot_latest_id = tape->trades.empty()
                                                    ? std::nullopt
                                                    : std::optional{std::to_string(tape->trades.back().tid)},
                          .scroll_offset = pane->scroll};
        }
        out.members(HeadReply{.pane_id = pane->id,
                              .kind = paneKindNames[static_cast<std::size_t>(pane->kind)],
                              .symbol = pane->symbol,
                              .contract = *contract,
                              .network = networkName(liveNetwork),
                              .source = "hyperliquid_public_ws",
                              .connected = app.indicators.publicStreamActive && app.indicators.mainStreamOpen,
                              .timestamp_units = "unix_milliseconds",
                              .ordering = "newest_first",
                              .tape = std::move(tapeReply)});
        out.key("trades");
        out.beginArray();
        for (std::uint64_t i = page.start; i < page.end; ++i) {
            const market::orderflow::Trade& trade = view.trades[total - 1 - i];
            out.record(TradeReply{.id = std::to_string(trade.tid),
                                  .timestamp_ms = trade.time,
                                  .price = trade.price,
                                  .size = trade.size,
                                  .side = trade.sell ? "sell" : "buy"});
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
            for (const market::orderflow::Gap& gap : *view.gaps)
                if (!gap.open()) out.record(GapReply{.from_ms = gap.start, .to_ms = gap.end});
        }
        out.endArray();
        TotalsReply totals{.trade_count = total};
        for (const market::orderflow::Trade& trade : view.trades) {
            (trade.sell ? totals.sell_size : totals.buy_size) += trade.size;
            (trade.sell ? totals.sell_notional : totals.buy_notional) += trade.price * trade.size;
        }
        out.key("totals");
        out.record(totals);
        out.key("metrics");
        out.record(metricsReply(stream ? stream->metric(*security) : nullptr));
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
