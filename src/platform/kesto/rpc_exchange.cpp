#include "platform/kesto/rpc_exchange.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

namespace kesto::rpc {
namespace {

constexpr std::size_t receiveChunk = 8192;
// One poll never waits longer than this, so a deadline is always re-checked.
constexpr std::chrono::milliseconds pollSlice{5000};

// Waits until the socket reports `event` or the deadline passes; false on the deadline or an error.
bool WaitFor(int fd, short event, Clock::time_point deadline) {
    for (;;) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) return false;
        pollfd entry{.fd = fd, .events = event, .revents = 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min(remaining, pollSlice).count()));
        if (ready > 0) return (entry.revents & event) != 0;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

} // namespace

std::string_view FailureReply(ReadFailure failure) {
    return failure == ReadFailure::tooLarge ? tooLargeReply : incompleteReply;
}

std::expected<std::string, ReadFailure> ReadRequestLine(int fd, Clock::time_point deadline) {
    std::string buffer;
    char chunk[receiveChunk];
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline)) return std::unexpected(ReadFailure::incomplete);
        const ssize_t received = ::recv(fd, chunk, sizeof chunk, 0);
        if (received == 0) return std::unexpected(ReadFailure::incomplete);
        if (received < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return std::unexpected(ReadFailure::incomplete);
        }
        const std::string_view fresh(chunk, static_cast<std::size_t>(received));
        // Earlier chunks held no line feed, so the first one can only be in the new bytes. The
        // bound counts the bytes up to that line feed; whatever a client sends after it is ignored.
        const std::size_t newline = fresh.find('\n');
        const std::size_t counted = newline == std::string_view::npos ? fresh.size() : newline + 1;
        if (buffer.size() + counted > maxRequestBytes) return std::unexpected(ReadFailure::tooLarge);
        if (newline != std::string_view::npos) {
            buffer.append(fresh.substr(0, newline));
            return buffer;
        }
        buffer.append(fresh);
    }
}

std::string_view ReplyText(const char* coreReply) {
    if (!coreReply) return invalidResponseReply;
    const std::size_t length = ::strnlen(coreReply, maxReplyBytes + 1);
    return length <= maxReplyBytes ? std::string_view(coreReply, length) : invalidResponseReply;
}

bool SendReplyLine(int fd, std::string_view reply) {
    std::string line;
    line.reserve(reply.size() + 1);
    line.append(reply);
    line.push_back('\n');
    const Clock::time_point deadline = Clock::now() + exchangeTimeout;
    std::size_t sent = 0;
    while (sent < line.size()) {
        if (!WaitFor(fd, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL: a client that went away is an error here, not a SIGPIPE.
        const ssize_t wrote = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace kesto::rpc
