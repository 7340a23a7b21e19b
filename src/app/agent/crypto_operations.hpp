// The agent's crypto operations and its view of the controller. An operation proves the agent
// still looks at the user's venue and network, then calls the same controller operations the
// crypto pane uses; nothing is signed here, and an agent's submission is an automated one.
#pragma once

#include "app/crypto/crypto.hpp"

#include <cstdint>
#include <string_view>

namespace app {
struct App;
}

namespace app::crypto::crypto_rpc {

inline constexpr std::uint64_t defaultMarketLimit = 100;
inline constexpr std::uint64_t maxMarketLimit = 500;

// One operation of the agent method `crypto`: `UnknownCryptoOperation`,
// `ExpectedVenueRequiredOrChanged`, `ExpectedNetworkRequiredOrChanged`, `UnexpectedCryptoArgument`,
// `InvalidBoolean`, `InvalidInteger`, the argument conversions' errors and the operation's own.
base::Result<void> rpc(App& app, const json::Value& request);

// Steps of the agent's `prepare_trade` that read the request and build the unsigned plan for the
// selected Hyperliquid perpetual; nothing changes. The request's own errors (`WrongProposalScope`,
// `InvalidPriceArguments`, `MarketEntryRequiresIoc`, `ExitSlippageRequiredOnlyWithExits`, …) and
// those of building the plan.
base::Result<trading::trade_proposal::Plan> preparePlan(const crypto::Controller& c,
                                                        const json::Value& request);

// The request's market page: `offset` (default 0) and `limit` (default 100, at most 500).
struct MarketPage {
    std::uint64_t offset = 0;
    std::uint64_t limit = defaultMarketLimit;
};
base::Result<MarketPage> marketPage(const json::Value& request);

// The agent's view of the controller with one page of the market list. `marketDataNetwork` is
// the network of the public market data ("testnet" or "live"). The journal's action must read
// as JSON, else the reader's error.
base::Result<json::Value> snapshot(const App& app, const crypto::Controller& c, std::uint64_t offset,
                                   std::uint64_t limit, std::string_view marketDataNetwork);

} // namespace app::crypto::crypto_rpc
