// The venues' published REST bases, by venue and network. A request URL is the base followed by
// one of the venue's allowed paths.
#pragma once

#include <array>
#include <string_view>

namespace kesto::crypto_transport {

enum class Venue : int { hyperliquid = 0, derive = 1 };
enum class Network : int { testnet = 0, live = 1 };

inline constexpr std::size_t venueCount = 2;
inline constexpr std::size_t networkCount = 2;

// [venue][network]
inline constexpr std::array<std::array<std::string_view, networkCount>, venueCount> restBases{{
    {"https://api.hyperliquid-testnet.xyz", "https://api.hyperliquid.xyz"},
    {"https://testnet.api.derive.xyz/v3", "https://api.derive.xyz/v3"},
}};

constexpr std::string_view RestBase(Venue venue, Network network) {
    return restBases[static_cast<std::size_t>(venue)][static_cast<std::size_t>(network)];
}

} // namespace kesto::crypto_transport
