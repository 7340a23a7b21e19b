#include "base/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using base::Error;
using base::Result;

Result<int> half(int value) {
    if (value % 2 != 0) return base::fail(Error::InvalidInput);
    return value / 2;
}

Result<int> quarter(int value) {
    const int once = TRY(half(value));
    return TRY(half(once));
}

Result<void> check(bool ok) {
    if (!ok) return base::fail(Error::NotFound);
    return {};
}

Result<std::unique_ptr<std::string>> make() { return std::make_unique<std::string>("moved"); }

Result<std::string> useMoveOnly() {
    std::unique_ptr<std::string> owned = TRY(make());
    TRY(check(true));
    return *owned;
}

TEST(Result, TryPropagatesTheFirstError) {
    EXPECT_EQ(quarter(12), 3);
    EXPECT_EQ(quarter(6).error(), Error::InvalidInput);
    EXPECT_EQ(quarter(7).error(), Error::InvalidInput);
    EXPECT_EQ(useMoveOnly(), "moved");
}

TEST(Result, ErrorNamesRoundTrip) {
    EXPECT_EQ(base::errorName(Error::NestingTooDeep), "NestingTooDeep");
    EXPECT_EQ(base::errorName(Error::none), "");
    EXPECT_EQ(base::errorFromName("NestingTooDeep"), Error::NestingTooDeep);
    EXPECT_EQ(base::errorFromName("NoSuchError"), std::nullopt);
    for (auto e = std::uint16_t{1}; base::errorName(static_cast<Error>(e)) != ""; ++e)
        EXPECT_EQ(base::errorFromName(base::errorName(static_cast<Error>(e))), static_cast<Error>(e));
}

} // namespace
