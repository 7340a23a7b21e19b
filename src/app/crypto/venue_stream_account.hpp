// The owner's account activity on the venue stream: order and fill events merged one row at a time
// into the open-order and fill rows, the tests that tie an event or a snapshot to the current
// account and contract, and the Hyperliquid account mode.
#pragma once

#include "app/crypto/crypto.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace app::crypto::venue_stream {

// The positions of the controller's event counters.
namespace counter {
inline constexpr std::size_t account = 0, orders = 1, fills = 2, spot = 3;
}

inline constexpr std::size_t maxStreamFills = 256;
inline constexpr std::size_t maxEventName = 95;
inline constexpr std::size_t maxEventStatus = 63;

enum class Rows : std::uint8_t { openOrders, fills };

// Whether an event changed the rows; events that do not belong here are simply not applied.
enum class Applied : std::uint8_t { no, yes };

// An order event: the order object, its status text and its venue time in milliseconds.
// `ExplicitSubaccountRequired`, `OutOfMemory`, `InvalidText`.
base::Result<Applied> receiveOrderEvent(crypto::Controller& c, const json::Value& order,
                                        std::string_view status, std::uint64_t time);
// A fill event. `ExplicitSubaccountRequired`, `NoSpaceLeft`, `InvalidText`.
base::Result<Applied> receiveFillEvent(crypto::Controller& c, const json::Value& fill);

// The row's identity for a key: a string as it is, a non-negative integer in decimal, else empty.
std::string rowId(const json::Value& row, std::string_view key);
// The same row: equal non-empty identities; Hyperliquid fills ("tid") also need equal times and coins.
bool sameRow(const json::Value& a, const json::Value& b, std::string_view key);
// Replaces, inserts or (with `remove`) drops one row; the fill rows are then ordered and trimmed.
base::Result<void> mergeRow(crypto::Controller& c, Rows rows, const json::Value& row, std::string_view key,
                            bool remove);
// Newest first, then by name and identity; duplicates dropped; at most 256 kept.
void newestFills(const crypto::Controller& c, json::Array& fills);

// The message data is of the owner and of the selected market's perp dex.
bool userDex(const crypto::Controller& c, const json::Value& data);
// A streamed account state is not older than the stored one nor over a second ahead of the clock.
bool accountClockCurrent(const crypto::Controller& c, const json::Value& state);
// Null is the default mode; otherwise one of the five names exactly. `InvalidAccountMode`.
base::Result<std::uint8_t> parseAccountMode(const json::Value& value);
// The name of a mode parseAccountMode returned.
std::string_view accountModeName(std::uint8_t mode);
// The spot balance object that backs a unified or portfolio-margin Hyperliquid account: the one
// element of the spot "balances" whose "token" is the collateral token, with finite "total" and
// "hold" and a non-empty "coin". Null on Derive, while the mode, the token or the spot balances are
// unknown, and when no element or more than one carries the token.
const json::Value* collateralBalance(const crypto::Controller& c);

// Two addresses equal with ASCII letters compared without case.
bool sameAddress(std::string_view a, std::string_view b);

} // namespace app::crypto::venue_stream
