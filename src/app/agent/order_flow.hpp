// The agent method order_flow: what the public stream recorded for the security of a chart, book
// or tape pane, its executions newest first and paged under a revision, with coverage, gaps,
// totals, market context, book pressure and book timing.
#pragma once

#include "base/result.hpp"
#include "market/orderflow.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <string_view>

namespace app {
struct App;
}

namespace app::rpc {

base::Result<const char*> rpcOrderFlow(App& app, const json::Value& request);

// Wyhash of the network name, the contract, then each execution's id and time (8 bytes little
// endian each), oldest first.
std::uint64_t orderFlowRevision(bool live, std::string_view contract,
                                const market::orderflow::FlowView& view);

} // namespace app::rpc
