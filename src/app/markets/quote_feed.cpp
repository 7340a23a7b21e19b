#include "app/markets/quote_feed.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/charts/history_requests.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/crypto/panes/market_views_draw.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/live_markets.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "history/venue_data.hpp"
#include "market/endpoints.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace app::quote_feed {
namespace {

using base::Error;
using market::public_stream::Controller;
using market::public_stream::StreamEvent;
using market::request_token::TokenTag;
namespace feed = market::quote_feed;

// The series a watchlist entry streams and keeps its daily closes in.
constexpr std::size_t watchRange = 3;

market::public_stream::Transport nativeTransport() {
    return {
        .open = [](std::string_view url,
                   std::uint64_t id) { kesto_stream_open(std::string{url}.c_str(), id); },
        .send = [](std::uint64_t id, const std::string& text) { kesto_stream_send(id, text.c_str()); },
        .close = [](std::uint64_t id) { kesto_stream_close(id); },
    };
}

market::public_stream::Decoders venueDecoders() {
    return {
        .parseCandle = history::venue_data::parseCandle,
        .bucket = history::venue_data::bucket,
        .decodeContexts = history::venue_data::decodeContexts,
    };
}

std::uint64_t unixMilliseconds(const App& app) { return app.clock.unixMilliseconds(); }

void report(App& app, Error error) {
    if (error != Error::none) app.status.show(error);
}

bool streamsPane(workspace::PaneKind kind) {
    return kind == workspace::PaneKind::chart || kind == workspace::PaneKind::book ||
           kind == workspace::PaneKind::tape;
}

// Every chart, book and tape pane of the workspace, hidden tabs too. A symbol the registry does
// not know is registered; one that cannot be is passed over silently.
std::vector<feed::PaneWish> paneWishes(App& app) {
    std::vector<feed::PaneWish> wishes;
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return wishes;
    for (const workspace::Pane& pane : ws->panes()) {
        if (!streamsPane(pane.kind) || pane.symbol.empty()) continue;
        std::optional<std::size_t> security = app.registry.find(pane.symbol);
        if (!security) {
            const base::Result<std::size_t> added =
                market::securities::registerText(app.registry, pane.symbol);
            if (!added) continue;
            security = *added;
        }
        wishes.push_back({.security = *security,
                          .chart = pane.kind == workspace::PaneKind::chart,
                          .timeframe = pane.interval});
    }
    return wishes;
}

void syncLaneIndicators(App& app) {
    const Controller* stream = app.feed.stream ? &*app.feed.stream : nullptr;
    app.indicators.publicStreamActive = stream && stream->active() && !app.session.offline;
    app.indicators.mainStreamOpen = stream && stream->mainLane().connected;
}

// Step 4 of the drain: each queued candle merges into every series of its security, timeframe
// and network whose last bar is not newer. The first failure drops the rest of the queue.
bool drainCandles(App& app, Controller& stream) {
    const std::vector<market::public_stream::Candle> candles = stream.takeCandles();
    if (candles.empty()) return false;
    history::history_store::Store& store = *app.history.store;
    const auto network =
        stream.live() ? history::history_store::Network::live : history::history_store::Network::testnet;
    const std::int64_t now = app.clock.unixSeconds();
    bool changed = false;
    for (const market::public_stream::Candle& candle : candles) {
        const market::securities::Symbol* record = app.registry.at(candle.security);
        if (!record) continue;
        for (history::history_store::Handle handle = 0; handle < store.size(); ++handle) {
            const history::history_store::Entry& entry = *store.entry(handle);
            if (entry.key.network != network || entry.key.timeframe != candle.timeframe ||
                entry.key.text != record->key)
                continue;
            if (!entry.series->bars.empty() && entry.series->bars.back().time > candle.bar.time) continue;
            const base::Result<void> merged = store.replace(
                handle, std::span{&candle.bar, 1}, market::data_source::Source::hyperliquid, now,
                history::history_store::Merge::merge, history::history_store::Completion::partial);
            if (!merged) {
                report(app, merged.error());
                return changed;
            }
            changed = true;
        }
    }
    return changed;
}

// Step 7: each daily streamed series gives its security's sparkline the last closes. Only a series
// whose revision moved since it was last carried over is read; one whose security has no slot yet
// is tried again on the next drain.
void drainSparklines(App& app, bool live) {
    const history::history_store::Store& store = *app.history.store;
    std::vector<std::uint64_t>& carried = app.feed.sparklineRevisions;
    if (carried.size() < store.size()) carried.resize(store.size(), 0);
    const auto network =
        live ? history::history_store::Network::live : history::history_store::Network::testnet;
    for (history::history_store::Handle handle = 0; handle < store.size(); ++handle) {
        const history::history_store::Entry& entry = *store.entry(handle);
        const std::uint64_t revision = entry.series->revision;
        if (carried[handle] == revision) continue;
        if (entry.key.network != network || entry.key.timeframe != market::market_types::Timeframe::d1 ||
            entry.source != market::data_source::Source::hyperliquid) {
            carried[handle] = revision;
            continue;
        }
        const std::optional<std::size_t> security = app.registry.find(entry.key.text);
        market::security_slots::SecuritySlot* slot = security ? app.securitySlots.at(*security) : nullptr;
        if (security && !slot) continue;
        carried[handle] = revision;
        if (!slot) continue;
        const std::vector<market::market_types::Bar>& bars = entry.series->bars;
        const std::size_t count = std::min(bars.size(), market::security_slots::sparklineCapacity);
        for (std::size_t i = 0; i < count; ++i) slot->sparkline[i] = bars[bars.size() - count + i].close;
        slot->sparklineCount = count;
    }
}

} // namespace

void start(App& app) {
    if (app.feed.stream) return;
    app.feed.stream.emplace(nativeTransport(), venueDecoders());
    // Born on the data network: nothing was streamed yet that a network change would close.
    app.feed.stream->setLive(app.view.liveNetwork());
}

feed::FeedStatus status(const App& app) {
    return {.online = !app.session.offline, .liveNetwork = app.view.liveNetwork()};
}

void syncStreams(App& app) {
    if (!app.feed.stream || app.session.offline || !app.feed.stream->active()) return;
    if (!security_lookup::ensureSlots(app)) return;
    Controller& stream = *app.feed.stream;
    const std::int64_t now = app.clock.unixSeconds();

    const std::vector<feed::PaneWish> panes = paneWishes(app);
    if (!security_lookup::ensureSlots(app)) return;
    const std::span<const std::uint64_t> watched = app.watchlist.items();
    // The visible live-markets panes' contracts: contexts for heatmap and funding, flows for radar.
    const panes::live_markets::Interest wanted = panes::live_markets::marketInterest(app);
    const std::vector<std::uint64_t> contexts(wanted.contexts.begin(), wanted.contexts.end());
    const std::vector<std::string_view> tickers = crypto::market_views::publicTickerInterest(app.crypto);
    const std::vector<std::uint64_t> flows(wanted.flows.begin(), wanted.flows.end());
    const Error last = feed::syncStreams(stream, app.registry, app.feed.tokens,
                                         {.panes = panes,
                                          .watchlist = watched,
                                          .tickerMarkets = tickers,
                                          .contextInterest = contexts,
                                          .flowInterest = flows},
                                         status(app), now);
    report(app, last);
    for (const std::uint64_t security : watched) history_requests::watchRequest(app, security);
    syncLaneIndicators(app);
    history_requests::pumpHistory(app);
}

void drainStreams(App& app) {
    if (!app.feed.stream || !app.feed.stream->active() || !app.history.ready()) return;
    Controller& stream = *app.feed.stream;
    const std::optional<double> previousMerge =
        std::exchange(app.history.streamMerge, std::optional{app.clock.mediaSeconds()});
    bool changed = drainCandles(app, stream);
    stream.clearCandles();
    changed = feed::drainQuotes(stream, app.registry, app.securitySlots) || changed;
    drainSparklines(app, stream.live());
    syncLaneIndicators(app);
    app.history.streamMerge = previousMerge;
    if (changed) kesto_redraw_after(drainRedrawMilliseconds);
}

void received(App& app, std::uint64_t streamId, std::int32_t event, std::string_view bytes) {
    if (!app.feed.stream || !app.feed.stream->active()) return;
    const TokenTag tag = market::request_token::tagOf(streamId);
    if (tag == TokenTag::cryptoStream) return;
    Controller& stream = *app.feed.stream;
    const std::uint64_t nowMs = unixMilliseconds(app);
    if (event >= static_cast<std::int32_t>(StreamEvent::opened) &&
        event <= static_cast<std::int32_t>(StreamEvent::closed)) {
        const base::Result<void> handled = stream.handle(app.registry, app.feed.tokens, streamId,
                                                         static_cast<StreamEvent>(event), bytes, nowMs);
        if (!handled) app.status.show(handled.error());
    }
    drainStreams(app);
}

void setDataNetwork(App& app, bool live) {
    if (live == app.view.liveNetwork()) return;
    app.view.marketDataNetwork = live ? DataNetwork::live : DataNetwork::testnet;
    // Cursors recorded on the other network point at trades this one never had.
    app.flowCursor.slots = {};
    app.flowCursor.generation = app.workspaceGeneration.value();
    app.flowCursor.live = live;
    if (!app.session.running) return;
    if (app.feed.stream)
        feed::switchNetwork(*app.feed.stream, app.securitySlots, live);
    else
        for (market::security_slots::SecuritySlot& slot : app.securitySlots.all()) slot = {};
    // The slots lost their sparklines: every daily series is carried over again.
    app.feed.sparklineRevisions.clear();
    // Every chart starts over on its series of the new network, fitted to its newest bars once
    // they arrive; the bound one asks for them now.
    for (auto& entry : app.charts.panes) {
        chart_pane::PaneChart& chart = *entry.second;
        chart.binding.reset();
        chart.series.reset();
        chart.comparisonSeries.reset();
    }
    if (app.history.ready())
        app.history.store->setNetwork(live ? history::history_store::Network::live
                                           : history::history_store::Network::testnet);
    syncLaneIndicators(app);
    if (const std::optional<ui::PaneId> bound = app.panes.bound.pane)
        if (const workspace::Pane* pane = pane_actions::paneForId(app, *bound))
            (void)chart_pane::bind(app, *pane);
    history_requests::pumpHistory(app);
}

void stop(App& app) {
    if (!app.feed.stream) return;
    app.feed.stream->close(app.clock.unixSeconds());
    syncLaneIndicators(app);
}

const Controller* currentStream(const App& app) {
    const std::optional<Controller>& stream = app.feed.stream;
    return stream && stream->active() && stream->live() == app.view.liveNetwork() ? &*stream : nullptr;
}

const market::orderflow::Flow* flowFor(const App& app, std::uint64_t security) {
    return app.feed.stream ? feed::flowFor(*app.feed.stream, security, status(app)) : nullptr;
}

const trading::crypto_model::Book* bookFor(const App& app, std::uint64_t security) {
    return app.feed.stream ? feed::bookFor(*app.feed.stream, security, status(app)) : nullptr;
}

bool bookFresh(const App& app, std::uint64_t security) {
    return app.feed.stream && feed::bookFresh(*app.feed.stream, security, status(app), unixMilliseconds(app));
}

std::string quoteDetail(const App& app, std::uint64_t security) {
    if (!app.feed.stream) return "Hyperliquid perpetual";
    return feed::quoteDetail(*app.feed.stream, app.registry, app.securitySlots, security, status(app),
                             app.clock.unixSeconds());
}

const history::history_store::Entry* watchSeries(const App& app, std::uint64_t security) {
    const market::securities::Symbol* record = app.registry.at(security);
    if (!record || !app.history.ready()) return nullptr;
    const std::optional<history::history_store::Handle> handle =
        app.history.store->find(record->key, watchRange, market::market_types::Timeframe::d1);
    return handle ? app.history.store->entry(*handle) : nullptr;
}

} // namespace app::quote_feed
