// The core's transport entry points for the native layer's tests: every answer of kesto_request
// and every stream event is kept, in order, for the test to read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace transport_test {

struct Received {
    std::uint64_t token = 0;
    std::int32_t status = 0;
    std::string body;
};

struct StreamEvent {
    std::uint64_t token = 0;
    std::int32_t event = 0;
    std::string payload;
};

std::vector<Received>& received();
std::vector<StreamEvent>& streamEvents();

// Runs inside qiv_stream_received after the event is kept, as the core would: it may call back
// into the transport.
std::function<void(const StreamEvent&)>& onStreamEvent();

// Forgets every answer and event, and the hook.
void clear();

} // namespace transport_test
