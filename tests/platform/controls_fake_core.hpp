// A recording stand-in for the core's entry points (qiv.h), for the tests of native controls,
// inputs and the agent socket: frames run the declarations a test sets per surface, and every
// call that reports input is kept as one line of text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fake {

struct Core {
    // What qiv_draw of each surface declares.
    std::map<std::int32_t, std::function<void()>> frames;
    std::map<std::int32_t, int> drawn;
    // "qiv_action 12", "qiv_pointer 3 6 10 20 0 0", "qiv_input 5 text", ... in call order.
    std::vector<std::string> calls;
    // Surfaces reported by qiv_popout_focused.
    std::vector<std::int32_t> focused;
    std::uint64_t generation = 1;
    // The reply of qiv_rpc for a request; the default is {"ok":true}.
    std::function<const char*(std::string_view)> rpc;
    std::thread::id rpcThread;
    int rpcCalls = 0;
    // Run inside qiv_input, after the call was recorded.
    std::function<void(std::int32_t)> onInput;
};

Core& core();
void ResetCore();
// The recorded calls whose line starts with `prefix`.
std::vector<std::string> CallsStartingWith(std::string_view prefix);

} // namespace fake
