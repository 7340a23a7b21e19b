#include "app/agent/live_view.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/flow_coverage.hpp"
#include "app/agent/live.hpp"
#include "app/agent/order_flow.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/flow_cursor.hpp"
#include "app/crypto/panes/volatility_draw.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/markets/live_markets.hpp"
#include "app/shell/app.hpp"
#include "app/shell/render.hpp"
#include "app/window/popouts.hpp"
#include "chart/chart_orderflow.hpp"
#include "history/history_store.hpp"
#include "history/series.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

namespace app::rpc::live {
namespace {

using base::Error;
using base::fail;
using workspace::PaneKind;

// The pane's tab strip and border take this much of its group's height, points.
constexpr double paneChromeHeight = 26;
constexpr double paneBorder = 2;

constexpr std::array<std::string_view, 4> metricNames = {"change", "volume", "open_interest", "funding"};
constexpr std::array<std::string_view, 3> windowNames = {"m1", "m5", "h24"};
constexpr std::array<std::string_view, 5> filterNames = {"all", "large_trade", "volume_burst", "wide_spread",
                                                         "depth_drop"};
constexpr std::array<std::string_view, 4> eventNames = {"large_trade", "volume_burst", "wide_spread",
                                                        "depth_drop"};
constexpr std::array<std::string_view, 4> eventUnits = {"USD notional", "USD notional", "basis points",
                                                        "percent of previous full top20 USD depth"};
constexpr std::array<std::string_view, 3> coverageNames = {"unknown", "partial", "complete"};

// The recorded flow of a row's security, when the public stream keeps it on this network.
const market::orderflow::Flow* flowOf(const App& app, std::uint64_t security) {
    if (!app.feed.stream || !app.feed.stream->active() ||
        app.feed.stream->live() != panes::flow_cursor::liveNetwork(app))
        return nullptr;
    const market::public_stream::FlowSlot* slot = app.feed.stream->flow(security);
    return slot && slot->flow ? slot->flow.get() : nullptr;
}

void writeRow(ReplyWriter& out, const App& app, const panes::live_markets::Row& row,
              const panes::live_markets::Settings& settings, std::uint64_t nowMs) {
    out.beginObject();
    out.memberUnsigned("security_index", row.security);
    out.key("symbol");
    out.text(row.security < app.registry.count() ? app.registry.record(row.security).key
                                                 : std::string_view{});
    out.member("contract", std::string_view{row.contract}.substr(0, 96));
    out.member("network", row.live ? "live" : "testnet");
    out.memberBoolean("fresh", row.fresh);
    out.memberUnsigned("mark_timestamp_ms", row.markTimestampMs);
    out.memberUnsigned("context_received_ms", row.contextReceivedMs);
    out.key("mark");
    out.optionalNumber(row.mark);
    out.key("metric_value");
    out.optionalNumber(panes::live_markets::metricValue(row, settings));
    const std::pair<std::string_view, const std::optional<double>*> values[] = {
        {"change_1m_percent", &row.change1m},      {"change_5m_percent", &row.change5m},
        {"change_24h_percent", &row.change24h},    {"day_volume_usd", &row.dayVolume},
        {"open_interest_base", &row.openInterest}, {"funding_rate_hourly", &row.funding},
    };
    for (const auto& [key, value] : values) {
        out.key(key);
        out.optionalNumber(*value);
    }
    out.key("samples");
    out.beginArray();
    for (const panes::live_markets::Sample& sample : row.samples) {
        out.beginObject();
        out.memberUnsigned("timestamp_ms", sample.sample.time);
        out.key("mark");
        out.optionalNumber(sample.sample.mark);
        out.key("funding_rate");
        out.optionalNumber(sample.sample.funding);
        out.key("open_interest_base");
        out.optionalNumber(sample.sample.openInterest);
        out.key("day_volume_usd");
        out.optionalNumber(sample.sample.dayVolume);
        out.endObject();
    }
    out.endArray();
    out.key("gap_before_sample");
    out.beginArray();
    for (const panes::live_markets::Sample& sample : row.samples) out.boolean(sample.gapBeforeSample);
    out.endArray();
    out.key("flow_coverage");
    if (const market::orderflow::Flow* flow = flowOf(app, row.security)) {
        writeFlowCoverage(out, flow->view(nowMs));
    } else {
        out.null();
    }
    out.key("coverage");
    out.beginObject();
    out.key("from_ms");
    out.optionalUnsigned(row.fromMs);
    out.key("to_ms");
    out.optionalUnsigned(row.toMs);
    out.memberUnsigned("retained_samples", row.retainedSamples);
    out.memberUnsigned("dropped_samples", row.droppedSamples);
    out.memberUnsigned("gap_count", row.gapCount);
    out.endObject();
    out.endObject();
}

void writeEvent(ReplyWriter& out, const panes::live_markets::EventRow& row) {
    const market::activity::Event& event = row.event;
    const std::string hex = fmt::format("{:016x}", event.id);
    const auto kind = static_cast<std::size_t>(event.kind);
    out.beginObject();
    out.member("id", hex);
    out.memberUnsigned("security_index", row.security);
    out.member("contract", row.contract);
    out.member("network", row.live ? "live" : "testnet");
    out.member("kind", eventNames[kind]);
    out.memberUnsigned("source_timestamp_ms", event.time);
    out.memberUnsigned("received_ms", event.received);
    out.memberNumber("value", event.value);
    out.member("units", eventUnits[kind]);
    out.key("previous_value");
    out.optionalNumber(event.previousValue);
    out.key("price");
    out.optionalNumber(event.price);
    out.key("size_base");
    out.optionalNumber(event.size);
    out.key("side");
    if (event.hasSide) {
        out.text(event.sell ? "sell" : "buy");
    } else {
        out.null();
    }
    out.endObject();
}

base::Result<const char*> liveMarketsReply(App& app, const workspace::Pane& pane, double height) {
    const panes::live_markets::Source source = panes::live_markets::sourceOf(app);
    const std::vector<panes::live_markets::Row> rows =
        panes::live_markets::rowsFor(app.liveMarkets, source, pane);
    const std::vector<panes::live_markets::EventRow> events =
        panes::live_markets::eventsFor(app.liveMarkets, source, pane);
    const panes::live_markets::Settings settings = panes::live_markets::settingsOf(pane);
    const panes::live_markets::State& state = panes::live_markets::stateOf(app.liveMarkets, source, pane.id);
    const bool frozen = settings.paused && state.captured;
    const std::uint64_t nowMs = app.clock.unixMilliseconds();
    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.memberUnsigned("pane_id", pane.id);
        out.member("kind", paneKindNames[static_cast<std::size_t>(pane.kind)]);
        out.member("venue", "hyperliquid");
        out.member("network", source.liveNetwork ? "live" : "testnet");
        out.memberBoolean("connected", source.connected());
        out.memberBoolean("recorded_only", true);
        out.member("context_clock", "receipt");
        out.member("trade_and_depth_clock", "venue");
        out.memberBoolean("paused", settings.paused);
        out.memberBoolean("freeze_pending", settings.paused && !frozen);
        out.memberUnsigned("frozen_at_ms", frozen ? state.captureTime : 0);
        out.member("query", std::string_view{pane.query}.substr(0, 192));
        out.key("prefs");
        out.beginObject();
        out.member("metric", metricNames[static_cast<std::size_t>(settings.metric)]);
        out.member("window", windowNames[static_cast<std::size_t>(settings.window)]);
        out.memberBoolean("paused", settings.paused);
        out.member("event_filter", filterNames[static_cast<std::size_t>(settings.event_filter)]);
        const std::pair<std::string_view, double> thresholds[] = {
            {"large_trade_usd", settings.large_trade_usd},
            {"volume_burst_usd", settings.volume_burst_usd},
            {"spread_bps", settings.spread_bps},
            {"depth_drop_percent", settings.depth_drop_percent},
        };
        for (const auto& [key, value] : thresholds) {
            out.key(key);
            out.number(value);
        }
        out.endObject();
        out.memberUnsigned("interest_limit", panes::live_markets::maxContracts);
        out.memberUnsigned("offset", pane.scroll);
        out.memberNumber("height", height);
        out.key("rows");
        out.beginArray();
        for (std::size_t i = 0; i < std::min(rows.size(), panes::live_markets::maxRows); ++i)
            writeRow(out, app, rows[i], settings, nowMs);
        out.endArray();
        out.key("events");
        out.beginArray();
        for (std::size_t i = 0; i < std::min(events.size(), panes::live_markets::maxEvents); ++i)
            writeEvent(out, events[i]);
        out.endArray();
        const std::pair<std::string_view, std::uint64_t> limits[] = {
            {"volume_burst_window_ms", 10000},
            {"volume_burst_min_multiple", 3},
            {"history_sample_limit", 1800},
            {"radar_events_per_kind_per_contract", panes::live_markets::maxEventsPerKind},
            {"radar_retention_ms", panes::live_markets::eventAgeMs},
        };
        for (const auto& [key, value] : limits) {
            out.key(key);
            out.unsignedInteger(value);
        }
        out.member("large_trade_retention", "largest observed executions within retention window");
    });
}

// The chart's venue candles: the bars of its series that the venue sent, sample bars left out.
std::vector<market::market_types::Bar> venueCandles(const App& app, const chart_pane::PaneChart& chart) {
    std::vector<market::market_types::Bar> candles;
    if (!chart.series || !app.history.ready()) return candles;
    const history::history_store::Entry* entry = app.history.store->entry(*chart.series);
    if (!entry || !entry->series) return candles;
    const history::series::Series& series = *entry->series;
    for (std::size_t i = 0; i < series.bars.size(); ++i)
        if (i < series.sources.size() && series.sources[i] != market::data_source::Source::sample)
            candles.push_back(series.bars[i]);
    return candles;
}

base::Result<const char*> footprintReply(App& app, const workspace::Pane& pane) {
    const std::optional<std::size_t> security = app.registry.find(pane.symbol);
    if (!security) return fail(Error::UnknownSecurity);
    const std::optional<std::string_view> contract = app.registry.record(*security).contract;
    if (!contract || contract->empty()) return fail(Error::NoCryptoContract);
    const bool live = panes::flow_cursor::liveNetwork(app);
    const std::uint64_t nowMs = app.clock.unixMilliseconds();
    market::orderflow::FlowView view;
    view.contract = *contract;
    view.network = live;
    view.as_of_ms = nowMs;
    if (const market::orderflow::Flow* flow = flowOf(app, *security)) view = flow->view(nowMs);
    if (view.contract != *contract || view.network != live) return fail(Error::WrongPublicMarketScope);
    chart_pane::PaneChart* chart = chart_pane::bind(app, pane);
    if (!chart) return fail(Error::UnknownSecurity);
    const chart::chart::State& state = chart->state;
    const std::vector<market::market_types::Bar> candles = venueCandles(app, *chart);
    const chart::chart_footprint::Footprint footprint =
        TRY(chart::chart_orderflow::footprintData(state, candles, view));
    const std::optional<json::Value> inspection = TRY(panes::flow_cursor::snapshot(app, pane));
    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.memberUnsigned("pane_id", pane.id);
        out.member("kind", "footprint");
        out.member("symbol", pane.symbol);
        out.member("contract", *contract);
        out.member("network", view.network ? "live" : "testnet");
        out.memberBoolean("enabled", state.showFootprint);
        out.key("data");
        out.beginObject();
        out.key("visible_config");
        out.beginObject();
        out.memberUnsigned("first", footprint.firstBar);
        out.memberUnsigned("count", footprint.barCount);
        out.memberUnsigned("interval_ms", footprint.interval_ms);
        out.memberNumber("price_step", footprint.priceStep);
        out.key("price_low");
        out.optionalNumber(footprint.priceLow);
        out.key("price_high");
        out.optionalNumber(footprint.priceHigh);
        out.endObject();
        out.member("network", footprint.network ? "live" : "testnet");
        out.member("contract", footprint.contract);
        out.key("coverage");
        writeFlowCoverage(out, view);
        out.key("gaps");
        out.beginArray();
        for (const market::orderflow::Gap& gap : footprint.gaps) {
            out.beginObject();
            out.memberUnsigned("from_ms", gap.start);
            out.memberUnsigned("to_ms", gap.end);
            out.endObject();
        }
        out.endArray();
        out.memberUnsigned("now_ms", footprint.now_ms);
        out.key("candles");
        out.beginArray();
        for (const chart::chart_footprint::Column& column : footprint.columns) {
            out.beginObject();
            out.memberUnsigned("bar_index", column.bar);
            out.memberUnsigned("from_ms", column.from_ms);
            out.memberUnsigned("to_ms", column.to_ms);
            out.member("coverage", coverageNames[static_cast<std::size_t>(column.coverage)]);
            out.memberNumber("buy", column.buy);
            out.memberNumber("sell", column.sell);
            out.memberUnsigned("trades", column.trades);
            out.memberUnsigned("cell_start", column.cellStart);
            out.memberUnsigned("cell_count", column.cellCount);
            out.endObject();
        }
        out.endArray();
        out.key("cells");
        out.beginArray();
        for (const chart::chart_footprint::Cell& cell : footprint.cells) {
            out.beginObject();
            out.memberUnsigned("bar_index", cell.bar);
            out.memberNumber("price_low", cell.price_low);
            out.memberNumber("price_high", cell.price_high);
            out.memberNumber("buy", cell.buy);
            out.memberNumber("sell", cell.sell);
            out.memberUnsigned("trades", cell.trades);
            out.memberBoolean("buy_imbalance", cell.buyImbalance);
            out.memberBoolean("sell_imbalance", cell.sellImbalance);
            out.endObject();
        }
        out.endArray();
        out.memberBoolean("truncated", footprint.truncated);
        out.memberUnsigned("unassigned_trades", footprint.unassigned);
        out.endObject();
        out.key("inspection");
        out.optional(inspection, [&](const json::Value& value) { out.value(value); });
    });
}

} // namespace

base::Result<void> liveReadArguments(const json::Value& request, bool acceptPaneId) {
    const json::Object* object = request.asObject();
    if (!object) return fail(Error::ExpectedObject);
    for (const json::Member& member : object->members())
        if (member.key != "method" && !(acceptPaneId && member.key == "pane_id"))
            return fail(Error::UnexpectedArgument);
    return {};
}

// A floating pane is as tall as its window's content below the header; one without an open window
// has no height. A docked pane takes its group's body as the workspace draws it.
base::Result<double> paneContentHeight(App& app, const workspace::Pane& pane) {
    if (const popouts::PopoutRecord* window = popouts::recordOfPane(app, pane.id))
        return std::max(window->height / app.ui.verticalScale - popouts::headerHeight, 0.0);
    if (!pane_actions::current(app)) return fail(Error::WorkspaceUnavailable);
    const render::SurfaceLayout surfaces = render::layout(app, app.window.width, app.window.height);
    const ui::Rect& area = surfaces[ui::surface::workspace];
    const workspace::Layout layout =
        TRY(workspace_draw::workspaceLayout(app, {0, 0, area.w, area.h / app.ui.verticalScale}));
    for (const workspace::GroupFrame& group : layout.groups)
        if (group.active == pane.id)
            return std::max(group.frame.h - paneBorder / app.ui.verticalScale - paneChromeHeight, 0.0);
    return 0.0;
}

base::Result<const char*> rpcLiveView(App& app, const json::Value& request) {
    TRY(liveReadArguments(request, true));
    const workspace::Pane* pane = TRY(rpcExistingPane(app, request));
    const double height = TRY(paneContentHeight(app, *pane));
    switch (pane->kind) {
    case PaneKind::heatmap:
    case PaneKind::radar:
    case PaneKind::funding:
        return liveMarketsReply(app, *pane, height);
    case PaneKind::chart:
        return footprintReply(app, *pane);
    case PaneKind::book:
    case PaneKind::tape:
        return rpcOrderFlow(app, request);
    case PaneKind::volatility: {
        const json::Value data = TRY(json::parse(crypto::volatility_ui::liveView(app, *pane, height)));
        const workspace::PaneId id = pane->id;
        return buildReply(app.rpc, [&](ReplyWriter& out) {
            out.memberUnsigned("pane_id", id);
            out.member("kind", "volatility");
            out.key("data");
            out.value(data);
        });
    }
    default:
        return fail(Error::LiveViewPaneRequired);
    }
}

} // namespace app::rpc::live
