#include "mcp/app_socket.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mcp::app_socket {
namespace {

using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;

// A directory of our own, so that socket paths stay well below the address limit.
struct SocketDir {
    test_support::TempDir dir;
    std::string path = dir.path().string();
};

int listenAt(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    return fd;
}

// Stands in for the application's listener: serves one connection, records the request line,
// writes `reply` and then closes, or waits for the client to go first.
class FakeApp {
public:
    enum class Ending { close, waitForClient };

    FakeApp(const std::string& path, std::string reply, Ending ending = Ending::close)
        : listener_(listenAt(path)), reply_(std::move(reply)), ending_(ending) {
        EXPECT_EQ(::listen(listener_, 1), 0);
        server_ = std::thread([this] { serve(); });
    }
    ~FakeApp() {
        ::shutdown(listener_, SHUT_RDWR); // wakes a thread still waiting in accept
        if (server_.joinable()) server_.join();
        ::close(listener_);
    }
    const std::string& request() {
        if (server_.joinable()) server_.join();
        return request_;
    }

private:
    void serve() {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        char byte = 0;
        while (::read(connection, &byte, 1) == 1) {
            request_ += byte;
            if (byte == '\n') break;
        }
        std::string_view rest = reply_;
        while (!rest.empty()) {
            const ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
        if (ending_ == Ending::waitForClient) {
            while (::read(connection, &byte, 1) > 0) {}
        }
        ::close(connection);
    }

    int listener_;
    std::string reply_;
    Ending ending_;
    std::string request_;
    std::thread server_;
};

std::string failure(const std::expected<std::string, std::string>& result) {
    return result ? "reply: " + *result : result.error();
}

TEST(McpAppSocket, FindsTheSocketPath) {
    const std::pair<Environment, std::string_view> cases[] = {
        {Environment{.socket = "/x//y/./z/../rpc.sock", .runtimeDir = "/run/user/0"}, "/x/y/rpc.sock"},
        {Environment{.socket = "/../a/b/.."}, "/a"},
        {Environment{.socket = "rel/rpc.sock", .runtimeDir = "/run/user/0"},
         "/run/user/0/qiv-dral-kesto/rpc.sock"},
        {Environment{.runtimeDir = "/run/user/0/", .tmpDir = "/var/tmp"},
         "/run/user/0/qiv-dral-kesto/rpc.sock"},
        {Environment{.tmpDir = "/var/tmp/"}, "/var/tmp/qiv-dral-kesto/rpc.sock"},
        {Environment{.runtimeDir = "run", .tmpDir = "tmp"}, "/tmp/qiv-dral-kesto/rpc.sock"},
        {Environment{}, "/tmp/qiv-dral-kesto/rpc.sock"},
    };
    for (const auto& [environment, expected] : cases)
        EXPECT_EQ(path(environment), expected) << environment.socket;
}

TEST(McpAppSocket, ExchangesOneLine) {
    SocketDir dir;
    // 103 bytes is the longest path an address holds.
    const std::string socketPath = dir.path + "/" + std::string(maxPathBytes - dir.path.size() - 1, 's');
    ASSERT_EQ(socketPath.size(), 103u);
    FakeApp app(socketPath, "{\"ok\":true}\n");
    EXPECT_EQ(failure(call(socketPath, R"({"method":"state"})")), "reply: {\"ok\":true}\n");
    EXPECT_EQ(app.request(), "{\"method\":\"state\"}\n");
    EXPECT_EQ(failure(call(socketPath + "x", "{}")), "Socket path is too long");
}

TEST(McpAppSocket, ReportsMisbehavingApplications) {
    const std::string longest(maxReplyBytes, 'x');
    const std::tuple<std::string, FakeApp::Ending, std::string_view> cases[] = {
        {longest + "\n", FakeApp::Ending::close, ""},
        {longest + "x\n", FakeApp::Ending::close, "Application response exceeds 4 MiB"},
        {longest + "x", FakeApp::Ending::waitForClient, "Application response exceeds 4 MiB"},
        {"{\"ok\":true}\n{", FakeApp::Ending::close,
         "Application closed the connection before returning a result"},
        {"", FakeApp::Ending::close, "Application closed the connection before returning a result"},
        {"{\"ok\":", FakeApp::Ending::waitForClient, "Timed out waiting for qiv"},
        {"\"\xC3\"\n", FakeApp::Ending::close, "Invalid UTF-8 app response"},
    };
    for (const auto& [reply, ending, reason] : cases) {
        SocketDir dir;
        const std::string socketPath = dir.path + "/rpc.sock";
        FakeApp app(socketPath, reply, ending);
        const auto result = call(socketPath, "{}", 300ms);
        if (reason.empty()) {
            EXPECT_TRUE(result && result->size() == maxReplyBytes + 1);
        } else {
            EXPECT_EQ(failure(result).substr(0, 80), reason) << reply.substr(0, 20);
        }
    }
}

TEST(McpAppSocket, ReportsAnAbsentApplication) {
    SocketDir dir;
    const std::string socketPath = dir.path + "/rpc.sock";
    EXPECT_EQ(failure(call(socketPath, "{}")), std::strerror(ENOENT));
    ::close(listenAt(socketPath)); // a socket file with nobody listening, as a crash leaves it
    EXPECT_EQ(failure(call(socketPath, "{}")), std::strerror(ECONNREFUSED));
}

TEST(McpAppSocket, RefusesASocketFileOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the socket to another user";
    SocketDir dir;
    const std::string socketPath = dir.path + "/rpc.sock";
    FakeApp app(socketPath, "{\"ok\":true}\n");
    ASSERT_EQ(::lchown(socketPath.c_str(), nobody, nobody), 0);
    EXPECT_EQ(failure(call(socketPath, "{}")), "Socket file belongs to another user");
}

TEST(McpAppSocket, RefusesAListenerOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user";
    SocketDir dir;
    const std::string socketPath = dir.path + "/rpc.sock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The file is bound by us, so only the listener's credentials give the other user away.
    const int listener = listenAt(socketPath);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0) ::_exit(2);
        if (::listen(listener, 1) != 0) ::_exit(3);
        if (::write(ready[1], "r", 1) != 1) ::_exit(4);
        const int connection = ::accept(listener, nullptr, nullptr);
        const bool answered = ::send(connection, "{\"ok\":true}\n", 12, MSG_NOSIGNAL) == 12;
        ::_exit(answered ? 0 : 5);
    }
    ::close(listener);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    EXPECT_EQ(failure(call(socketPath, "{}")), "Socket peer belongs to another user");
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
} // namespace mcp::app_socket
