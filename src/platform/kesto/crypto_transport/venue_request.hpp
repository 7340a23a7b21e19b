// The checks of a venue request before anything is sent: the venue and network, the path against
// the venue's allow-list, the bounds of path and body, and the authentication headers.
#pragma once

#include "platform/kesto/crypto_transport/endpoints.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesto::crypto_transport {

inline constexpr std::size_t maxPathBytes = 256;
inline constexpr std::size_t maxBodyBytes = 65'536;
inline constexpr std::size_t maxHeadersBytes = 4096;

inline constexpr std::string_view hyperliquidPaths[] = {"/info", "/exchange"};
inline constexpr std::string_view derivePaths[] = {
    "/public/get_all_instruments",
    "/public/get_instrument",
    "/public/get_ticker",
    "/public/get_tickers",
    "/public/get_index_candles",
    "/private/login",
    "/private/get_subaccounts",
    "/private/get_subaccount",
    "/private/get_open_orders",
    "/private/get_trade_history",
    "/private/order",
    "/private/cancel",
    "/private/set_session_key",
    "/private/session_keys",
    "/private/get_order",
    "/private/get_order_history",
};
inline constexpr std::string_view authenticationHeaders[] = {"X-DeriveWallet", "X-DeriveTimestamp",
                                                             "X-DeriveSignature"};

// How a request goes out. Reads share kept-alive connections, on which Qt sends a request again
// when the connection drops before the answer. Whatever can move money or change the account
// (Hyperliquid's "/exchange", every private Derive call) goes on a connection of its own and is
// written at most once.
enum class Sending { shared, once };

struct VenueRequest {
    std::string url;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    Sending sending = Sending::shared;
};

enum class Refusal { invalidRequest, invalidAuthentication };

// The body of the answer to a refused request, as the core sees it.
constexpr std::string_view RefusalText(Refusal refusal) {
    return refusal == Refusal::invalidRequest ? "Invalid venue request" : "Invalid authentication";
}

// Checks the arguments of kesto_crypto_request. Headers are a JSON object of the three allowed
// names with single-line string values; null or an empty text adds none.
std::expected<VenueRequest, Refusal> CheckRequest(std::int32_t venue, std::int32_t network, const char* path,
                                                  const char* body, const char* headers);

} // namespace kesto::crypto_transport
