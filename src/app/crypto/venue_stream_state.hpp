// What the venue stream keeps between its events: the one WebSocket to the current scope's venue,
// its timers and backoff, the tickers it subscribed, the selected market's recent trades, and the
// streamed account events it has already applied.
#pragma once

#include "trading/live_account.hpp"
#include "trading/live_tickers.hpp"
#include "trading/order_journal.hpp"
#include "trading/venue_stream_message.hpp"

#include <cstdint>
#include <vector>

namespace app::crypto::crypto {

inline constexpr std::size_t maxRecentTrades = 32;
inline constexpr double firstReconnectDelay = 1.0;

struct VenueStream {
    // Tag 0x77 in the top byte over a value of the venue request counter; 0 while none is open.
    std::uint64_t token = 0;
    bool connected = false;
    // Media-clock seconds.
    double last_message = 0;
    double last_ping = 0;
    double next_reconnect = 0;
    // Seconds: 1 after a successful open, doubled by every loss up to 30.
    double reconnect_delay = firstReconnectDelay;
    // The stream the Derive login went out on; 0 when none.
    std::uint64_t login_stream = 0;
    // Derive account activity asks for one refresh, at most one a second.
    bool refresh_trigger = false;
    double next_trigger_refresh = 0;
    // The Hyperliquid account-mode channel is subscribed until its first valid message.
    bool account_mode_subscribed = false;

    // Bound to the stream token and the network; its wanted names outlive a stream.
    trading::live_tickers::State tickers;
    // The markets the crypto panes show, refilled by every tick; at most 80, each once.
    std::vector<trading::order_journal::Text<96>> visible;
    std::uint64_t ticker_updates = 0;

    // Newest first, at most 32.
    std::vector<trading::venue_stream_message::Trade> trades;

    // The account events belong to one stream of one scope: events arriving while the binding
    // does not match are not applied.
    std::uint64_t account_stream = 0;
    trading::order_journal::Venue account_venue = trading::order_journal::Venue::hyperliquid;
    trading::order_journal::VenueNetwork account_network = trading::order_journal::VenueNetwork::testnet;
    // The fill ring; the order ring is the portfolio's, which open-order snapshots consult too.
    trading::live_account::SeenEvents seen_fills;
    trading::live_account::State events;
    // Venue milliseconds of the newest applied order event and fill.
    std::uint64_t latest_order_ms = 0;
    std::uint64_t latest_fill_ms = 0;
    // Media-clock seconds of the last streamed account snapshot.
    double last_account_snapshot = 0;
};

} // namespace app::crypto::crypto
