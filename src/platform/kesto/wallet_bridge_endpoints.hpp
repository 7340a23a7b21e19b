// The wallet-connection service's published origins: the relay and verify services that the page
// may reach, and the dashboard page its setup text links to.
#pragma once

#include <array>
#include <string_view>

namespace kesto::wallet {

inline constexpr std::array<std::string_view, 2> relayHosts{"relay.walletconnect.org",
                                                            "relay.walletconnect.com"};
inline constexpr std::array<std::string_view, 2> verifyHosts{"verify.walletconnect.org",
                                                             "verify.walletconnect.com"};
inline constexpr std::string_view dashboardPage = "https://dashboard.reown.com";

} // namespace kesto::wallet
