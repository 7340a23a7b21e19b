// The application's share of the public market stream: what the panes and the watchlist want
// streamed, turned into subscriptions once a tick; the stream's events; and the drain that moves
// streamed candles into the candle history store and latest prices into the security slots.
#pragma once

#include "history/history_store.hpp"
#include "market/public_stream.hpp"
#include "market/quote_feed.hpp"
#include "market/request_token.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace app {
struct App;
}

namespace app::quote_feed {

// A redraw after an event that changed something shown, ms: a burst of messages is one frame.
inline constexpr std::uint32_t drainRedrawMilliseconds = 16;

struct State {
    // Made at start-up; none before, and none in a core that never started.
    std::optional<market::public_stream::Controller> stream;
    // The process-wide counter of stream tokens.
    market::request_token::Counter tokens;
    // By history handle: the series revision last carried into its security's sparkline (0: none),
    // so that a drain copies closes only from the series that changed since.
    std::vector<std::uint64_t> sparklineRevisions;
};

// Makes the controller over the native WebSocket transport and the venue's candle decoders.
void start(App& app);

// The tick's step (and start-up's): wishes from every chart, book and tape pane and the
// watchlist, the main stream's health and subscriptions, the fast stream, then the history pump.
// Failures go to the status notice.
void syncStreams(App& app);

// Streamed candles into the history store, quotes into the slots, sparklines from the daily
// series; a redraw when anything changed.
void drainStreams(App& app);

// One event of a public stream (a tag other than the crypto venue stream's).
void received(App& app, std::uint64_t streamId, std::int32_t event, std::string_view bytes);

// A change of the market-data network.
void setDataNetwork(App& app, bool live);

// Both streams closed; flows keep a gap from now.
void stop(App& app);

// What the questions about a security's public data need to know of the application.
market::quote_feed::FeedStatus status(const App& app);

// The public stream while it runs on the market-data network; null otherwise.
const market::public_stream::Controller* currentStream(const App& app);

// The recorded flow of a security on the market-data network, when the public stream keeps one.
const market::orderflow::Flow* flowFor(const App& app, std::uint64_t security);

// The merged book of a security, on the current network; null otherwise.
const trading::crypto_model::Book* bookFor(const App& app, std::uint64_t security);
bool bookFresh(const App& app, std::uint64_t security);
std::string quoteDetail(const App& app, std::uint64_t security);

// The daily series a watchlist entry keeps its closes in, when the store has it.
const history::history_store::Entry* watchSeries(const App& app, std::uint64_t security);

} // namespace app::quote_feed
