// Agent host lines: the byte stream is cut into lines and each answered as the bridge answers it,
// with the application's side answering in one of four ways chosen by the first byte. Every
// answer is one line of valid JSON-RPC 2.0: an object with "jsonrpc":"2.0", an id and a result or
// an error.
#include "check.hpp"
#include "mcp/contract.hpp"
#include "mcp/host.hpp"
#include "mcp/session.hpp"
#include "json/value.hpp"

#include <expected>
#include <string>

namespace {

constexpr std::string_view initializeLine =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"fuzz","version":"1"}}})"
    "\n";

std::expected<std::string, std::string> application(unsigned mode, std::string_view request) {
    switch (mode % 4) {
    case 0:
        return std::string{R"({"ok":true,"value":1})"};
    case 1:
        return std::unexpected<std::string>("connection refused");
    case 2:
        return std::string{request};
    default:
        return std::string{R"({"ok":false,"error":"PaneIdLimit"})"};
    }
}

void checkAnswer(const std::string& line) {
    fuzz::require(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos,
                  "an answer is more than one line");
    const base::Result<json::Value> reply = json::parse(line);
    fuzz::require(reply.has_value(), "an answer is not JSON");
    fuzz::require(reply->isObject(), "an answer is not an object");
    const json::Value* version = reply->find("jsonrpc");
    fuzz::require(version && version->asString() && *version->asString() == "2.0",
                  "an answer without jsonrpc 2.0");
    fuzz::require(reply->find("id") != nullptr, "an answer without an id");
    fuzz::require((reply->find("result") != nullptr) != (reply->find("error") != nullptr),
                  "an answer without exactly one of result and error");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto contract = mcp::contract::load(mcp::contract::builtInDocument());
    fuzz::require(contract.has_value(), "the built-in contract does not load");
    if (size == 0) return 0;
    const unsigned mode = data[0];
    mcp::session::Handler handler(*contract,
                                  [mode](std::string_view request) { return application(mode, request); });

    std::string input;
    if (mode & 4) input = initializeLine;
    input += fuzz::text(data + 1, size - 1);

    mcp::host::LineFramer framer;
    const auto answer = [&](const std::optional<mcp::host::Frame>& frame) {
        if (!frame) return;
        if (const std::optional<std::string> line = mcp::host::answer(handler, *frame)) checkAnswer(*line);
    };
    for (const char byte : input) answer(framer.push(byte));
    answer(framer.finish());
    return 0;
}
