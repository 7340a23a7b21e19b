// The agent method flow_cursor: reads, pins or clears the recorded-flow cursor of a chart, book,
// tape or radar pane, and answers with the pane's inspection.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

namespace app {
struct App;
}

namespace app::rpc::live {

base::Result<const char*> rpcFlowCursor(App& app, const json::Value& request);

} // namespace app::rpc::live
