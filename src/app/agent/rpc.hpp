// The agent interface: one JSON request line in, one minified JSON reply out. Success replies
// are {"ok":true,…the method's keys…}; failures are exactly {"ok":false,"error":<text>}.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::rpc {

inline constexpr std::size_t maxRequestBytes = 1'048'576;
// Returned when a reply cannot be built; it lives in read-only storage, not in the reply buffer.
inline constexpr std::string_view outOfMemoryReply = R"({"ok":false,"error":"OutOfMemory"})";

// The one reply alive at a time, and the flag that tells the rest of the core that an action
// comes from an agent.
struct Replies {
    std::string reply;
    bool hasReply = false;
    bool agentRequest = false;
};

// Builds a failure reply in the reply buffer and returns it, NUL-terminated.
const char* rpcError(Replies& replies, std::string_view errorText);
// Stores built JSON as the reply: the previous reply is released first.
const char* storeReply(Replies& replies, std::string&& text);
// Empties the reply buffer; every reply builder does this before it writes.
void releaseReply(Replies& replies);

// Runs one parsed request: reads "method" and answers its reply, or the method's error.
base::Result<const char*> rpcDispatch(App& app, const json::Value& request);

// The whole of one request: size cap, parse, dispatch, and a failed method's name in the status
// notice with a redraw. Never null; valid until the next call.
const char* handleRequest(App& app, std::string_view request);

} // namespace app::rpc
