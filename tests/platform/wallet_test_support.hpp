// What the wallet tests share: a raw HTTP client for the loopback server (it can send what no
// browser would), the wallet reply callback's record, and waiting while the main loop runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wallet_test {

using namespace std::chrono_literals;

struct Result {
    std::uint64_t generation = 0;
    std::string json;
};
// Every result the wallet reply callback received, in order; kesto_crypto_init is called with it
// by Install().
std::vector<Result>& results();
void Install();

// Sends the bytes to 127.0.0.1:port and reads until the server closes; empty when it closed
// without a reply.
std::string Exchange(int port, std::string_view bytes);

// Runs the main loop until the condition holds or the limit passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s);

// Runs the main loop until every task posted to it before this call has run: the later event
// after which a delivery that was coming has come.
bool RunPostedTasks();

// The status code of a reply, 0 for none.
int StatusOf(std::string_view reply);
// The body after the head.
std::string BodyOf(std::string_view reply);

} // namespace wallet_test
