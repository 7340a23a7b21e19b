// The core's disclosure entry point for the native layer's tests: every answer of the fetcher is
// kept, in order, for the test to read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace congress_test {

struct Answer {
    std::uint64_t token = 0;
    std::int32_t status = 0;
    std::int32_t kind = 0;
    std::string bytes;
};

std::vector<Answer>& answers();
// Runs inside qiv_congress_received after the answer is kept, as the core would: it may call
// back into the fetcher.
std::function<void(const Answer&)>& onAnswer();

} // namespace congress_test
