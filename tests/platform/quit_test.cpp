// Quitting with requests still open and one that timed out, in a program of its own: the
// application ends for good.
#include "boundary/kesto.h"
#include "platform/congress_core.hpp"
#include "platform/kesto/application.hpp"
#include "platform/kesto/crypto_transport/venue_transport.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/rpc.hpp"
#include "platform/kesto/wallet_bridge.hpp"
#include "platform/standin.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using transport_test::WaitFor;
using namespace std::chrono_literals;

constexpr std::int32_t hyperliquid = 0, live = 1;
constexpr std::uint64_t pdfToken = 1, silentToken = 2;

// A thread's name as the kernel keeps it (15 characters at most), and how long it may stay once
// the application has ended. Qt detaches its threads: the application has waited for each to
// finish, and the kernel lets it go a moment later. The program's own threads are joined.
struct QuitThread {
    std::string_view name;
    std::chrono::milliseconds limit;
};
constexpr auto detachedExitLimit = 5s;
constexpr auto joinedExitLimit = 1s;
// The joined ones come first, so that a detached one's wait never covers the time-out of a worker
// left behind.
constexpr QuitThread quitThreads[] = {
    {"agent listener", joinedExitLimit},
    {"agent request", joinedExitLimit},
    {"wallet bridge", joinedExitLimit},
    {"wallet request", joinedExitLimit},
    {"QNetworkAccessM", detachedExitLimit},
    {"Thread (pooled)", detachedExitLimit}, // the disclosure fetcher's PDF workers
};
constexpr auto threadExitPoll = 1ms;

int threadsNamed(std::string_view name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) ++count;
    }
    return count;
}

bool threadsGone(const QuitThread& thread) {
    const auto limit = std::chrono::steady_clock::now() + thread.limit;
    while (threadsNamed(thread.name) > 0) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(threadExitPoll);
    }
    return true;
}

// A client that sent part of a request and then nothing: its worker waits on the read.
int stuckAgent(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, "{", 1, MSG_NOSIGNAL) != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int stuckWalletPage(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, "GET", 3, MSG_NOSIGNAL) != 3) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A thread left running past the application goes on into the exit handlers: a network thread
// met the TLS library being torn down under it there.
TEST(Quitting, EndsEveryThreadBeforeTheApplicationEnds) {
    if (!transport_test::Standin::NodeInstalled())
        GTEST_SKIP() << "the stand-in needs Node.js, which is not installed";
    transport_test::Standin* standin = transport_test::Standin::Start({"transport", "congress"});
    ASSERT_NE(standin, nullptr) << "the stand-in did not start (run scripts/setup --e2e for its packages)";

    // A PDF read on a worker and answered; then a page fetch and a disclosure request that are
    // never answered, and a venue request whose deadline passes.
    kesto_congress_request("GET", "https://disclosures-clerk.house.gov/status/200", nullptr, nullptr, 1,
                           pdfToken);
    EXPECT_TRUE(WaitFor([] { return !congress_test::answers().empty(); }));
    kesto_request("https://transport.qiv.test/stall", 1);
    kesto_congress_request("GET", "https://disclosures-clerk.house.gov/silent", nullptr, nullptr, 1,
                           silentToken);
    const kesto::network::Limits quick{.idle = 300ms, .total = 1s, .maxBody = kesto::network::mebibyte};
    const auto venue = kesto::crypto_transport::CheckRequest(hyperliquid, live, "/info",
                                                             R"({"standin":{"do":"silent"}})", nullptr);
    ASSERT_TRUE(venue);
    std::optional<kesto::network::Answer> timedOut;
    kesto::crypto_transport::Send(*venue, quick, [&](kesto::network::Answer answer) { timedOut = answer; });
    const auto asked = [&](std::string_view host) { return !standin->recordsOf("requests", host).empty(); };

    // An agent and a wallet page that each sent part of a request and went quiet.
    std::string folder = ::testing::TempDir() + "quit_XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string socketPath = folder + "/rpc.sock";
    ASSERT_TRUE(kesto::StartRPCAt(socketPath));
    const int agent = stuckAgent(socketPath);
    ::setenv("QIV_REOWN_PROJECT_ID", "", 1);
    ASSERT_TRUE(kesto::wallet::Connect(R"({"venue":"Hyperliquid","network":"testnet"})", "<p>page</p>", "", 1,
                                       kesto::wallet::Window::none));
    const int page = stuckWalletPage(*kesto::wallet::CurrentPort());
    EXPECT_GE(agent, 0);
    EXPECT_GE(page, 0);

    // Checked without returning early: the application must end whatever these find.
    EXPECT_TRUE(WaitFor([&] {
        return timedOut && asked("transport.qiv.test") && asked("disclosures-clerk.house.gov") &&
               threadsNamed("agent request") > 0 && threadsNamed("wallet request") > 0;
    }));
    for (const QuitThread& thread : quitThreads) EXPECT_GT(threadsNamed(thread.name), 0) << thread.name;

    kesto::Quit();
    kesto::EndApplication();
    for (const QuitThread& thread : quitThreads) EXPECT_TRUE(threadsGone(thread)) << thread.name;
    ::close(agent);
    ::close(page);
    std::filesystem::remove_all(folder);
}

} // namespace
