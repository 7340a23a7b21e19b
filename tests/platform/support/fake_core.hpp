// A recording stand-in for the core's entry points (qiv.h): each call is kept as one line of text,
// and the workspace generation and agent replies are set by the test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fake {

struct Core {
    // "qiv_action 12", "qiv_pointer 3 6 10 20 0 0", "qiv_input 5 text", ... in call order.
    std::vector<std::string> calls;
    std::uint64_t generation = 1;
    // The reply of qiv_rpc for a request; the default echoes {"ok":true}.
    std::function<const char*(std::string_view)> rpc;
    std::thread::id rpcThread;
    int rpcCalls = 0;
    // Run inside qiv_action and qiv_input, after the call was recorded.
    std::function<void(std::int32_t)> onAction;
    std::function<void(std::int32_t)> onInput;
};

Core& core();
void ResetCore();
// The recorded calls whose line starts with `prefix`.
std::vector<std::string> CallsStartingWith(std::string_view prefix);

} // namespace fake
