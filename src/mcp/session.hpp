// The MCP side of the bridge: answers one JSON-RPC 2.0 line at a time (initialize, ping,
// tools/list, tools/call), ignores notifications and relays each validated tool call to the
// application.
#pragma once

#include "mcp/contract.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mcp::session {

// One request and reply exchange with the application: takes the request without its newline and
// returns the reply line, or the reason it could not be had.
using AppCall = std::function<std::expected<std::string, std::string>(std::string_view request)>;

namespace code {
inline constexpr int parseError = -32700;
inline constexpr int invalidRequest = -32600;
inline constexpr int methodNotFound = -32601;
inline constexpr int invalidParams = -32602;
inline constexpr int internalError = -32603;
inline constexpr int notInitialized = -32002;
} // namespace code

// The error line for `code` and `message` with the given id text.
std::string errorLine(std::string_view idText, int code, std::string_view message);

class Handler {
public:
    Handler(const contract::Contract& contract, AppCall appCall)
        : contract_(contract), appCall_(std::move(appCall)) {}

    // `line` may end in its newline; `idText` is the request's id exactly as the client wrote it,
    // or "null". Returns the reply line without a newline, or nothing for a notification. Every
    // failure becomes an error line.
    std::optional<std::string> handle(std::string_view line, std::string_view idText);

    bool initialized() const { return initialized_; }

private:
    std::optional<std::string> dispatch(std::string_view line, std::string_view idText);
    std::string initialize(const json::Object& params, std::string_view idText);
    std::string toolsCall(const json::Object& params, std::string_view idText);

    const contract::Contract& contract_;
    AppCall appCall_;
    bool initialized_ = false; // set by the first initialize, never cleared
};

} // namespace mcp::session
