// Reading what the crypto venue sends for bars: one candle object of a snapshot reply or of the
// candle stream, the venue's bar buckets, and the compressed asset-context packets of the stream.
#pragma once

#include "base/result.hpp"
#include "market/market_types.hpp"
#include "json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace history::venue_data {

using base::Error;
using base::Result;
using market::market_types::Bar;
using market::market_types::Timeframe;

inline constexpr std::size_t maxContextPacketBytes = std::size_t{1024} * 1024;
inline constexpr std::size_t maxContextJsonBytes = std::size_t{2} * 1024 * 1024;
// The last millisecond of 9999-12-31 UTC.
inline constexpr std::uint64_t maxVenueMilliseconds = 253402300799000;

// The venue's interval text: "1m", "5m", "15m", "30m", "1h", "4h", "1d", "1w", "1M".
std::string_view intervalText(Timeframe timeframe);

// One candle object {"s", "i", "t", "o", "h", "l", "c", "v"}; numbers may come as strings. The coin
// and interval must match exactly (`WrongCandleContract`); the bar must be valid, priced above 0
// and open on its bucket (`InvalidCandle`).
Result<Bar> parseCandle(const json::Value& candle, std::string_view coin, Timeframe timeframe);

// The multiple of the timeframe's length at or below the time (floor division). Weeks and months
// are plain multiples of 604800 and 2592000 seconds from the epoch, as the venue counts them.
std::int64_t bucket(Timeframe timeframe, std::int64_t unixSeconds);

// Base64 (standard alphabet, padded) of raw DEFLATE holding one JSON object.
// Errors: `ContextPacketTooLarge`, `InvalidPadding`, `InvalidCharacter`, `ReadFailed`,
// `StreamTooLong`, `OutOfMemory`, the JSON parser's errors, `InvalidContexts`.
Result<json::Value> decodeContexts(std::string_view packet);

// Standard Base64 with padding. Errors: `InvalidPadding`, `InvalidCharacter`.
Result<std::string> decodeBase64(std::string_view text);

} // namespace history::venue_data
