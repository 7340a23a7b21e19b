#include "mcp/session.hpp"

#include "mcp/arguments.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

namespace mcp::session {

namespace {

constexpr std::string_view unreachablePrefix = "Cannot reach qiv: ";
constexpr std::string_view unreachableHint = ". Start the app or set QIV_KESTO_SOCKET.";

std::string resultLine(std::string_view idText, std::string_view result) {
    std::string line = R"({"jsonrpc":"2.0","id":)";
    line += idText;
    line += R"(,"result":)";
    line += result;
    line += '}';
    return line;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Drops the white space between the tokens of a valid JSON text and keeps every token byte for
// byte. The application writes its replies compactly; this only guards the output line, which
// must never be split by a line break between tokens.
std::string compacted(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        } else if (c == '"') {
            inString = true;
        }
        out += c;
    }
    return out;
}

std::string unreachableResult(std::string_view reason) {
    std::string text(unreachablePrefix);
    text += reason;
    text += unreachableHint;
    std::string result = R"({"content":[{"type":"text","text":)";
    json::appendString(result, text);
    result += R"(}],"isError":true})";
    return result;
}

bool isIntegral(const json::Value& value) {
    return value.isNumber() && std::isfinite(value.number()) && std::trunc(value.number()) == value.number();
}

} // namespace

std::string errorLine(std::string_view idText, int code, std::string_view message) {
    std::string line = R"({"jsonrpc":"2.0","id":)";
    line += idText;
    line += R"(,"error":{"code":)";
    line += std::to_string(code);
    line += R"(,"message":)";
    json::appendString(line, message);
    line += "}}";
    return line;
}

std::optional<std::string> Handler::handle(std::string_view line, std::string_view idText) {
    try {
        return dispatch(line, idText);
    } catch (const std::exception& failure) {
        const std::string_view message = failure.what();
        return errorLine(idText, code::internalError, message.empty() ? "Internal error" : message);
    } catch (...) {
        return errorLine(idText, code::internalError, "Internal error");
    }
}

std::optional<std::string> Handler::dispatch(std::string_view line, std::string_view idText) {
    const auto message = json::parse(line);
    if (!message) return errorLine(idText, code::parseError, "Parse error");
    const json::Value* id = message->isObject() ? message->object().find("id") : nullptr;

    const json::Value* version = message->isObject() ? message->object().find("jsonrpc") : nullptr;
    const json::Value* method = message->isObject() ? message->object().find("method") : nullptr;
    if (!version || !version->isString() || version->string() != "2.0" || !method || !method->isString())
        return errorLine(idText, code::invalidRequest, "Invalid Request");

    static const json::Value noParams{json::Object()};
    const json::Value* params = message->object().find("params");
    if (!params) params = &noParams;
    if (!params->isObject()) return errorLine(idText, code::invalidParams, "params must be an object");

    // A notification is never answered and nothing of it runs.
    if (!id) return std::nullopt;
    if (!id->isString() && !isIntegral(*id))
        return errorLine(idText, code::invalidRequest, "Invalid request id");

    const std::string_view name = method->string();
    if (name == "initialize") return initialize(params->object(), idText);
    if (name == "ping") return resultLine(idText, "{}");
    if (!initialized_) return errorLine(idText, code::notInitialized, "Initialize the server first");
    if (name == "tools/list") {
        // Never paged: a cursor is ignored and no next cursor is given.
        std::string result = R"({"tools":)";
        result += json::write(contract_.tools);
        result += '}';
        return resultLine(idText, result);
    }
    if (name == "tools/call") return toolsCall(params->object(), idText);
    return errorLine(idText, code::methodNotFound, "Method not found");
}

std::string Handler::initialize(const json::Object& params, std::string_view idText) {
    const json::Value* requested = params.find("protocolVersion");
    if (!requested || !requested->isString())
        return errorLine(idText, code::invalidParams, "protocolVersion is required");
    initialized_ = true;

    const auto& protocols = contract_.protocols;
    const bool known = std::ranges::find(protocols, requested->string()) != protocols.end();
    json::Object::Members result{
        {"protocolVersion", json::Value(known ? requested->string() : protocols.front())}};
    for (const json::Member& member : contract_.initialize.members()) result.push_back(member);
    return resultLine(idText, json::write(json::Object(std::move(result))));
}

std::string Handler::toolsCall(const json::Object& params, std::string_view idText) {
    static const json::Value noArguments{json::Object()};
    static const json::Value noName;
    const json::Value* name = params.find("name");
    const json::Value* arguments = params.find("arguments");
    auto request =
        arguments::validate(contract_, name ? *name : noName, arguments ? *arguments : noArguments);
    if (!request) return errorLine(idText, code::invalidParams, request.error());

    const auto reply = appCall_(json::write(json::Value(std::move(*request))));
    if (!reply) return resultLine(idText, unreachableResult(reply.error()));
    const std::string_view replyText = trimmed(*reply);
    const auto parsed = json::parse(replyText);
    if (!parsed) return resultLine(idText, unreachableResult(parsed.error()));
    if (!parsed->isObject()) return resultLine(idText, unreachableResult("Invalid app response"));
    const std::string text = compacted(replyText);

    const json::Value* ok = parsed->object().find("ok");
    const bool succeeded = ok && ok->isBool() && ok->boolean();
    std::string result = R"({"content":[{"type":"text","text":)";
    json::appendString(result, text);
    // The reply goes in as it arrived, so long integers and decimal strings keep their digits.
    result += R"(}],"structuredContent":)";
    result += text;
    result += R"(,"isError":)";
    result += succeeded ? "false" : "true";
    result += '}';
    return resultLine(idText, result);
}

} // namespace mcp::session
