// The agent's `data` method: public market data of the perpetual venue fetched on demand into a
// store of eight retained responses, described by a catalogue and read back page by page.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

namespace app {
struct App;
}

namespace app::rpc::research {

// A request id stays pending at most this long, ms; then it fails and its slot may be taken.
inline constexpr std::uint64_t requestTimeoutMs = 21000;
inline constexpr std::uint64_t maxPageSize = 500;
inline constexpr std::uint64_t defaultPageSize = 200;
inline constexpr std::uint64_t maxPageOffset = 100000;

// "catalog", "fetch" or "result"; the reply text or an ErrorName.
base::Result<const char*> rpcData(App& app, const json::Value& request);

} // namespace app::rpc::research
