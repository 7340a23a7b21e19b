// The candle series controller: which series are fetched from the venue, the candle-snapshot
// request of each, a queue sent at most four at a time, and the time-out of requests left without
// a reply. It builds requests and keeps their books; the transport is handed each request to send.
#pragma once

#include "base/result.hpp"
#include "history/history_store.hpp"
#include "market/securities.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace history::venue_candles {

using base::Error;
using base::Result;
using history_store::Handle;
using market::market_types::Bar;
using market::market_types::Timeframe;

inline constexpr std::uint64_t maxCandles = 5000;
inline constexpr std::size_t maxInFlight = 4;
// A request still unanswered after more than this many seconds has failed.
inline constexpr std::int64_t timeoutSeconds = 20;
inline constexpr std::size_t maxCoinBytes = 95;
// A failed request is tried again after this many seconds, twice as long after each further
// failure, but never more than the longest wait.
inline constexpr std::int64_t firstRetrySeconds = 5;
inline constexpr std::int64_t longestRetrySeconds = 300;
// The TokenTag of history requests, in the top byte of their RequestToken.
inline constexpr std::uint64_t historyTokenTag = 0x21;

inline std::uint64_t requestToken(std::uint64_t storeToken) { return historyTokenTag << 56 | storeToken; }

// The request books of one series.
struct FetchState {
    std::optional<Bar> newestAtRequest;       // the series' last bar when the request was built
    std::int64_t sentAt = 0;                  // Unix seconds handed to the transport; 0 when not in flight
    std::string body;                         // the JSON request body
    std::uint64_t token = 0;                  // the store's token of the request
    std::uint64_t lastReplyCount = 0;         // bars in the last accepted reply
    std::optional<std::int64_t> historyStart; // the venue's first bar, once a full-range reply fell short
    std::int64_t rangeStart = 0;
    std::uint64_t limit = maxCandles;
    std::string coin;       // the venue contract asked for
    bool requested = false; // a request was built since start; never cleared
    // The next try of a request that failed (Unix seconds), and the wait that led to it; 0 when
    // the last request did not fail.
    std::int64_t retryAt = 0;
    std::int64_t retryWait = 0;
    bool queued = false;    // built and waiting for a send slot
    bool fullPage = false;  // the range needs, or the last reply returned, 5000 bars or more
    bool fullRange = false; // the request asked from time 0
};

// What a chart needs to explain a range that begins before the venue's history or a page that
// was cut at 5000 bars. All false and zero for an unknown series.
struct PagingState {
    bool replied = false;
    std::uint64_t replyCount = 0;
    std::uint64_t limit = 0;
    std::optional<std::int64_t> historyStart;
    bool pending = false;
    bool fullPage = false;
    bool requested = false;
    bool rangeBeforeHistory = false;
    bool valid = false;
};

// A request handed to the transport: POST body to the venue's "/info" on the network.
struct Outgoing {
    Handle handle = 0;
    history_store::Network network = history_store::Network::live;
    std::string body;
    std::uint64_t token = 0; // the RequestToken, tag included
};
using Send = std::function<void(const Outgoing&)>;

// The first second of a range preset: 0 for ALL, 1 January of now's year for YTD, else now less
// its days (not below 0).
std::int64_t rangeStart(std::size_t rangeIndex, std::int64_t now);

class Controller {
public:
    explicit Controller(history_store::Connectivity connectivity) : connectivity_(connectivity) {}

    // The series of a security, with sample bars when offline and empty, and its first request
    // queued when online and never requested. `UnknownSecurity` and the errors of the store,
    // sample history and refresh.
    Result<Handle> ensure(history_store::Store& store, const market::securities::Registry& registry,
                          std::size_t security, std::size_t rangeIndex, Timeframe timeframe,
                          std::int64_t now);
    // Builds and queues a request for the series; nothing while offline. `InvalidHandle`,
    // `UnknownSecurity`, `NoVenueContract`, `InvalidText`, `TokenExhausted`, `OutOfMemory`.
    Result<void> refresh(history_store::Store& store, const market::securities::Registry& registry,
                         Handle handle, std::int64_t now);
    // The books of a series, made on first use. `InvalidHandle`, `OutOfMemory`.
    Result<FetchState*> fetchState(const history_store::Store& store, Handle handle);
    PagingState paging(const history_store::Store& store, Handle handle) const;

    // Fails requests in flight for more than 20 s, then hands queued requests to `send`, lowest
    // handle first, while fewer than four are in flight. `send` may answer before it returns.
    void pump(history_store::Store& store, std::int64_t now, const Send& send);

    // The series' request failed: it is tried again after the next wait of the backoff.
    void failed(Handle handle, std::int64_t now);
    // The series' request was answered: the next failure waits the first wait again.
    void succeeded(Handle handle);
    // Builds again the requests whose retry time has come; the first error is returned, the other
    // series are still tried.
    Result<void> retryDue(history_store::Store& store, const market::securities::Registry& registry,
                          std::int64_t now);

private:
    std::vector<FetchState> states_; // index = store handle
    history_store::Connectivity connectivity_;
};

} // namespace history::venue_candles
