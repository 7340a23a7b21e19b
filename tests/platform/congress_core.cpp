// Keeps what the disclosure fetcher hands to the core; see congress_core.hpp.
#include "congress_core.hpp"

#include "boundary/qiv.h"

namespace congress_test {

std::vector<Answer>& answers() {
    static std::vector<Answer> kept;
    return kept;
}

std::function<void(const Answer&)>& onAnswer() {
    static std::function<void(const Answer&)> hook;
    return hook;
}

} // namespace congress_test

extern "C" void qiv_congress_received(uint64_t token, int32_t status, int32_t kind, const char* bytes,
                                      uint64_t length) {
    // The fetcher promises a pointer even for no bytes.
    const congress_test::Answer kept{token, status, kind,
                                     bytes == nullptr ? "<null>" : std::string(bytes, length)};
    congress_test::answers().push_back(kept);
    if (congress_test::onAnswer()) congress_test::onAnswer()(kept);
}
