// The bridge's process loop: standard input framed into lines of at most 1 MiB, each answered
// through the session handler on standard output, one line per reply.
#pragma once

#include "mcp/session.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mcp::host {

inline constexpr std::size_t maxLineBytes = 1'048'576; // newline included

// Written by the host itself, each followed by a newline.
inline constexpr std::string_view tooLongLine =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Request exceeds 1 MiB"}})";
inline constexpr std::string_view notUtf8Line =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";

struct Frame {
    enum class Kind { line, tooLong };
    Kind kind = Kind::line;
    std::string bytes; // the line with its newline when it had one; empty when too long
};

// Cuts a byte stream into lines; the bytes of an over-long line are dropped as they arrive.
class LineFramer {
public:
    // A frame when `byte` ends a line.
    std::optional<Frame> push(char byte);
    // The last line when the input ended without a newline.
    std::optional<Frame> finish();

private:
    Frame take();

    std::string buffer_;
    bool tooLong_ = false;
};

// The request's id member written back with the digits the client sent, or "null" when the line
// is not a JSON object with an id.
std::string exactIdText(std::string_view line);

// The reply line for one frame, without its newline, or nothing for a notification.
std::optional<std::string> answer(session::Handler& handler, const Frame& frame);

enum class Exit : int { normal = 0, failure = 1 };

// Reads `input` to its end, writing replies to `output`.
Exit run(session::Handler& handler, int input, int output);

} // namespace mcp::host
