// Matchers for Result values, EXPECT_THAT(begin(9), FailsWith(Error::InvalidHandle)), and bar comparison.
#pragma once

#include "base/result.hpp"
#include "market/market_types.hpp"

#include <gmock/gmock.h>

#include <algorithm>

#include <span>
#include <string>

namespace history::testing {

// Bars have no equality of their own: field by field, in order.
inline bool sameBars(std::span<const market::market_types::Bar> a,
                     std::span<const market::market_types::Bar> b) {
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
        return x.time == y.time && x.open == y.open && x.high == y.high && x.low == y.low &&
               x.close == y.close && x.volume == y.volume;
    });
}

MATCHER_P(FailsWith, error, "fails with " + std::string{base::errorName(error)}) {
    if (arg) {
        *result_listener << "succeeded";
        return false;
    }
    *result_listener << "failed with " << base::errorName(arg.error());
    return arg.error() == error;
}

} // namespace history::testing
