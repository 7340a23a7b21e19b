// The venue's public market stream: the only live feed of market data. One controller keeps two
// WebSocket connections to the venue: the main stream (candles, asset contexts, trades, full book
// snapshots, best bid and offer, the all-markets context packet) and the fast stream (top-of-book
// snapshots only). From their messages it keeps, per security, the latest price, the latest asset
// context with its history, a merged order book, the recorded order flow with its activity radar,
// and a queue of streamed candles.
//
// Pure state: the transport is a replaceable table, the clock and the token counter are
// arguments. Stream and wall times are Unix seconds ("S") or milliseconds ("Ms"); venue times are
// milliseconds. Main thread only.
#pragma once

#include "base/result.hpp"
#include "market/activity.hpp"
#include "market/market_types.hpp"
#include "market/orderflow.hpp"
#include "market/request_token.hpp"
#include "market/securities.hpp"
#include "trading/crypto_model/book.hpp"
#include "trading/crypto_model/book_message.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace market::public_stream {

using base::Error;
using base::Result;
using market_types::Bar;
using market_types::Timeframe;
using securities::Registry;
using trading::crypto_model::Book;
using trading::crypto_model::BookData;

inline constexpr std::size_t maxCandleWishes = 80;
inline constexpr std::size_t maxContextWishes = 256;
inline constexpr std::size_t maxBookWishes = 80;
inline constexpr std::size_t maxFlowWishes = 80;
inline constexpr std::size_t maxQueuedCandles = 256;
inline constexpr std::size_t maxPacketBytes = std::size_t{2} * 1024 * 1024;
inline constexpr std::size_t maxTradesPerMessage = 4096;
inline constexpr std::size_t fastBookLevels = 5;
// More than 50 s without a message ends a stream; pings go every 20 s; reconnects back off
// from 1 s, doubling to 30 s.
inline constexpr std::int64_t silenceSeconds = 51;
inline constexpr std::int64_t pingSeconds = 20;
inline constexpr std::int64_t maxBackoffSeconds = 30;
// A fast stream that stayed up this long has its backoff reset.
inline constexpr std::int64_t fastSettledSeconds = 20;
// The last second of year 9999.
inline constexpr std::int64_t maxUnixSeconds = 253402300799;

enum class StreamEvent : std::uint8_t { opened = 1, message = 2, closed = 3 };

struct Wanted {
    std::uint64_t security = 0;
    Timeframe timeframe = Timeframe::m1;

    friend bool operator==(const Wanted&, const Wanted&) = default;
};

// One security's latest asset context and its history (created with the first accepted context).
struct Metric {
    std::uint64_t security = 0;
    std::optional<double> markPx;
    std::optional<double> oraclePx;
    std::optional<double> prevDayPx;
    std::optional<double> dayNtlVlm;
    std::optional<double> openInterest;
    std::optional<double> funding;
    std::uint64_t time = 0; // ms of the last accepted context
    std::unique_ptr<activity::History> history;
};

// One active book: the three snapshots the venue sends and the merged book everyone reads.
struct PublicBook {
    std::uint64_t security = 0;
    Book merged;
    Book full; // the main stream's last l2Book
    Book fast; // the fast stream's last top-of-book, at most 5 levels a side
    Book bbo;  // the last best bid and offer
    std::uint64_t fullVenueTime = 0;
    std::int64_t fullReceiptS = 0;
    std::uint64_t fullReceiptMs = 0;
    std::uint64_t fastReceiptMs = 0;
    std::uint64_t bboReceiptMs = 0;

    // A main-stream l2Book. An older snapshot, or one received before the stored one, is ignored.
    // Errors: the book reader's, `InvalidBookTimestamp` for a venue time of 0 or past
    // nowS × 1000 + 1000, and those of rebuild.
    Result<void> replaceAt(const BookData& data, std::int64_t nowS, std::uint64_t nowMs);
    // A fast-stream l2Book; `InvalidFastBook` above 5 levels a side.
    Result<void> replaceFast(const BookData& data, std::int64_t nowS, std::uint64_t nowMs);
    // A best bid and offer; `InvalidBook` without a usable "time".
    Result<void> updateBboAt(const BookData& data, std::int64_t nowS, std::uint64_t nowMs);
    // The full snapshot, overlaid by a newer fast snapshot, then by a newer best bid and offer.
    // `InvalidTopBook` for a fast snapshot above 5 levels; a failure leaves the merged book as it was.
    Result<void> rebuild();
};

struct PublicQuote {
    std::uint64_t security = 0;
    double price = 0; // > 0
    std::optional<double> previousDay;
    std::int64_t time = 0; // s

    friend bool operator==(const PublicQuote&, const PublicQuote&) = default;
};

// One flow-streamed security's recorded order flow and its radar, of the same identity.
struct FlowSlot {
    std::uint64_t security = 0;
    std::unique_ptr<orderflow::Flow> flow;
    activity::Radar radar;
};

struct Candle {
    std::uint64_t security = 0;
    Bar bar; // open time in Unix seconds
    Timeframe timeframe = Timeframe::m1;

    friend bool operator==(const Candle& a, const Candle& b) {
        return a.security == b.security && a.timeframe == b.timeframe && a.bar.time == b.bar.time &&
               a.bar.open == b.bar.open && a.bar.high == b.bar.high && a.bar.low == b.bar.low &&
               a.bar.close == b.bar.close && a.bar.volume == b.bar.volume;
    }
};

// What the controller asks of the platform. The text handed to send is NUL-terminated.
struct Transport {
    std::function<void(std::string_view url, std::uint64_t id)> open;
    std::function<void(std::uint64_t id, const std::string& text)> send;
    std::function<void(std::uint64_t id)> close;
};

// The readers of the venue's candle objects and compressed asset-context packets, which belong to
// the candle history: `parseCandle`(candle, coin, timeframe), `bucket`(timeframe, Unix s) as the
// venue counts bars, and `decodeContexts`(packet) to one JSON object. Without them the candle and
// context-packet channels are not read.
struct Decoders {
    std::function<Result<Bar>(const json::Value&, std::string_view, Timeframe)> parseCandle;
    std::function<std::int64_t(Timeframe, std::int64_t)> bucket;
    std::function<Result<json::Value>(std::string_view)> decodeContexts;
};

// The state of one WebSocket connection.
struct Lane {
    std::uint64_t id = 0; // RequestToken; 0 = no stream
    bool connected = false;
    std::int64_t backoff = 1;
    std::int64_t nextReconnect = 0;
    std::int64_t lastMessage = 0;
    std::int64_t lastPing = 0;
    std::int64_t openedAt = 0; // fast stream only
    std::uint64_t messageCount = 0;
    std::uint64_t updateCount = 0; // fast stream only: accepted fast snapshots
};

// Message texts (compact JSON, members in this order), for BTC and m1:
//   {"method":"subscribe","subscription":{"type":"candle","coin":"BTC","interval":"1m"}}
// and the types "activeAssetCtx", "trades", "l2Book" (followed by "bbo"), the fast stream's
// "l2Book" with "fast":true, "fastAssetCtxs" without a coin, and {"method":"ping"}.
// `OutOfMemory`.
Result<std::string> subscriptionText(std::string_view type, std::optional<std::string_view> coin,
                                     bool subscribe, std::optional<std::string_view> interval = std::nullopt,
                                     bool fast = false);
std::string_view intervalText(Timeframe timeframe);
inline constexpr std::string_view pingText = R"({"method":"ping"})";

class Controller {
public:
    Controller(Transport transport, Decoders decoders);

    // ---- Subscription wishes, rebuilt by the quote feed every tick ------------------------------

    // `UnknownSecurity`; a security without a contract wants nothing; `TooManyChartSubscriptions`
    // for an 81st pair; also wants the security's asset context.
    Result<void> want(const Registry& registry, std::uint64_t security, Timeframe timeframe);
    // `UnknownSecurity`, `NoVenueContract`, `TooManyContextSubscriptions` for a 257th.
    Result<void> wantMetrics(const Registry& registry, std::uint64_t security);
    // Trades and depth: also wants the book and the asset context. `TooManyFlowSubscriptions`,
    // `UnknownSecurity`, `NoVenueContract`, `TooManyBookSubscriptions`.
    Result<void> wantFlow(const Registry& registry, std::uint64_t security);
    void clearWishes();

    // ---- Lifecycle ----------------------------------------------------------------------------

    // Main stream health: closes it after more than 50 s of silence, opens it when due
    // (`TokenExhausted`), and while connected brings the subscriptions in line and pings.
    Result<void> maintainMain(const Registry& registry, request_token::Counter& tokens, std::int64_t nowS);
    // Runs the fast stream while the main stream is connected and a book is wanted; closes it
    // otherwise.
    Result<void> syncFast(const Registry& registry, request_token::Counter& tokens, std::int64_t nowS);
    Result<void> syncSubscriptions(const Registry& registry, std::int64_t nowS);
    Result<void> syncFastSubscriptions(const Registry& registry);
    // Closes both streams. Flows, metrics and their histories survive with a gap from `atS`;
    // books, quotes and queued candles do not.
    void close(std::int64_t atS);
    // Everything of the old network is forgotten and the timers start afresh.
    void changeNetwork(bool live);
    void clearMetrics();
    void clearFlows();

    // One event of either stream (or of a replaced one, which is ignored). Failures stop the
    // handling of that message; what was applied before stays. The caller reports the error and
    // then drains (unless the controller is inactive).
    Result<void> handle(const Registry& registry, request_token::Counter& tokens, std::uint64_t streamId,
                        StreamEvent event, std::string_view bytes, std::uint64_t nowMs);

    // ---- Data ---------------------------------------------------------------------------------

    // Records a latest price; a price that is not finite and positive is ignored. `OutOfMemory`.
    Result<void> quote(std::uint64_t security, double price, std::optional<double> previousDay,
                       std::int64_t timeS);
    // Applies one asset context to the security's Metric. `InvalidFlowIdentity`,
    // `InvalidActivityClock`, `InvalidActivityValue`, `OutOfMemory`.
    Result<void> receiveMetrics(const Registry& registry, std::uint64_t security, const json::Value& context,
                                std::int64_t timeS);
    // Quotes every security named in a decoded all-markets context object with a usable "markPx".
    Result<void> applyContexts(const Registry& registry, const json::Value& contexts, std::int64_t timeS);
    // Queues a streamed bar; one of the same security, timeframe and open time takes its place.
    // `CandleQueueFull`.
    Result<void> queueCandle(std::uint64_t security, Timeframe timeframe, const Bar& bar);

    bool active() const { return active_; }
    void setActive(bool active) { active_ = active; }
    bool live() const { return live_; }
    void setLive(bool live) { live_ = live; }
    const Lane& mainLane() const { return main_; }
    const Lane& fastLane() const { return fast_; }
    std::uint64_t quoteCount() const { return quoteCount_; }

    std::span<const Wanted> wantedCandles() const { return wantedCandles_; }
    std::span<const std::uint64_t> wantedContexts() const { return wantedContexts_; }
    std::span<const std::uint64_t> wantedBooks() const { return wantedBooks_; }
    std::span<const std::uint64_t> wantedFlows() const { return wantedFlows_; }
    std::span<const Wanted> activeCandles() const { return activeCandles_; }
    std::span<const std::uint64_t> activeContexts() const { return activeContexts_; }
    std::span<const std::uint64_t> activeBooks() const { return activeBooks_; }
    std::span<const std::uint64_t> activeFlows() const { return activeFlows_; }
    std::span<const std::uint64_t> fastBooks() const { return fastBooks_; }

    const PublicBook* book(std::uint64_t security) const;
    const FlowSlot* flow(std::uint64_t security) const;
    const Metric* metric(std::uint64_t security) const;
    std::span<const PublicBook> books() const { return books_; }
    std::span<const FlowSlot> flows() const { return flows_; }
    std::span<const Metric> metrics() const { return metrics_; }
    std::span<const PublicQuote> quotes() const { return quotes_; }
    std::span<const Candle> candles() const { return candles_; }

    // The drain takes what was collected.
    std::vector<PublicQuote> takeQuotes();
    std::vector<Candle> takeCandles();
    void clearCandles() { candles_.clear(); }
    bool takeChanged() { return std::exchange(changed_, false); }

private:
    Result<void> handleMain(const Registry& registry, request_token::Counter& tokens, StreamEvent event,
                            std::string_view bytes, std::int64_t nowS, std::uint64_t nowMs);
    Result<void> handleFast(const Registry& registry, StreamEvent event, std::string_view bytes,
                            std::int64_t nowS, std::uint64_t nowMs);
    Result<void> onMainMessage(const Registry& registry, std::string_view bytes, std::int64_t nowS,
                               std::uint64_t nowMs);
    // The channels read from a value tree: each gets the message's "data" member.
    Result<void> onContexts(const Registry& registry, const json::Value& data, std::int64_t nowS,
                            std::uint64_t nowMs);
    Result<void> onContext(const Registry& registry, const json::Value& data, std::int64_t nowS,
                           std::uint64_t nowMs);
    Result<void> onTrades(const Registry& registry, const json::Value& data, std::int64_t nowS,
                          std::uint64_t nowMs);
    Result<void> onCandles(const Registry& registry, const json::Value& data, std::int64_t nowS,
                           std::uint64_t nowMs);
    Result<void> onRejection(const Registry& registry, const json::Value& data, std::int64_t nowS,
                             std::uint64_t nowMs);
    Result<void> onCandle(const Registry& registry, const json::Value& candle, std::int64_t nowS);
    Result<void> onFullBook(const Registry& registry, const trading::crypto_model::BookMessage& message,
                            std::int64_t nowS, std::uint64_t nowMs);
    Result<void> onBbo(const Registry& registry, const trading::crypto_model::BookMessage& message,
                       std::int64_t nowS, std::uint64_t nowMs);
    Result<void> onFastBook(const Registry& registry, const trading::crypto_model::BookMessage& message,
                            std::int64_t nowS, std::uint64_t nowMs);
    // The security of an active book's coin, or none.
    std::optional<std::uint64_t> activeBook(const Registry& registry, std::string_view coin) const;
    Result<void> recordDepth(std::uint64_t security, const Book& snapshot, std::uint64_t receiptMs);

    Result<void> send(std::uint64_t id, const std::string& text);
    Result<void> subscribeCandle(const Registry& registry, const Wanted& pair, bool on);
    Result<void> subscribe(const Registry& registry, std::string_view type, std::uint64_t security, bool on);
    Result<void> subscribeBook(const Registry& registry, std::uint64_t security, bool on);
    Result<void> subscribeFast(const Registry& registry, std::uint64_t security, bool on);
    Result<void> syncCandles(const Registry& registry);
    Result<void> syncContexts(const Registry& registry);
    Result<void> syncFlows(const Registry& registry, std::int64_t nowS);
    Result<void> syncBooks(const Registry& registry);

    void closeFastWithBackoff(std::int64_t nowS);
    void dropFast();
    PublicBook* findBook(std::uint64_t security);
    FlowSlot* findFlow(std::uint64_t security);
    Metric* findMetric(std::uint64_t security);

    Transport transport_;
    Decoders decoders_;
    bool live_ = false;
    bool active_ = true;
    Lane main_;
    Lane fast_;

    std::vector<Wanted> wantedCandles_;
    std::vector<std::uint64_t> wantedContexts_;
    std::vector<std::uint64_t> wantedBooks_;
    std::vector<std::uint64_t> wantedFlows_;
    std::vector<Wanted> activeCandles_;
    std::vector<std::uint64_t> activeContexts_;
    std::vector<std::uint64_t> activeBooks_;
    std::vector<std::uint64_t> activeFlows_;
    std::vector<std::uint64_t> fastBooks_;

    std::vector<Metric> metrics_;
    std::vector<PublicBook> books_;
    std::vector<FlowSlot> flows_;
    // The serial of the newest Flow: one made in the place of another is never taken for it.
    std::uint64_t flowSerial_ = 0;
    std::vector<PublicQuote> quotes_;
    // Position + 1 of each security's quote in quotes_, 0 for none: a packet quoting hundreds of
    // contracts finds each one directly.
    std::vector<std::uint32_t> quoteSlots_;
    std::vector<Candle> candles_;
    bool changed_ = false;
    std::uint64_t quoteCount_ = 0;
};

} // namespace market::public_stream
