// Keeps what the transports hand to the core; see transport_core.hpp.
#include "transport_core.hpp"

#include "platform/qiv.h"

namespace transport_test {

std::vector<Received>& received() {
    static std::vector<Received> answers;
    return answers;
}

std::vector<StreamEvent>& streamEvents() {
    static std::vector<StreamEvent> events;
    return events;
}

} // namespace transport_test

extern "C" {
void qiv_received(uint64_t token, int32_t status, const char* body, uint64_t length) {
    transport_test::received().push_back({token, status, std::string(body, length)});
}
void qiv_stream_received(uint64_t token, int32_t event, const char* payload, uint64_t length) {
    transport_test::streamEvents().push_back({token, event, std::string(payload, length)});
}
}
