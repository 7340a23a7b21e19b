// The client side of the application's agent socket: where the socket lives, and one exchange of
// a request line for a reply line over a fresh connection to a listener of the same user.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace mcp::app_socket {

// A socket address holds the path with its terminating NUL in 104 bytes.
inline constexpr std::size_t maxPathBytes = 103;
inline constexpr std::size_t maxReplyBytes = 4'194'304; // without the newline
inline constexpr std::size_t readChunkBytes = 65'536;
inline constexpr std::chrono::seconds ioTimeout{10};
inline constexpr std::chrono::milliseconds replyDeadline{10'000};

inline constexpr std::string_view socketVariable = "QIV_KESTO_SOCKET";
inline constexpr std::string_view defaultSocket = "qiv-dral-kesto/rpc.sock";

// The variables that decide the path; an empty text stands for an unset variable.
struct Environment {
    std::string socket;     // QIV_KESTO_SOCKET
    std::string runtimeDir; // XDG_RUNTIME_DIR
    std::string tmpDir;     // TMPDIR

    static Environment current();
};

// The path without empty and "." components, ".." taken back; `absolute` starts with '/'.
std::string standardised(std::string_view absolute);

// QIV_KESTO_SOCKET when it is absolute; otherwise the user's temporary directory (the first
// absolute one of XDG_RUNTIME_DIR, TMPDIR and /tmp) joined with the default socket name.
std::string path(const Environment& environment);

// Connects, refuses a socket file or a listener of another user, sends `request` and a newline,
// and waits up to `deadline` after the last byte was sent for one newline-terminated reply. The
// reply keeps its newline; the failure is the reason as the agent is told it.
std::expected<std::string, std::string> call(const std::string& socketPath, std::string_view request,
                                             std::chrono::milliseconds deadline = replyDeadline);

} // namespace mcp::app_socket
