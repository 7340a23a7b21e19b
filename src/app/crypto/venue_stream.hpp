// The venue stream: at most one WebSocket to the venue and network of the current scope, carrying
// the selected market's book, trades, candles and tickers and the owner's account channels. Its
// events, its subscriptions, the ticker reconciliation and the timers of the one-second tick.
#pragma once

#include "app/crypto/crypto.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app::crypto::venue_stream {

// StreamEvent values of the native layer.
inline constexpr std::int32_t eventOpened = 1;
inline constexpr std::int32_t eventMessage = 2;
inline constexpr std::int32_t eventClosed = 3;

inline constexpr double maxReconnectDelay = 30.0;
inline constexpr double silenceSeconds = 50.0;
inline constexpr double pingSeconds = 20.0;
inline constexpr double triggerRefreshSeconds = 1.0;
inline constexpr std::size_t maxReasonBytes = 255;

inline constexpr std::string_view disconnected = "Venue stream disconnected \xc2\xb7 ";
inline constexpr std::string_view reconnecting = "reconnecting";
inline constexpr std::string_view subscriptionRejected = "Venue subscription rejected \xc2\xb7 reconnecting";

// The WebSocket endpoint of the current scope.
std::string_view endpoint(const crypto::Controller& c);

// One event of a venue stream token (tag 0x77); events of a replaced stream are dropped.
void received(crypto::Controller& c, std::uint64_t token, std::int32_t event, std::string_view payload);

// Opens a stream for the selected market now, whatever the reconnect time.
void openStream(crypto::Controller& c, double now);
// The stream reset without backoff: unbinds tickers and account events, closes the socket and
// forgets the execution book and the recent trades.
void closeStream(crypto::Controller& c);

// The subscriptions sent once the stream reports opened. `OutOfMemory`, and the errors of the
// ticker reconciliation and of the Derive login.
base::Result<void> subscribe(crypto::Controller& c);
// The account-mode unsubscribe for `owner`.
base::Result<void> unsubscribeAccountMode(crypto::Controller& c, std::string_view owner);
// Subscribes the wanted tickers that are not yet subscribed and drops those no longer wanted.
base::Result<void> syncTickers(crypto::Controller& c);
// The ticker subscribe or unsubscribe messages for `names`; `NoSpaceLeft`.
base::Result<void> tickerChannels(crypto::Controller& c, const std::vector<std::string>& names,
                                  bool subscribe);
// Logs a Derive stream in with the session key once per stream, when the key is authorised.
// `KeychainSigningFailed`.
base::Result<void> loginStream(crypto::Controller& c);

// A Derive instrument ticker into the market's figures, unless the held quote is newer.
void updateDeriveTicker(const crypto::Controller& c, trading::crypto_model::Market& market,
                        const json::Value& ticker);

// The tick's steps before the wallet approval expiry: the Derive trigger refresh and the ticker
// reconciliation, after the visible markets were refilled.
void tickTickers(crypto::Controller& c, double now, const std::vector<std::string>& visible);
// The tick's stream steps: silence, open and keep-alive.
void tickStream(crypto::Controller& c, double now);

} // namespace app::crypto::venue_stream
