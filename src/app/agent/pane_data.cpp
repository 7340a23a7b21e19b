#include "app/agent/pane_data.hpp"

#include "app/agent/reads.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/crypto/crypto.hpp"
#include "app/disclosures/panes.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "base/utf8.hpp"
#include "chart/chart.hpp"
#include "history/history_store.hpp"
#include "market/public_stream.hpp"
#include "trading/options_surface.hpp"

namespace app::rpc {
namespace {

using Panel = pane_actions::BoundPanel;
using market::data_source::Source;
using market::security_slots::SecuritySlot;

constexpr std::string_view sourceNames[] = {"hyperliquid", "derive", "sample", "mixed"};
std::string_view sourceName(Source source) { return sourceNames[static_cast<std::size_t>(source)]; }

constexpr std::string_view unavailable = "unavailable";
// A venue book older than this on the media clock is no longer current.
constexpr double freshBookSeconds = 3;
constexpr std::size_t maxMonitorErrorBytes = 256;
constexpr std::string_view watchlistDetail = "Streaming perpetual mark prices and rolling 24h references.";

bool streamConnected(const App& app) {
    return app.indicators.publicStreamActive && app.indicators.mainStreamOpen;
}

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
                : info(unavailable, chart::chart::chartEmptyMessage(status, app.session.offline), false);
    out.loading = status.loading;
    out.fetchFailed = status.failed;
    if (status.reason) out.fetchError = fetchErrorOf(*status.reason);
    if (history) {
        out.simulated = entry->source == Source::sample;
        if (out.fetchError)
            out.errorText = std::string{fetchErrorNames[static_cast<std::size_t>(*out.fetchError)]};
        const SecuritySlot* slot = app.securitySlots.at(app.view.selected);
        out.fresh = slot && isQuoteMember(*slot) && quoteFresh(app, *slot);
    } else if (status.failed) {
        out.errorText = out.detail;
    }
    return out;
}

std::string_view venueName(crypto::crypto::Venue venue) {
    return venue == crypto::crypto::Venue::derive ? "derive" : "hyperliquid";
}
bool liveVenue(const crypto::crypto::Controller& c) {
    return c.network == crypto::crypto::VenueNetwork::live;
}

PaneDataInfo cryptoVenue(const crypto::crypto::Controller& c) {
    const crypto::crypto::MarketData& data = c.market_data;
    const bool ready = !data.markets.empty() && data.selected && *data.selected < data.markets.size();
    PaneDataInfo out = info(venueName(c.venue),
                            liveVenue(c) ? "Live crypto venue \u00B7 real collateral"
                                         : "Testnet crypto venue \u00B7 virtual collateral",
                            ready);
    const double age = crypto::crypto::mediaNow(c) - c.book.receivedAt;
    out.fresh = ready && !c.book.bidLevels().empty() && !c.book.askLevels().empty() && age >= 0 &&
                age <= freshBookSeconds;
    return out;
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

const workspace::Pane* boundPane(const App& app) {
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    if (!bound) return nullptr;
    if (*bound == workspace::settingsPaneId) return &app.panes.settingsPane;
    const workspace::Workspace* ws = pane_actions::current(app);
    return ws ? ws->pane(*bound) : nullptr;
}

PaneDataInfo book(const App& app) {
    const workspace::Pane* pane = boundPane(app);
    if (!pane) return info(unavailable, "No order book pane selected.", false);
    const std::optional<std::size_t> security = app.registry.find(pane->symbol);
    if (!security || !app.registry.record(*security).contract) {
        return info(unavailable, "No venue contract for this symbol.", false);
    }
    const bool built = quote_feed::bookFor(app, *security) != nullptr;
    PaneDataInfo out =
        info("hyperliquid", app.view.liveNetwork() ? "Live public order book." : "Testnet public order book.",
             built);
    out.fresh = built && quote_feed::bookFresh(app, *security);
    out.loading = !built && !app.session.offline;
    return out;
}

PaneDataInfo tape(const App& app) {
    const workspace::Pane* pane = boundPane(app);
    const std::optional<std::size_t> security =
        pane ? app.registry.find(pane->symbol) : std::optional<std::size_t>{app.view.selected};
    const market::public_stream::FlowSlot* slot =
        security && app.feed.stream ? app.feed.stream->flow(*security) : nullptr;
    const bool recorded = slot && slot->flow;
    PaneDataInfo out = info("hyperliquid", "", recorded && !slot->flow->trades().empty());
    out.fresh = streamConnected(app);
    out.loading = !recorded && !app.session.offline;
    return out;
}

PaneDataInfo publicObservations(const App& app) {
    PaneDataInfo out =
        info("hyperliquid_public_ws",
             app.view.liveNetwork() ? "Live public observations." : "Testnet public observations.",
             streamConnected(app));
    out.fresh = out.ready && !app.session.offline;
    return out;
}

bool hasOptionCells(const crypto::crypto::Controller& c) {
    using trading::options_surface::OptionSide;
    return trading::options_surface::build(c.market_data.markets, OptionSide::calls, 0, 0, 1).totalStrikes !=
               0 ||
           trading::options_surface::build(c.market_data.markets, OptionSide::puts, 0, 0, 1).totalStrikes !=
               0;
}

PaneDataInfo volatility(const App& app) {
    const crypto::crypto::Controller& c = app.crypto;
    const bool derive = c.venue == crypto::crypto::Venue::derive;
    PaneDataInfo out = info(venueName(c.venue),
                            liveVenue(c) ? "Live option tickers; freshness is reported per cell."
                                         : "Testnet option tickers; freshness is reported per cell.",
                            derive && hasOptionCells(c));
    out.fresh = derive && c.stream.connected && !app.session.offline;
    return out;
}

PaneDataInfo disclosures(const App& app) {
    if (!app.congress.db) return info("Congress disclosures", "", true);
    PaneDataInfo out = info("Congress disclosures", app.congress.statusLine, true);
    const congress::ingest::Controller& ingest = app.congress.disclosures;
    out.loading = app.congress.initialised && ingest.pendingToken != 0;
    const std::string_view failure = congress_ui::shownFailure(app, congress_ui::live(app));
    if (!failure.empty()) {
        out.errorText = std::string{failure};
    } else if (app.congress.initialised && !ingest.issues.empty()) {
        out.errorText = ingest.issues.back();
    }
    out.fetchFailed = out.errorText.has_value();
    return out;
}

PaneDataInfo monitor(const App& app) {
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    const auto found = bound ? app.monitors.panels.find(*bound) : app.monitors.panels.end();
    if (found == app.monitors.panels.end() || !found->second || !found->second->opened)
        return info(unavailable, "No monitor response loaded.", true);
    const market::market_panels::State& panel = *found->second;
    PaneDataInfo out = info(panel.curveView ? std::string_view{panel.curveSource}
                            : panel.offline ? std::string_view{"Offline"}
                            : panel.feed    ? std::string_view{panel.feed->label}
                                            : std::string_view{"No headlines loaded"},
                            "", true);
    out.loading = panel.inFlight || panel.pendingStage != market::market_panels::MonitorStage::none;
    out.fetchFailed = panel.failed;
    if (panel.failed && !panel.statusText.empty())
        out.errorText = base::utf8::cutCopy(panel.statusText, maxMonitorErrorBytes);
    out.simulated = panel.curveView && panel.sample;
    return out;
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
        return cryptoVenue(app.crypto);
    case Panel::search:
        return info("Hyperliquid contract catalog",
                    "Explicit venue contracts; research identities are retained separately.", true);
    case Panel::settings:
        return info("local", "Local preferences and workspace settings.", false);
    case Panel::help:
        return info("local", "Commands and keyboard shortcuts.", false);
    case Panel::congress:
        return disclosures(app);
    case Panel::watchlist:
        return watchlist(app);
    case Panel::news:
    case Panel::curve:
        return monitor(app);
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
