// Keeps what the transports hand to the core; see transport_core.hpp.
#include "transport_core.hpp"

#include "boundary/qiv.h"

namespace transport_test {

std::vector<Received>& received() {
    static std::vector<Received> answers;
    return answers;
}

std::vector<StreamEvent>& streamEvents() {
    static std::vector<StreamEvent> events;
    return events;
}

std::function<void(const StreamEvent&)>& onStreamEvent() {
    static std::function<void(const StreamEvent&)> hook;
    return hook;
}

void clear() {
    received().clear();
    streamEvents().clear();
    onStreamEvent() = nullptr;
}

} // namespace transport_test

extern "C" {
void qiv_received(uint64_t token, int32_t status, const char* body, uint64_t length) {
    transport_test::received().push_back({token, status, std::string(body, length)});
}
void qiv_stream_received(uint64_t token, int32_t event, const char* payload, uint64_t length) {
    const transport_test::StreamEvent kept{token, event, std::string(payload, length)};
    transport_test::streamEvents().push_back(kept);
    if (transport_test::onStreamEvent()) transport_test::onStreamEvent()(kept);
}
}
