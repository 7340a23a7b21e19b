// The outside services the market data reads: the venue's public WebSocket streams and the hosts
// of the news and yield-curve monitors. Always https or wss.
#pragma once

#include <string_view>

namespace market::endpoints {

inline constexpr std::string_view liveStream = "wss://api.hyperliquid.xyz/ws";
inline constexpr std::string_view testnetStream = "wss://api.hyperliquid-testnet.xyz/ws";

inline constexpr std::string_view newsSearch = "https://query2.finance.yahoo.com";
inline constexpr std::string_view cryptoNews = "https://www.coindesk.com";
inline constexpr std::string_view treasury = "https://home.treasury.gov";
inline constexpr std::string_view economicData = "https://fred.stlouisfed.org";

inline constexpr std::string_view stream(bool live) { return live ? liveStream : testnetStream; }

} // namespace market::endpoints
