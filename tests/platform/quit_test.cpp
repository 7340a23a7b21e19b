// Quitting with requests still open and one that timed out, in a program of its own: the
// application ends for good.
#include "boundary/kesto.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/crypto_transport/venue_transport.hpp"
#include "platform/kesto/native.hpp"
#include "platform/standin.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

using transport_test::WaitFor;
using namespace std::chrono_literals;

constexpr std::int32_t hyperliquid = 0, live = 1;
// How Qt names the thread of a network access, as the kernel keeps it (15 characters).
constexpr std::string_view networkThreadName = "QNetworkAccessM";
constexpr auto threadExitLimit = 5s;
constexpr auto threadExitPoll = 1ms;

// The threads of this process that carry a network access's connections.
int networkThreads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.starts_with(networkThreadName)) ++count;
    }
    return count;
}

// Whether every network thread has gone. Qt's threads are detached: the application has waited
// for each to finish, and the kernel lets it go a moment later.
bool networkThreadsGone() {
    const auto limit = std::chrono::steady_clock::now() + threadExitLimit;
    while (networkThreads() > 0) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(threadExitPoll);
    }
    return true;
}

// A network thread left running past the application goes on into the exit handlers, and there
// it met the TLS library being torn down under it.
TEST(Quitting, StopsEveryNetworkThreadBeforeTheApplicationEnds) {
    if (!transport_test::Standin::NodeInstalled())
        GTEST_SKIP() << "the stand-in needs Node.js, which is not installed";
    transport_test::Standin* standin = transport_test::Standin::Start({"transport", "congress"});
    ASSERT_NE(standin, nullptr) << "the stand-in did not start (run scripts/setup --e2e for its packages)";

    // A page fetch and a disclosure request that are never answered, and a venue request whose
    // deadline passes.
    kesto_request("https://transport.qiv.test/stall", 1);
    kesto_congress_request("GET", "https://disclosures-clerk.house.gov/silent", nullptr, nullptr, 1, 2);
    const kesto::network::Limits quick{.idle = 300ms, .total = 1s, .maxBody = kesto::network::mebibyte};
    const auto venue = kesto::crypto_transport::CheckRequest(hyperliquid, live, "/info",
                                                             R"({"standin":{"do":"silent"}})", nullptr);
    ASSERT_TRUE(venue);
    std::optional<kesto::network::Answer> timedOut;
    kesto::crypto_transport::Send(*venue, quick, [&](kesto::network::Answer answer) { timedOut = answer; });
    const auto asked = [&](std::string_view host) { return !standin->recordsOf("requests", host).empty(); };
    // Checked without returning early: the application must end whatever these find.
    EXPECT_TRUE(WaitFor(
        [&] { return timedOut && asked("transport.qiv.test") && asked("disclosures-clerk.house.gov"); }));
    EXPECT_GT(networkThreads(), 0);

    kesto::Quit();
    kesto::EndApplication();
    EXPECT_TRUE(networkThreadsGone());
}

} // namespace
