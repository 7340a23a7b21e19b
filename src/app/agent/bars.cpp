#include "app/agent/bars.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/pane_data.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/history_requests.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "market/market_types.hpp"

#include <algorithm>
#include <array>

namespace app::rpc {
namespace {

using base::Error;
using base::fail;
using history::history_store::Entry;
using history::history_store::FailReason;
using market::market_types::rangePresets;

constexpr std::array<std::string_view, 4> sourceNames = {"hyperliquid", "derive", "sample", "mixed"};

std::string_view failureName(FailReason reason) {
    switch (reason) {
    case FailReason::network:
        return "network";
    case FailReason::provider:
        return "http";
    case FailReason::unreadableReply:
        return "parse";
    case FailReason::invalidHistory:
        return "invalid_data";
    case FailReason::cache:
        return "cache";
    }
    return "network";
}

// The venue paging of a chart served by venue candles: none offline, for sample series and for
// series the controller keeps no books of.
std::optional<history::venue_candles::PagingState> paging(const App& app, const Entry* entry,
                                                          const chart_pane::PaneChart& chart) {
    if (app.session.offline || !entry || !chart.series || !app.history.ready() ||
        entry->source == market::data_source::Source::sample)
        return std::nullopt;
    const history::venue_candles::PagingState state =
        app.history.controller->paging(*app.history.store, *chart.series);
    if (!state.valid) return std::nullopt;
    return state;
}

void writePaging(ReplyWriter& out, const history::venue_candles::PagingState& state) {
    // Older pages are not requested: a series is one reply of at most `limit` bars.
    const bool exhausted = state.replied && !state.fullPage;
    out.beginObject();
    out.key("pages");
    out.unsignedInteger(state.replied ? 1 : 0);
    out.key("received_raw");
    out.unsignedInteger(state.replyCount);
    out.key("target_raw");
    out.unsignedInteger(state.limit);
    out.key("loading");
    out.boolean(state.pending);
    out.key("capped");
    out.boolean(state.fullPage);
    out.key("exhausted");
    out.boolean(exhausted);
    out.key("all_available");
    out.boolean(exhausted && !state.rangeBeforeHistory);
    out.key("range_limited");
    out.boolean(state.rangeBeforeHistory);
    out.key("available_from");
    out.optional(state.historyStart, [&](std::int64_t start) { out.integer(start); });
    out.endObject();
}

} // namespace

base::Result<const char*> rpcBars(App& app, const json::Value& arguments) {
    TRY(rpcPane(app, arguments, Focus::keep));
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    const workspace::Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
    if (!pane || pane->kind != workspace::PaneKind::chart ||
        app.panes.bound.panel != pane_actions::BoundPanel::chart)
        return fail(Error::ChartNotVisible);
    const double offset =
        TRY(wholeNumber(arguments, "offset", 0, maxBarsOffset, Error::InvalidPagination, 0));
    const double limit =
        TRY(wholeNumber(arguments, "limit", 1, maxBarsLimit, Error::InvalidPagination, defaultPageLimit));
    const chart_pane::PaneChart* chart = chart_pane::bind(app, *pane);
    if (!chart || !chart->binding) return fail(Error::ChartNotVisible);

    const Entry* entry = boundSeries(app);
    const std::span<const market::market_types::Bar> bars =
        history_requests::barsFor(app, chart->binding->security);
    const std::size_t start = std::min(static_cast<std::size_t>(offset), bars.size());
    const std::size_t end = std::min(bars.size(), start + static_cast<std::size_t>(limit));
    const std::optional<history::venue_candles::PagingState> pages = paging(app, entry, *chart);

    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.key("pane_id");
        out.unsignedInteger(pane->id);
        out.key("symbol");
        out.text(app.registry.record(chart->binding->security).key);
        out.key("source");
        out.text(sourceNames[static_cast<std::size_t>(entry ? entry->source
                                                            : market::data_source::Source::sample)]);
        out.key("range");
        out.text(pane->range < rangePresets.size() ? rangePresets[pane->range].label
                                                   : rangePresets.back().label);
        out.key("interval");
        out.text(market::market_types::label(pane->interval));
        out.key("paging");
        out.optional(pages, [&](const auto& state) { writePaging(out, state); });
        out.key("failure");
        if (entry && entry->failed) {
            out.text(failureName(entry->failReason));
        } else {
            out.null();
        }
        out.key("total");
        out.unsignedInteger(bars.size());
        out.key("offset");
        out.unsignedInteger(start);
        out.key("bars");
        out.beginArray();
        for (std::size_t i = start; i < end; ++i) {
            const market::market_types::Bar& bar = bars[i];
            out.beginObject();
            out.key("ts");
            out.integer(bar.time);
            out.key("open");
            out.number(bar.open);
            out.key("high");
            out.number(bar.high);
            out.key("low");
            out.number(bar.low);
            out.key("close");
            out.number(bar.close);
            out.key("volume");
            out.number(bar.volume);
            out.endObject();
        }
        out.endArray();
    });
}

} // namespace app::rpc
