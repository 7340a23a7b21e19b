// The `ui` agent method over the native layer's automation.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include <string_view>

namespace app {
struct App;
}

namespace app::rpc {

// Checks the operation and its arguments, hands it to the native layer and answers its verdict
// with the native UI state after it. The native layer's 1 and 0 flags reach the agent as true
// and false; a refusal (a stale revision among them) is the reply {"ok":false,"error":…} and
// leaves the status notice as it was.
base::Result<const char*> rpcUI(App& app, const json::Value& arguments);
// The 20 operations that need the revision the agent last read.
bool rpcUIConsumes(std::string_view operation);
// At most 4096 bytes of UTF-8 without control characters, U+2028 or U+2029.
bool validUIText(std::string_view text);

} // namespace app::rpc
