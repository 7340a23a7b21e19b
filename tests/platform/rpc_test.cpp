// The agent socket listener with real clients on a socket in a fresh directory and a stand-in
// core: start-up checks, framing, limits, time-outs, peers and the main-thread hand-off.
#include "platform/kesto/rpc.hpp"

#include "platform/controls_fake_core.hpp"
#include "platform/controls_support.hpp"
#include "platform/kesto/application.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/rpc_exchange.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <linux/capability.h>
#include <optional>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;
using namespace std::chrono_literals;

constexpr std::string_view tooLarge = R"({"error":{"code":-32700,"message":"Request exceeds 1 MiB"}})"
                                      "\n";
constexpr std::string_view incomplete =
    R"({"error":{"code":-32700,"message":"Expected newline-terminated JSON within five seconds"}})"
    "\n";
constexpr std::string_view invalidResponse = R"({"error":{"code":-32700,"message":"Invalid RPC response"}})"
                                             "\n";
constexpr std::string_view okReply = "{\"ok\":true}\n";

int ConnectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What ReadToEnd appends when the connection is still open after its patience ran out, so that
// a listener that hangs never reads as one that closed without a reply.
constexpr std::string_view stillOpen = "<still open>";

// Everything the listener sends until it closes the connection.
std::string ReadToEnd(int fd) {
    const timeval patience{.tv_sec = 15, .tv_usec = 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string received;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            received.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) received += stillOpen;
            return received;
        }
    }
}

enum class Then { keepOpen, closeWriting };

// A client on its own thread: connects, writes the bytes, reads the answer to the end.
std::future<std::string> Ask(const std::string& path, std::string bytes, Then then = Then::keepOpen) {
    return std::async(std::launch::async, [path, bytes = std::move(bytes), then] {
        const int fd = ConnectTo(path);
        if (fd < 0) return std::string{"<no connection>"};
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break; // the listener may stop reading an oversized request early
            sent += static_cast<std::size_t>(n);
        }
        if (then == Then::closeWriting) ::shutdown(fd, SHUT_WR);
        std::string answer = ReadToEnd(fd);
        ::close(fd);
        return answer;
    });
}

// Runs the main thread's event loop until the client has its answer.
std::string Answer(std::future<std::string>& client) {
    const bool done = fake::WaitUntil([&] { return client.wait_for(0s) == std::future_status::ready; }, 20s);
    return done ? client.get() : std::string{"<no answer>"};
}

mode_t ModeOf(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

class RpcTest : public testing::Test {
protected:
    void SetUp() override {
        fake::ResetCore();
        kesto::EnsureApplication();
        char pattern[] = "/tmp/qiv-rpc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        path_ = root_ + "/run/rpc.sock";
    }
    void TearDown() override {
        kesto::StopRPC();
        std::filesystem::remove_all(root_);
    }

    // Starts the listener; what it printed.
    std::string start(const std::string& path) {
        testing::internal::CaptureStderr();
        started_ = kesto::StartRPCAt(path);
        return testing::internal::GetCapturedStderr();
    }

    std::string root_;
    std::string path_;
    bool started_ = false;
};

TEST(RpcSocketPath, FollowsTheEnvironment) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"/run/user/5/../5/./agent//q.sock", "/x", "/y", "/run/user/5/agent/q.sock"},
        {"/srv/q.sock/", nullptr, nullptr, "/srv/q.sock"},
        {"relative.sock", "/run/user/5", "/var/tmp", "/run/user/5/qiv-dral-kesto/rpc.sock"},
        {nullptr, "", "/var/tmp/", "/var/tmp/qiv-dral-kesto/rpc.sock"},
        {nullptr, "run", "tmp", "/tmp/qiv-dral-kesto/rpc.sock"},
        {nullptr, nullptr, nullptr, "/tmp/qiv-dral-kesto/rpc.sock"},
    };
    for (const auto& [socket, runtime, temporary, path] : cases) {
        EXPECT_EQ(kesto::RpcSocketPath(socket, runtime, temporary), path) << (socket ? socket : "-");
    }
}

TEST_F(RpcTest, ListensOwnerOnlyAndRemovesItsSocketOnStop) {
    EXPECT_EQ(start(path_), "qiv rpc-ready: " + path_ + "\n");
    ASSERT_TRUE(started_);
    EXPECT_EQ(ModeOf(root_ + "/run"), S_IFDIR | 0700);
    EXPECT_EQ(ModeOf(path_), S_IFSOCK | 0600);
    EXPECT_EQ(ModeOf(root_ + "/run/rpc.lock"), S_IFREG | 0600);
    kesto::StopRPC();
    EXPECT_EQ(ModeOf(path_), 0u);
    EXPECT_EQ(ModeOf(root_ + "/run/rpc.lock"), S_IFREG | 0600);
}

TEST_F(RpcTest, RefusesToStartWhereItMustNot) {
    struct Case {
        const char* why;
        std::function<std::string(const std::string& directory)> prepare; // the socket path to use
    };
    const Case cases[] = {
        {"refusing to replace foreign file",
         [](const std::string& directory) {
             std::ofstream(directory + "/rpc.sock") << "keep me";
             return directory + "/rpc.sock";
         }},
        {"runtime directory must be owned by this user with mode 0700",
         [](const std::string& directory) {
             ::chmod(directory.c_str(), 0750);
             return directory + "/rpc.sock";
         }},
        {"socket path too long",
         [](const std::string& directory) {
             return directory + "/" + std::string(103 - directory.size(), 's');
         }},
        {"another application instance owns the listener",
         [](const std::string& directory) {
             static int held = -1;
             held = ::open((directory + "/rpc.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             ::flock(held, LOCK_EX);
             return directory + "/rpc.sock";
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string directory = root_ + "/case" + std::to_string(n++);
        ::mkdir(directory.c_str(), 0700);
        const std::string path = c.prepare(directory);
        EXPECT_EQ(start(path), std::string{"qiv rpc unavailable: "} + c.why + "\n");
        EXPECT_FALSE(started_) << c.why;
    }
    std::ifstream kept(root_ + "/case0/rpc.sock");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

TEST_F(RpcTest, ReplacesAStaleSocketButNotALiveOne) {
    ::mkdir((root_ + "/run").c_str(), 0700);
    const int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.data(), path_.size());
    ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    EXPECT_EQ(start(path_), "qiv rpc unavailable: existing listener is active\n");
    EXPECT_EQ(ModeOf(path_) & S_IFMT, S_IFSOCK);

    ::close(other); // the file stays behind, as after a crash
    EXPECT_THAT(start(path_), HasSubstr("qiv rpc-ready"));
    auto client = Ask(path_, "{}\n");
    EXPECT_EQ(Answer(client), okReply);
}

TEST_F(RpcTest, AnswersTheFirstLineOnTheMainThreadAndCloses) {
    std::vector<std::string> requests;
    fake::core().rpc = [&](std::string_view request) {
        requests.emplace_back(request);
        return R"({"id":1,"result":"pong"})";
    };
    start(path_);
    auto client = Ask(path_, "{\"method\":\"ping\"}\n{\"method\":\"second\"}\n");
    EXPECT_EQ(Answer(client), "{\"id\":1,\"result\":\"pong\"}\n");
    EXPECT_THAT(requests, ElementsAre("{\"method\":\"ping\"}"));
    EXPECT_EQ(fake::core().rpcThread, std::this_thread::get_id());
}

TEST_F(RpcTest, BoundsRequestsAndReplies) {
    std::string reply;
    const char* nullReply = nullptr;
    bool answerNull = false;
    std::vector<std::size_t> lengths;
    fake::core().rpc = [&](std::string_view request) {
        lengths.push_back(request.size());
        return answerNull ? nullReply : reply.c_str();
    };
    start(path_);
    struct Case {
        std::string request;
        std::string reply;
        bool answerNull;
        std::string expected;
    };
    const std::string fourMiB(4'194'304, 'r');
    const Case cases[] = {
        {std::string(1'048'575, 'x') + "\n", "{}", false, "{}\n"},
        {std::string(1'048'576, 'x') + "\n", "{}", false, std::string{tooLarge}},
        {"\n", "{}", false, "{}\n"},
        {"{}\n", "", true, std::string{invalidResponse}},
        {"{}\n", fourMiB, false, fourMiB + "\n"},
        {"{}\n", fourMiB + "r", false, std::string{invalidResponse}},
    };
    for (const Case& c : cases) {
        reply = c.reply;
        answerNull = c.answerNull;
        auto client = Ask(path_, c.request);
        const std::string answer = Answer(client);
        EXPECT_EQ(answer.size(), c.expected.size()) << c.request.size();
        EXPECT_TRUE(answer == c.expected) << answer.substr(0, 80);
    }
    EXPECT_THAT(lengths, ElementsAre(1'048'575u, 0u, 2u, 2u, 2u));
}

TEST_F(RpcTest, ClientsThatNeverFinishALineGetATimeOutOrAnError) {
    start(path_);
    auto silent = Ask(path_, "");
    auto partial = Ask(path_, "{\"method\":");
    auto closing = Ask(path_, "{\"method\":", Then::closeWriting);
    EXPECT_EQ(Answer(closing), incomplete);
    EXPECT_EQ(Answer(silent), incomplete);
    EXPECT_EQ(Answer(partial), incomplete);
    EXPECT_EQ(fake::core().rpcCalls, 0);
}

TEST_F(RpcTest, QueuesRequestsWhileOneIsOnTheStackAndTurnsAwayAFifth) {
    int depth = 0;
    int deepest = 0;
    std::vector<std::string> order;
    std::vector<std::future<std::string>> waiting;
    std::string fifthAnswer = "<none>";
    fake::core().rpc = [&](std::string_view request) {
        ++depth;
        deepest = std::max(deepest, depth);
        order.emplace_back(request);
        if (request == "hold") {
            // A nested event loop, as a modal prompt runs one, while three more requests arrive
            // and wait, holding the other connection slots, and a fifth client comes.
            for (const char* line : {"b\n", "c\n", "d\n"}) waiting.push_back(Ask(path_, line));
            EXPECT_TRUE(fake::WaitUntil([] { return kesto::QueuedRpcRequests() == 3; }));
            auto fifth = Ask(path_, "fifth\n");
            fifthAnswer = Answer(fifth);
        }
        --depth;
        return R"({"ok":true})";
    };
    start(path_);
    auto held = Ask(path_, "hold\n");
    EXPECT_EQ(Answer(held), okReply);
    ASSERT_EQ(waiting.size(), 3u);
    for (auto& client : waiting) EXPECT_EQ(Answer(client), okReply);
    EXPECT_EQ(fifthAnswer, "") << "closed without a reply";
    EXPECT_EQ(deepest, 1);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front(), "hold");
    EXPECT_THAT(order, UnorderedElementsAre("hold", "b", "c", "d"));
}

TEST_F(RpcTest, DropsRequestsOnceShuttingDown) {
    start(path_);
    kesto::nativeShuttingDown = true;
    auto client = Ask(path_, "{}\n");
    const std::string answer = Answer(client);
    kesto::nativeShuttingDown = false;
    EXPECT_EQ(answer, "");
    EXPECT_EQ(fake::core().rpcCalls, 0);
}

// A quit from inside a request (a modal prompt's nested event loop, say) stops the listener while
// the core serves it: the request goes unanswered, and neither its worker nor that of a client
// that never sends a line holds the stop up.
TEST_F(RpcTest, StopsFromInsideARequestWithoutWaitingForAnyClient) {
    start(path_);
    const int silent = ConnectTo(path_);
    ASSERT_GE(silent, 0);
    std::optional<std::chrono::steady_clock::duration> stopping;
    fake::core().rpc = [&](std::string_view) {
        const auto began = std::chrono::steady_clock::now();
        kesto::StopRPC();
        stopping = std::chrono::steady_clock::now() - began;
        return okReply.data();
    };
    auto client = Ask(path_, "{}\n");
    EXPECT_EQ(Answer(client), "");
    ASSERT_TRUE(stopping);
    EXPECT_LT(*stopping, kesto::rpc::exchangeTimeout);
    EXPECT_EQ(ReadToEnd(silent), "");
    ::close(silent);
}

// Exit codes of the other-user client.
constexpr int refused = 0;
constexpr int answered = 1;
constexpr int cannotSwitchUser = 2;

// In a child process: becomes another user that may still open this user's files, connects and
// reports whether anything came back.
[[noreturn]] void ConnectAsAnotherUser(const std::string& path) {
    constexpr uid_t nobody = 65534;
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0) {
        ::_exit(cannotSwitchUser);
    }
    __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
    __user_cap_data_struct data[2]{};
    data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
    if (::syscall(SYS_capset, &header, data) != 0) ::_exit(cannotSwitchUser);
    const int fd = ConnectTo(path);
    if (fd < 0) ::_exit(cannotSwitchUser);
    ::send(fd, "{}\n", 3, MSG_NOSIGNAL);
    ::_exit(ReadToEnd(fd).empty() ? refused : answered);
}

TEST_F(RpcTest, ClosesConnectionsOfOtherUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to become another user";
    start(path_);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ConnectAsAnotherUser(path_);
    int status = 0;
    ASSERT_TRUE(fake::WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 20s));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == cannotSwitchUser) GTEST_SKIP() << "cannot act as another user here";
    EXPECT_EQ(WEXITSTATUS(status), refused);
    EXPECT_EQ(fake::core().rpcCalls, 0);

    auto own = Ask(path_, "{}\n");
    EXPECT_EQ(Answer(own), okReply);
}

// Quitting ends the terminate sequence for the rest of this process, so it runs last.
TEST_F(RpcTest, QuitsOnceTheQuitReplyWentOutAndRemovesTheSocket) {
    fake::core().rpc = [](std::string_view) {
        kesto::rpcQuitRequested = true;
        return R"({"result":"quitting"})";
    };
    start(path_);
    auto client = Ask(path_, "{}\n");
    EXPECT_EQ(Answer(client), "{\"result\":\"quitting\"}\n");
    EXPECT_TRUE(fake::WaitUntil([] { return kesto::Quitting(); }));
    EXPECT_TRUE(kesto::nativeShuttingDown);
    EXPECT_EQ(ModeOf(path_), 0u);
    EXPECT_FALSE(kesto::rpcQuitRequested);
    kesto::nativeShuttingDown = false;
}

} // namespace
