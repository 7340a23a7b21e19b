// Matchers for Result values: EXPECT_THAT(add(symbol), FailsWith(Error::InvalidSymbol)).
#pragma once

#include "base/result.hpp"

#include <gmock/gmock.h>

#include <string>

namespace market::testing {

MATCHER_P(FailsWith, error, "fails with " + std::string{base::errorName(error)}) {
    if (arg) {
        *result_listener << "succeeded";
        return false;
    }
    *result_listener << "failed with " << base::errorName(arg.error());
    return arg.error() == error;
}

MATCHER_P(HoldsValue, value, "holds " + ::testing::PrintToString(value)) {
    if (!arg) {
        *result_listener << "failed with " << base::errorName(arg.error());
        return false;
    }
    *result_listener << "holds " << ::testing::PrintToString(*arg);
    return *arg == value;
}

} // namespace market::testing
