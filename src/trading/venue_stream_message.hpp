// What one message of the venue stream says, read without the trading controller: the Hyperliquid
// channel and its data, the Derive subscription reply, login reply or notification, and the trade
// and order rows inside them. Each reading is a small struct of its own kind; the stream handler
// decides what they change.
#pragma once

#include "trading/crypto_model/market.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace trading::venue_stream_message {

inline constexpr std::string_view tickerPrefix = "ticker_slim.";
inline constexpr std::string_view tickerSuffix = ".100";
inline constexpr std::string_view bookPrefix = "orderbook.";

// Derive JSON-RPC ids of the stream's own requests.
namespace request_id {
inline constexpr std::uint64_t book = 1, tickerSubscribe = 12, tickerUnsubscribe = 13, login = 90,
                               privateChannels = 91;
}

// One execution of a market, as the venue's trade channel reported it.
struct Trade {
    double price = 0;
    double size = 0;
    // Venue milliseconds.
    std::uint64_t time = 0;
    // The taker bought (venue side "B").
    bool buy = false;
};

// An order event: the order object, its status text and its venue time in milliseconds.
struct OrderEvent {
    const json::Value& order;
    std::string_view status;
    std::uint64_t time = 0;
};

// ---- Hyperliquid channels ---------------------------------------------------------------------
// Every member that is absent or of another type reads as null, an empty text or no list.

struct Book {
    std::string_view coin;
    const json::Value& data;
};
struct BestBidOffer {
    std::string_view coin;
    const json::Value& data;
};
// Rows for `trade`.
struct Trades {
    const json::Array* rows = nullptr;
};
// One candle object or a list of them.
struct Candles {
    const json::Value& data;
};
struct AssetContext {
    std::string_view coin;
    const json::Value& context;
};
struct AccountMode {
    std::string_view user;
    // Absent, unreadable or zero while the venue has not yet sent the user's state.
    std::optional<std::uint64_t> server_time;
    const json::Value& abstraction;
};
struct SpotState {
    std::string_view user;
    const json::Value& state;
};
struct Clearinghouse {
    // The message data, which names the user and the dex.
    const json::Value& data;
    const json::Value& state;
    // The state carries its positions and its margin summary.
    bool complete = false;
};
struct OpenOrders {
    const json::Value& data;
    const json::Array* orders = nullptr;
};
// Rows for `orderUpdate`.
struct OrderUpdates {
    const json::Array* rows = nullptr;
};
struct UserFills {
    std::string_view user;
    const json::Array* fills = nullptr;
};
struct VenueError {
    std::string_view text;
};
// A channel the stream does not read.
struct OtherChannel {};

using Hyperliquid =
    std::variant<Book, BestBidOffer, Trades, Candles, AssetContext, AccountMode, SpotState, Clearinghouse,
                 OpenOrders, OrderUpdates, UserFills, VenueError, OtherChannel>;

// The message by its "channel", over its "data".
Hyperliquid hyperliquid(const json::Value& message);
// A trade row with a finite price and size; a time that is no integer reads as 0.
std::optional<Trade> trade(const json::Value& row);
// An "orderUpdates" row: its "order", "status" and "statusTimestamp".
OrderEvent orderUpdate(const json::Value& row);

// A Hyperliquid asset context into the market's figures; what it does not carry is left.
void updateContext(crypto_model::Market& market, const json::Value& context);

// ---- Derive replies and notifications ---------------------------------------------------------

// What the stream has done that decides how a message is read.
struct DeriveStream {
    // A login went out on this stream and has had no refusal.
    bool login_sent = false;
    // The scope's subaccount, when it has a valid one.
    std::optional<std::uint64_t> subaccount;
};

// A reply to one of the stream's subscriptions that refuses a channel, or an error reply.
struct Rejected {};
struct LoginReply {
    bool refused = false;
};
enum class PrivateKind : std::uint8_t { orders, trades, balances };
// A notification of "<subaccount>.orders", ".trades" or ".balances"; no rows when the data is no
// list.
struct PrivateRows {
    PrivateKind kind = PrivateKind::orders;
    const json::Array* rows = nullptr;
};
// Any other notification, of a book or a ticker channel or of none.
struct PublicChannel {
    std::string_view channel;
    const json::Value& data;
    // The instrument of an "orderbook." channel's data.
    std::optional<std::string_view> book_instrument;
};

using Derive = std::variant<Rejected, LoginReply, PrivateRows, PublicChannel>;

Derive derive(const json::Value& message, const DeriveStream& stream);
// A ".orders" row: the row itself, its "order_status" and "last_update_timestamp".
OrderEvent deriveOrderUpdate(const json::Value& row);
// The instrument of a ticker channel ("ticker_slim.<name>.100"); none for any other channel.
std::optional<std::string_view> tickerInstrument(std::string_view channel);

} // namespace trading::venue_stream_message
