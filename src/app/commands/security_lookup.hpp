// The application's share of the security registry: writing the registry file when it changed,
// and keeping one runtime slot for every registered security.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_model/market.hpp"

#include <span>

namespace app {
struct App;
}

namespace app::security_lookup {

// Writes registry.json when the registry's text differs from the one last written; a registry
// without an open data directory is not written.
base::Result<void> saveSecurities(App& app);

// Grows the security slots to one per registered security.
base::Result<void> ensureSlots(App& app);

// Registers every active venue market whose name is no venue contract of the registry yet, as a
// crypto record named by the market in every text; then grows the slots and writes the registry.
base::Result<void> registerVenueMarkets(App& app, std::span<const trading::crypto_model::Market> markets);

} // namespace app::security_lookup
