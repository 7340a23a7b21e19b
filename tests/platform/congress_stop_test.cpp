// Stopping the disclosure fetcher, in a program of its own: the stop lasts for the process.
#include "boundary/kesto.h"
#include "platform/congress_core.hpp"
#include "platform/standin.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using transport_test::Flag;
using transport_test::WaitFor;

const std::string silent = "https://disclosures-clerk.house.gov/silent";

TEST(CongressFetcherStop, AbandonsTheRequestInFlightAndAnswersNothingAfter) {
    if (!transport_test::Standin::NodeInstalled())
        GTEST_SKIP() << "the stand-in needs Node.js, which is not installed";
    transport_test::Standin* standin = transport_test::Standin::Start({"congress"});
    ASSERT_NE(standin, nullptr) << "the stand-in did not start (run scripts/setup --e2e for its packages)";

    kesto_congress_request("GET", silent.c_str(), nullptr, nullptr, 1, 1);
    ASSERT_TRUE(WaitFor([&] { return standin->recordsOf("requests").size() == 1; }));
    kesto_congress_stop();
    EXPECT_TRUE(WaitFor([&] { return Flag(standin->recordsOf("requests").at(0), "cut"); }));

    // Neither a valid request nor an invalid one is answered, and nothing more is sent.
    kesto_congress_request("GET", silent.c_str(), nullptr, nullptr, 0, 2);
    kesto_congress_request("GET", "http://example.com/", nullptr, nullptr, 1, 3);
    kesto_congress_cancel();
    EXPECT_TRUE(congress_test::answers().empty());
    EXPECT_EQ(standin->recordsOf("requests").size(), 1u);
}

} // namespace
