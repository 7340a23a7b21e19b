#include "app/rpc/pane_data.hpp"

#include "app/app.hpp"
#include "app/chart_pane.hpp"
#include "app/pane_actions.hpp"
#include "app/quote_feed.hpp"
#include "app/rpc/reads.hpp"
#include "chart/chart.hpp"
#include "history/history_store.hpp"

namespace app::rpc {
namespace {

using Panel = pane_actions::BoundPanel;
using market::data_source::Source;
using market::security_slots::SecuritySlot;

constexpr std::string_view sourceNames[] = {"hyperliquid", "derive", "sample", "mixed"};
std::string_view sourceName(Source source) { return sourceNames[static_cast<std::size_t>(source)]; }

constexpr std::string_view unavailable = "unavailable";
constexpr std::string_view watchlistDetail = "Streaming perpetual mark prices and rolling 24h references.";

bool streamConnected(const App& app) {
    return app.indicators.publicStreamActive && app.indicators.mainStreamOpen;
}
bool liveData(const App& app) { return app.view.market_data_network == DataNetwork::live; }
bool liveTrading(const App& app) { return app.indicators.tradingNetwork == TradingNetwork::live; }

PaneDataInfo info(std::string_view source, std::string_view detail, bool ready) {
    return {.source = std::string{source}, .detail = std::string{detail}, .ready = ready};
}

FetchError fetchErrorOf(history::history_store::FailReason reason) {
    using history::history_store::FailReason;
    switch (reason) {
    case FailReason::network:
        return FetchError::network;
    case FailReason::provider:
        return FetchError::http;
    case FailReason::unreadableReply:
        return FetchError::parse;
    case FailReason::invalidHistory:
        return FetchError::invalid_data;
    case FailReason::cache:
        return FetchError::cache;
    }
    return FetchError::network;
}

PaneDataInfo chart(const App& app) {
    const history::history_store::Entry* entry = boundSeries(app);
    const chart_pane::PaneChart* bound = boundChart(app);
    // As the chart's own header sees it.
    const chart::chart::HistoryStatus status =
        bound ? chart_pane::historyStatus(*bound, entry) : chart::chart::HistoryStatus{.loading = true};
    const bool history = entry && !entry->series->empty();
    PaneDataInfo out =
        history ? info(sourceName(entry->source), "", true)
                : info(unavailable, chart::chart::chartEmptyMessage(status, app.globals.offline), false);
    out.loading = status.loading;
    out.fetchFailed = status.failed;
    if (status.reason) out.fetchError = fetchErrorOf(*status.reason);
    if (history) {
        out.simulated = entry->source == Source::sample;
        if (out.fetchError)
            out.errorText = std::string{fetchErrorNames[static_cast<std::size_t>(*out.fetchError)]};
        const SecuritySlot* slot = app.securitySlots.at(app.globals.selected);
        out.fresh = slot && isQuoteMember(*slot) && quoteFresh(app, *slot);
    } else if (status.failed) {
        out.errorText = out.detail;
    }
    return out;
}

PaneDataInfo cryptoVenue(const App& app) {
    // The venue's market list is not loaded while the trading controller is not running.
    return info("hyperliquid",
                liveTrading(app) ? "Live crypto venue \u00B7 real collateral"
                                 : "Testnet crypto venue \u00B7 virtual collateral",
                false);
}

PaneDataInfo watchlist(const App& app) {
    std::optional<Source> kind;
    bool mixed = false;
    bool simulated = false;
    bool loading = false;
    bool failed = false;
    std::optional<std::string> errorText;
    for (const std::uint64_t index : app.watchlist.items()) {
        const SecuritySlot* slot = app.securitySlots.at(index);
        const bool quoted = slot && isQuoteMember(*slot);
        std::optional<Source> source;
        if (quoted) {
            // A streamed quote is the venue's unless the slot names another source.
            source = slot->sourceOverride.value_or(Source::hyperliquid);
        } else if (const history::history_store::Entry* entry = quote_feed::watchSeries(app, index)) {
            // Without a quote the row shows its history: how that load goes is the pane's too.
            loading = loading || entry->pending;
            if (entry->failed && !failed)
                errorText = std::string{fetchErrorNames[static_cast<std::size_t>(entry->failReason)]};
            failed = failed || entry->failed;
            if (!entry->series->empty()) source = entry->source;
        } else if (slot && !slot->bars.empty()) {
            source = slotSource(*slot);
        }
        if (!source) continue;
        simulated = simulated || *source == Source::sample;
        if (kind && *kind != *source) mixed = true;
        kind = source;
    }
    PaneDataInfo out = info(!kind   ? unavailable
                            : mixed ? sourceName(Source::mixed)
                                    : sourceName(*kind),
                            watchlistDetail, true);
    out.simulated = simulated;
    out.loading = loading;
    out.fetchFailed = failed;
    out.errorText = std::move(errorText);
    return out;
}

PaneDataInfo book(const App& app) {
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    const workspace::Pane* pane = nullptr;
    if (bound) {
        if (*bound == workspace::settingsPaneId) {
            pane = &app.panes.settingsPane;
        } else if (const workspace::Workspace* ws = pane_actions::current(app)) {
            pane = ws->pane(*bound);
        }
    }
    if (!pane) return info(unavailable, "No order book pane selected.", false);
    const std::optional<std::size_t> security = app.registry.find(pane->symbol);
    if (!security || !app.registry.record(*security).contract) {
        return info(unavailable, "No venue contract for this symbol.", false);
    }
    // No public book has been built while the public streams are not running.
    PaneDataInfo out =
        info("hyperliquid", liveData(app) ? "Live public order book." : "Testnet public order book.", false);
    out.loading = !app.globals.offline;
    return out;
}

PaneDataInfo tape(const App& app) {
    // The flow recordings exist only while the public flow controller runs.
    PaneDataInfo out = info("hyperliquid", "", false);
    out.fresh = streamConnected(app);
    out.loading = !app.globals.offline;
    return out;
}

PaneDataInfo publicObservations(const App& app) {
    PaneDataInfo out = info("hyperliquid_public_ws",
                            liveData(app) ? "Live public observations." : "Testnet public observations.",
                            streamConnected(app));
    out.fresh = out.ready && !app.globals.offline;
    return out;
}

PaneDataInfo volatility(const App& app) {
    // The option surface has cells only on Derive, and the venue is Hyperliquid.
    return info("hyperliquid",
                liveTrading(app) ? "Live option tickers; freshness is reported per cell."
                                 : "Testnet option tickers; freshness is reported per cell.",
                false);
}

} // namespace

const chart_pane::PaneChart* boundChart(const App& app) {
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    if (!bound) return nullptr;
    const auto found = app.charts.panes.find(*bound);
    return found == app.charts.panes.end() ? nullptr : found->second.get();
}

const history::history_store::Entry* boundSeries(const App& app) {
    const chart_pane::PaneChart* chart = boundChart(app);
    if (!chart || !chart->series || !app.history.ready()) return nullptr;
    return app.history.store->entry(*chart->series);
}

PaneDataInfo panelDataInfo(const App& app) {
    switch (app.panes.bound.panel) {
    case Panel::chart:
        return chart(app);
    case Panel::markets:
    case Panel::portfolio:
    case Panel::options:
        return cryptoVenue(app);
    case Panel::search:
        return info("Hyperliquid contract catalog",
                    "Explicit venue contracts; research identities are retained separately.", true);
    case Panel::settings:
        return info("local", "Local preferences and workspace settings.", false);
    case Panel::help:
        return info("local", "Commands and keyboard shortcuts.", false);
    case Panel::congress:
        // The disclosure view state is not initialised while the disclosure panes do not run.
        return info("Congress disclosures", "", true);
    case Panel::watchlist:
        return watchlist(app);
    case Panel::news:
    case Panel::curve:
        // No market monitor answers for any pane yet.
        return info(unavailable, "No monitor response loaded.", true);
    case Panel::book:
        return book(app);
    case Panel::tape:
        return tape(app);
    case Panel::heatmap:
    case Panel::radar:
    case Panel::funding:
        return publicObservations(app);
    case Panel::volatility:
        return volatility(app);
    }
    return info(unavailable, "", false);
}

std::string paneContentSummary(const PaneDataInfo& info) {
    if (!info.ready) return info.detail;
    std::string text = "Source: " + info.source + ". " + info.detail;
    if (info.simulated) text += " Simulated values.";
    if (info.loading) text += " Refresh in progress.";
    if (info.fetchFailed) text += " Latest refresh failed; retained data may be shown.";
    if (text.size() >= summaryCapacity) return std::string{summaryUnavailable};
    return text;
}

} // namespace app::rpc
