#include "platform/kesto/warm_up.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto slowWork = std::chrono::milliseconds{20};

TEST(WarmUp, RunsItsWorkOnAThreadOfItsOwnAndIsWaitedForOnce) {
    std::thread::id ranOn;
    kesto::WarmUp warmUp{[&ranOn] {
        std::this_thread::sleep_for(slowWork);
        ranOn = std::this_thread::get_id();
    }};
    warmUp.wait();
    EXPECT_NE(ranOn, std::thread::id{});
    EXPECT_NE(ranOn, std::this_thread::get_id());
    warmUp.wait();
}

TEST(WarmUp, ThatNobodyWaitedForEndsItsWorkBeforeItGoes) {
    bool done = false;
    {
        const kesto::WarmUp warmUp{[&done] {
            std::this_thread::sleep_for(slowWork);
            done = true;
        }};
    }
    EXPECT_TRUE(done);
}

} // namespace
