// Readers the live-data methods share.
#pragma once

#include "base/result.hpp"
#include "market/orderflow.hpp"
#include "workspace/pane.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <string_view>

namespace app {
struct App;
}

namespace app::rpc::live {

// The workspace pane named by "pane_id" (a whole number 1 to 130000, else `InvalidPaneId`;
// `UnknownPane` when there is none), or the focused pane (`NoFocusedPane`). `WorkspaceUnavailable`
// before a workspace is loaded. Neither focus nor binding changes.
base::Result<const workspace::Pane*> rpcExistingPane(App& app, const json::Value& arguments);

// The security's recorded flow as of `nowMs`, else an empty view of `contract` on the market-data
// network; `WrongPublicMarketScope` when what is recorded is of another contract or network.
base::Result<market::orderflow::FlowView> flowView(const App& app, std::uint64_t security,
                                                   std::string_view contract, std::uint64_t nowMs);

// The market-data network as agents read it.
constexpr std::string_view networkName(bool live) { return live ? "live" : "testnet"; }

} // namespace app::rpc::live
