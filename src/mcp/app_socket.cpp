#include "mcp/app_socket.hpp"

#include "mcp/text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mcp::app_socket {

namespace {

using Failure = std::unexpected<std::string>;

constexpr std::string_view fallbackTmpDir = "/tmp";

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

Failure systemFailure() { return Failure(std::strerror(errno)); }

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isAbsolute(std::string_view path) { return path.starts_with('/'); }

bool setTimeout(int fd, int option) {
    const timeval timeout{.tv_sec = ioTimeout.count(), .tv_usec = 0};
    return ::setsockopt(fd, SOL_SOCKET, option, &timeout, sizeof timeout) == 0;
}

// The file at the path, not what a link there points to, and the process listening behind it
// must both belong to this user: another user's listener could read our requests and forge
// replies.
std::expected<void, std::string> checkSocketOwner(const std::string& socketPath) {
    struct stat status{};
    if (::lstat(socketPath.c_str(), &status) != 0) return systemFailure();
    if (status.st_uid != ::geteuid()) return Failure("Socket file belongs to another user");
    return {};
}

std::expected<void, std::string> checkPeer(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return systemFailure();
    if (peer.uid != ::geteuid()) return Failure("Socket peer belongs to another user");
    return {};
}

std::expected<void, std::string> sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return Failure("Failed sending request");
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

std::expected<std::string, std::string> receiveLine(int fd, std::chrono::milliseconds deadline) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + deadline;
    // The buffer never holds more than the longest reply, its newline and one byte beyond.
    constexpr std::size_t capacity = maxReplyBytes + 2;
    std::string reply;
    std::vector<char> chunk(readChunkBytes);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() < 1) return Failure("Timed out waiting for qiv");
        pollfd wait{.fd = fd, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Failure("Timed out waiting for qiv");

        const ssize_t received = ::read(fd, chunk.data(), std::min(readChunkBytes, capacity - reply.size()));
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return Failure("Application closed the connection before returning a result");
        reply.append(chunk.data(), static_cast<std::size_t>(received));

        const bool complete = reply.back() == '\n';
        if (reply.size() > maxReplyBytes + (complete ? 1 : 0))
            return Failure("Application response exceeds 4 MiB");
        if (complete) return reply;
    }
}

} // namespace

Environment Environment::current() {
    return {.socket = variable("QIV_KESTO_SOCKET"),
            .runtimeDir = variable("XDG_RUNTIME_DIR"),
            .tmpDir = variable("TMPDIR")};
}

std::string standardised(std::string_view absolute) {
    std::vector<std::string_view> parts;
    while (!absolute.empty()) {
        const std::size_t slash = absolute.find('/');
        const std::string_view part = absolute.substr(0, slash);
        absolute = slash == std::string_view::npos ? std::string_view() : absolute.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) return "/";
    std::string out;
    for (const std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out;
}

std::string path(const Environment& environment) {
    if (isAbsolute(environment.socket)) return standardised(environment.socket);
    std::string directory(fallbackTmpDir);
    if (isAbsolute(environment.runtimeDir)) {
        directory = environment.runtimeDir;
    } else if (isAbsolute(environment.tmpDir)) {
        directory = environment.tmpDir;
    }
    return standardised(directory + "/" + std::string(defaultSocket));
}

std::expected<std::string, std::string> call(const std::string& socketPath, std::string_view request,
                                             std::chrono::milliseconds deadline) {
    if (socketPath.size() > maxPathBytes || socketPath.find('\0') != std::string::npos)
        return Failure("Socket path is too long");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());

    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return systemFailure();
    if (!setTimeout(socket.fd(), SO_RCVTIMEO) || !setTimeout(socket.fd(), SO_SNDTIMEO))
        return systemFailure();
    if (auto owner = checkSocketOwner(socketPath); !owner) return Failure(owner.error());
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return systemFailure();
    if (auto peer = checkPeer(socket.fd()); !peer) return Failure(peer.error());

    std::string line(request);
    line += '\n';
    if (auto sent = sendAll(socket.fd(), line); !sent) return Failure(sent.error());

    auto reply = receiveLine(socket.fd(), deadline);
    if (!reply) return reply;
    if (!text::isUtf8(*reply)) return Failure("Invalid UTF-8 app response");
    return reply;
}

} // namespace mcp::app_socket
