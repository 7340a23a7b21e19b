// The agent methods on the crypto trading controller: `crypto` (one operation, answered with the
// controller's snapshot), `show_market` (a public evidence pane on a venue contract),
// `prepare_trade` (an unsigned plan staged for the user) and `execution_preview` (what the ticket
// would fill now).
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

namespace app {
struct App;
}

namespace app::rpc {

base::Result<const char*> rpcCrypto(App& app, const json::Value& arguments);
base::Result<const char*> rpcPrepareTrade(App& app, const json::Value& arguments);
// Opens or focuses a chart, book, tape or funding pane on a venue contract.
base::Result<const char*> rpcShowMarket(App& app, const json::Value& arguments);
base::Result<const char*> rpcExecutionPreview(App& app, const json::Value& arguments);

} // namespace app::rpc
