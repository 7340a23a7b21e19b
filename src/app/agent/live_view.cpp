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
#include "app/markets/quote_feed.hpp"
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
// The longest contract and query texts a reply carries, bytes.
constexpr std::size_t maxContractText = 96;
constexpr std::size_t maxQueryText = 192;

constexpr std::array<std::string_view, 3> coverageNames = {"unknown", "partial", "complete"};

// The replies' records: each member is written under its own name, in declaration order.
struct RowReply {
    std::uint64_t security_index = 0;
    std::string_view symbol;
    std::string_view contract;
    std::string_view network;
    bool fresh = false;
    std::uint64_t mark_timestamp_ms = 0;
    std::uint64_t context_received_ms = 0;
    std::optional<double> mark;
    std::optional<double> metric_value;
    std::optional<double> change_1m_percent;
    std::optional<double> change_5m_percent;
    std::optional<double> change_24h_percent;
    std::optional<double> day_volume_usd;
    std::optional<double> open_interest_base;
    std::optional<double> funding_rate_hourly;
};
BOOST_DESCRIBE_STRUCT(RowReply, (),
                      (security_index, symbol, contract, network, fresh, mark_timestamp_ms,
                       context_received_ms, mark, metric_value, change_1m_percent, change_5m_percent,
                       change_24h_percent, day_volume_usd, open_interest_base, funding_rate_hourly))

struct SampleReply {
    std::uint64_t timestamp_ms = 0;
    std::optional<double> mark;
    std::optional<double> funding_rate;
    std::optional<double> open_interest_base;
    std::optional<double> day_volume_usd;
};
BOOST_DESCRIBE_STRUCT(SampleReply, (), (timestamp_ms, mark, funding_rate, open_interest_base, day_volume_usd))

struct CoverageReply {
    std::optional<std::uint64_t> from_ms;
    std::optional<std::uint64_t> to_ms;
    std::uint64_t retained_samples = 0;
    std::uint64_t dropped_samples = 0;
    std::uint64_t gap_count = 0;
};
BOOST_DESCRIBE_STRUCT(CoverageReply, (), (from_ms, to_ms, retained_samples, dropped_samples, gap_count))

struct EventReply {
    std::string_view id;
    std::uint64_t security_index = 0;
    std::string_view contract;
    std::string_view network;
    std::string_view kind;
    std::uint64_t source_timestamp_ms = 0;
    std::uint64_t received_ms = 0;
    double value = 0;
    std::string_view units;
    std::optional<double> previous_value;
    std::optional<double> price;
    std::optional<double> size_base;
    std::optional<std::string_view> side;
};
BOOST_DESCRIBE_STRUCT(EventReply, (),
                      (id, security_index, contract, network, kind, source_timestamp_ms, received_ms, value,
                       units, previous_value, price, size_base, side))

struct PrefsReply {
    std::string_view metric;
    std::string_view window;
    bool paused = false;
    std::string_view event_filter;
    double large_trade_usd = 0;
    double volume_burst_usd = 0;
    double spread_bps = 0;
    double depth_drop_percent = 0;
};
BOOST_DESCRIBE_STRUCT(PrefsReply, (),
                      (metric, window, paused, event_filter, large_trade_usd, volume_burst_usd, spread_bps,
                       depth_drop_percent))

// The live-markets reply's members before its rows.
struct LiveMarketsReply {
    std::uint64_t pane_id = 0;
    std::string_view kind;
    std::string_view venue;
    std::string_view network;
    bool connected = false;
    bool recorded_only = false;
    std::string_view context_clock;
    std::string_view trade_and_depth_clock;
    bool paused = false;
    bool freeze_pending = false;
    std::uint64_t frozen_at_ms = 0;
    std::string_view query;
    PrefsReply prefs;
    std::uint64_t interest_limit = 0;
    std::uint64_t offset = 0;
    double height = 0;
};
BOOST_DESCRIBE_STRUCT(LiveMarketsReply, (),
                      (pane_id, kind, venue, network, connected, recorded_only, context_clock,
                       trade_and_depth_clock, paused, freeze_pending, frozen_at_ms, query, prefs,
                       interest_limit, offset, height))

// The live-markets reply's members after its events: the bounds the radar works within.
struct RadarLimitsReply {
    std::uint64_t volume_burst_window_ms = 0;
    std::uint64_t volume_burst_min_multiple = 0;
    std::uint64_t history_sample_limit = 0;
    std::uint64_t radar_events_per_kind_per_contract = 0;
    std::uint64_t radar_retention_ms = 0;
    std::string_view large_trade_retention;
};
BOOST_DESCRIBE_STRUCT(RadarLimitsReply, (),
                      (volume_burst_window_ms, volume_burst_min_multiple, history_sample_limit,
                       radar_events_per_kind_per_contract, radar_retention_ms, large_trade_retention))

// The footprint reply's members before its data.
struct FootprintReply {
    std::uint64_t pane_id = 0;
    std::string_view kind;
    std::string_view symbol;
    std::string_view contract;
    std::string_view network;
    bool enabled = false;
};
BOOST_DESCRIBE_STRUCT(FootprintReply, (), (pane_id, kind, symbol, contract, network, enabled))

struct VisibleConfigReply {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::uint64_t interval_ms = 0;
    double price_step = 0;
    std::optional<double> price_low;
    std::optional<double> price_high;
};
BOOST_DESCRIBE_STRUCT(VisibleConfigReply, (), (first, count, interval_ms, price_step, price_low, price_high))

struct CandleReply {
    std::uint64_t bar_index = 0;
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    std::string_view coverage;
    double buy = 0;
    double sell = 0;
    std::uint64_t trades = 0;
    std::uint64_t cell_start = 0;
    std::uint64_t cell_count = 0;
};
BOOST_DESCRIBE_STRUCT(CandleReply, (),
                      (bar_index, from_ms, to_ms, coverage, buy, sell, trades, cell_start, cell_count))

struct CellReply {
    std::uint64_t bar_index = 0;
    double price_low = 0;
    double price_high = 0;
    double buy = 0;
    double sell = 0;
    std::uint64_t trades = 0;
    bool buy_imbalance = false;
    bool sell_imbalance = false;
};
BOOST_DESCRIBE_STRUCT(CellReply, (),
                      (bar_index, price_low, price_high, buy, sell, trades, buy_imbalance, sell_imbalance))

void writeRow(ReplyWriter& out, const App& app, const panes::live_markets::Row& row,
              const panes::live_markets::Settings& settings, std::uint64_t nowMs) {
    out.beginObject();
    out.members(RowReply{
        .security_index = row.security,
        .symbol =
            row.security < app.registry.count() ? app.registry.record(row.security).key : std::string_view{},
        .contract = std::string_view{row.contract}.substr(0, maxContractText),
        .network = networkName(row.live),
        .fresh = row.fresh,
        .mark_timestamp_ms = row.markTimestampMs,
        .context_received_ms = row.contextReceivedMs,
        .mark = row.mark,
        .metric_value = panes::live_markets::metricValue(row, settings),
        .change_1m_percent = row.change1m,
        .change_5m_percent = row.change5m,
        .change_24h_percent = row.change24h,
        .day_volume_usd = row.dayVolume,
        .open_interest_base = row.openInterest,
        .funding_rate_hourly = row.funding,
    });
    out.key("samples");
    out.beginArray();
    for (const panes::live_markets::Sample& sample : row.samples)
        out.record(SampleReply{
            .timestamp_ms = sample.sample.time,
            .mark = sample.sample.mark,
            .funding_rate = sample.sample.funding,
            .open_interest_base = sample.sample.openInterest,
            .day_volume_usd = sample.sample.dayVolume,
        });
    out.endArray();
    out.key("gap_before_sample");
    out.beginArray();
    for (const panes::live_markets::Sample& sample : row.samples) out.boolean(sample.gapBeforeSample);
    out.endArray();
    out.key("flow_coverage");
    if (const market::orderflow::Flow* flow = quote_feed::flowFor(app, row.security)) {
        writeFlowCoverage(out, flow->view(nowMs));
    } else {
        out.null();
    }
    out.key("coverage");
    out.record(CoverageReply{
        .from_ms = row.fromMs,
        .to_ms = row.toMs,
        .retained_samples = row.retainedSamples,
        .dropped_samples = row.droppedSamples,
        .gap_count = row.gapCount,
    });
    out.endObject();
}

void writeEvent(ReplyWriter& out, const panes::live_markets::EventRow& row) {
    const market::activity::Event& event = row.event;
    const std::string hex = fmt::format("{:016x}", event.id);
    const auto kind = static_cast<std::size_t>(event.kind);
    out.record(EventReply{
        .id = hex,
        .security_index = row.security,
        .contract = row.contract,
        .network = networkName(row.live),
        .kind = eventNames[kind],
        .source_timestamp_ms = event.time,
        .received_ms = event.received,
        .value = event.value,
        .units = eventUnits[kind],
        .previous_value = event.previousValue,
        .price = event.price,
        .size_base = event.size,
        .side = event.hasSide ? std::optional{std::string_view{event.sell ? "sell" : "buy"}} : std::nullopt,
    });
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
        out.members(LiveMarketsReply{
            .pane_id = pane.id,
            .kind = paneKindNames[static_cast<std::size_t>(pane.kind)],
            .venue = "hyperliquid",
            .network = networkName(source.liveNetwork),
            .connected = source.connected(),
            .recorded_only = true,
            .context_clock = "receipt",
            .trade_and_depth_clock = "venue",
            .paused = settings.paused,
            .freeze_pending = settings.paused && !frozen,
            .frozen_at_ms = frozen ? state.captureTime : 0,
            .query = std::string_view{pane.query}.substr(0, maxQueryText),
            .prefs =
                {
                    .metric = metricNames[static_cast<std::size_t>(settings.metric)],
                    .window = windowNames[static_cast<std::size_t>(settings.window)],
                    .paused = settings.paused,
                    .event_filter = filterNames[static_cast<std::size_t>(settings.event_filter)],
                    .large_trade_usd = settings.large_trade_usd,
                    .volume_burst_usd = settings.volume_burst_usd,
                    .spread_bps = settings.spread_bps,
                    .depth_drop_percent = settings.depth_drop_percent,
                },
            .interest_limit = panes::live_markets::maxContracts,
            .offset = pane.scroll,
            .height = height,
        });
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
        out.members(RadarLimitsReply{
            .volume_burst_window_ms = market::activity::volume_burst_window_ms,
            // A whole multiple, written as an integer.
            .volume_burst_min_multiple =
                static_cast<std::uint64_t>(market::activity::volume_burst_min_multiple),
            .history_sample_limit = market::activity::history_sample_limit,
            .radar_events_per_kind_per_contract = panes::live_markets::maxEventsPerKind,
            .radar_retention_ms = panes::live_markets::eventAgeMs,
            .large_trade_retention = market::activity::large_trade_retention,
        });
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
    const market::orderflow::FlowView view =
        TRY(flowView(app, *security, *contract, app.clock.unixMilliseconds()));
    chart_pane::PaneChart* chart = chart_pane::bind(app, pane);
    if (!chart) return fail(Error::UnknownSecurity);
    const chart::chart::State& state = chart->state;
    const std::vector<market::market_types::Bar> candles = venueCandles(app, *chart);
    const chart::chart_footprint::Footprint footprint =
        TRY(chart::chart_orderflow::footprintData(state, candles, view));
    const std::optional<json::Value> inspection = TRY(panes::flow_cursor::snapshot(app, pane));
    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.members(FootprintReply{
            .pane_id = pane.id,
            .kind = "footprint",
            .symbol = pane.symbol,
            .contract = *contract,
            .network = networkName(view.network),
            .enabled = state.showFootprint,
        });
        out.key("data");
        out.beginObject();
        out.key("visible_config");
        out.record(VisibleConfigReply{
            .first = footprint.firstBar,
            .count = footprint.barCount,
            .interval_ms = footprint.interval_ms,
            .price_step = footprint.priceStep,
            .price_low = footprint.priceLow,
            .price_high = footprint.priceHigh,
        });
        out.member("network", networkName(footprint.network));
        out.member("contract", footprint.contract);
        out.key("coverage");
        writeFlowCoverage(out, view);
        out.key("gaps");
        out.beginArray();
        for (const market::orderflow::Gap& gap : footprint.gaps)
            out.record(GapReply{.from_ms = gap.start, .to_ms = gap.end});
        out.endArray();
        out.memberUnsigned("now_ms", footprint.now_ms);
        out.key("candles");
        out.beginArray();
        for (const chart::chart_footprint::Column& column : footprint.columns)
            out.record(CandleReply{
                .bar_index = column.bar,
                .from_ms = column.from_ms,
                .to_ms = column.to_ms,
                .coverage = coverageNames[static_cast<std::size_t>(column.coverage)],
                .buy = column.buy,
                .sell = column.sell,
                .trades = column.trades,
                .cell_start = column.cellStart,
                .cell_count = column.cellCount,
            });
        out.endArray();
        out.key("cells");
        out.beginArray();
        for (const chart::chart_footprint::Cell& cell : footprint.cells)
            out.record(CellReply{
                .bar_index = cell.bar,
                .price_low = cell.price_low,
                .price_high = cell.price_high,
                .buy = cell.buy,
                .sell = cell.sell,
                .trades = cell.trades,
                .buy_imbalance = cell.buyImbalance,
                .sell_imbalance = cell.sellImbalance,
            });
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
