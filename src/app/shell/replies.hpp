// Completions of the transports: every HTTPS GET and every candle reply of the venue arrives here
// and is routed by the tag in the top byte of its token.
#pragma once

#include <cstdint>
#include <string_view>

namespace app {
struct App;
}

namespace app::replies {

// A history reply body above this is refused.
inline constexpr std::uint64_t maxHistoryReplyBytes = std::uint64_t{8} * 1024 * 1024;
// A history reply holds at most this many candles.
inline constexpr std::size_t maxReplyCandles = 5001;
inline constexpr std::uint64_t monitorTokenTag = 0x31;
inline constexpr std::uint32_t otherReplyRedrawMilliseconds = 16;

// The top byte of a RequestToken.
constexpr std::uint64_t tagOf(std::uint64_t token) { return token >> 56; }

// Routes one completion; nothing reaches the core once shutdown has begun. `status` is the HTTP
// status, 0 when the transfer failed or was refused.
void received(App& app, std::uint64_t token, std::int32_t status, std::string_view body);

// A candle-history reply: merged into its series when its token is still current.
void historyReply(App& app, std::uint64_t token, std::int32_t status, std::string_view body);

} // namespace app::replies
