// The wallet server's HTTP: reading one bounded request from a connection, the checks of Host,
// Origin and bearer, the routes, and the reply with its fixed security headers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kesto::wallet {

inline constexpr std::size_t maxHeadBytes = 16384;
inline constexpr std::size_t maxBodyBytes = 8192;
inline constexpr std::size_t readPieceBytes = 2048;
// The lengths of a wallet address ("0x" and 40 hex digits) and a 65-byte signature in hex.
inline constexpr std::size_t addressCharacters = 42;
inline constexpr std::size_t signatureCharacters = 132;
inline constexpr std::size_t projectIdCharacters = 32;

struct Request {
    std::string line;
    // Names lower-cased, values trimmed of surrounding white space.
    std::map<std::string, std::string, std::less<>> headers;
    std::string body;
};

// Where a buffer stands while a request arrives.
struct Progress {
    enum class State { more, complete, drop } state = State::more;
    std::size_t headEnd = 0; // the offset just past "\r\n\r\n" once complete
    std::size_t bodyBytes = 0;
};
Progress Examine(std::string_view buffer);

// The request of a complete buffer; none for a header named twice or any transfer-encoding.
std::optional<Request> Parse(std::string_view buffer, const Progress& progress);

// How long a whole exchange may take, and the descriptor that ends it at once when readable.
struct Limit {
    std::chrono::steady_clock::time_point deadline;
    int stop = -1;
};

// Reads one request from a connected socket before the deadline; none closes the connection
// with no reply (peer gone, deadline or stop reached, oversized or malformed).
std::optional<Request> Read(int connection, const Limit& limit);

// Sends all bytes, or stops at the first failed send, the deadline or the stop.
void SendAll(int connection, std::string_view bytes, const Limit& limit);

// What the server knows of its session while it answers.
struct SessionView {
    std::string_view origin; // "http://127.0.0.1:<port>"
    std::string_view secret;
    std::string_view config;
    std::string_view page;
    std::string_view script;
    bool completed = false;
    double expiresAt = 0; // Unix seconds
};

// What the main thread does after the reply has been sent.
enum class Follow { none, deliver, openBrowser, saveProject };

struct Answer {
    int status = 403;
    std::string_view type = "text/plain";
    std::string body;
    Follow follow = Follow::none;
    std::string projectId; // with Follow::saveProject
};

Answer Route(const SessionView& session, const Request& request, double now);

// The whole reply: head with the fixed headers and policy, then the body.
std::string Reply(const Answer& answer);

// 32 characters, each a hexadecimal digit of either case.
bool ProjectValid(std::string_view id);

} // namespace kesto::wallet
