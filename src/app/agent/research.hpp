// The agent's `data` method: public venue data fetched on demand into eight retained slots, then
// read back page by page by request id. It never touches the wallet, the scopes or the stream.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include <cstdint>

namespace app {
struct App;
}

namespace app::rpc::research {

// A pending request older than this has timed out, and its slot may be taken again.
inline constexpr std::uint64_t requestTimeoutMs = 21000;
inline constexpr std::uint64_t defaultPageSize = 200;
inline constexpr std::uint64_t maxPageSize = 500;
inline constexpr std::uint64_t maxOffset = 100000;

// The "operation" of the request: "catalog", "fetch" or "result".
base::Result<const char*> rpcData(App& app, const json::Value& request);

} // namespace app::rpc::research
