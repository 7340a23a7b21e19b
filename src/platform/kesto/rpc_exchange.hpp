// One agent exchange on a connected socket, as a worker thread runs it: read one request line
// within the deadline, send one reply line within 5 s. Plain POSIX; no Qt and no core calls.
//
// Wire format: the client sends UTF-8 JSON and a line feed (bytes after the first line feed are
// ignored); the listener answers with JSON and a line feed, then closes the connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace kesto::rpc {

using Clock = std::chrono::steady_clock;

// Bytes of a request up to and including its line feed.
inline constexpr std::size_t maxRequestBytes = 1'048'576;
// Bytes of a reply, without its line feed.
inline constexpr std::size_t maxReplyBytes = 4'194'304;
// Both the request and the reply must get through within this time.
inline constexpr std::chrono::seconds exchangeTimeout{5};

enum class ReadFailure { tooLarge, incomplete };

// The listener's own error replies.
inline constexpr std::string_view tooLargeReply =
    R"({"error":{"code":-32700,"message":"Request exceeds 1 MiB"}})";
inline constexpr std::string_view incompleteReply =
    R"({"error":{"code":-32700,"message":"Expected newline-terminated JSON within five seconds"}})";
inline constexpr std::string_view invalidResponseReply =
    R"({"error":{"code":-32700,"message":"Invalid RPC response"}})";

std::string_view FailureReply(ReadFailure failure);

// The request: the bytes before the first line feed. A peer that closes, errs or is still short
// of a line feed at the deadline is `incomplete`.
std::expected<std::string, ReadFailure> ReadRequestLine(int fd, Clock::time_point deadline);

// The core's reply as it goes out: the text when there is one of at most maxReplyBytes, else the
// invalid-response error.
std::string_view ReplyText(const char* coreReply);

// Sends the reply and a line feed within exchangeTimeout; true when every byte went out.
bool SendReplyLine(int fd, std::string_view reply);

} // namespace kesto::rpc
