// The agent's read of the congressional disclosures: the pane as the user sees it (view, filter,
// profile, visible rows, alerts, scroll figures), the ingest's progress, the refresh schedule and
// one page of trades read from the store.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

namespace app {
struct App;
}

namespace app::congress_rpc {

// "pane_id", "offset" (0 to 10,000,000) and "limit" (1 to 200), all optional.
// `CongressNotVisible`, `CongressUnavailable`, `InvalidPagination`, the store's errors.
base::Result<const char*> rpcCongress(App& app, const json::Value& arguments);

} // namespace app::congress_rpc
