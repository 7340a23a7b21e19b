// Checks one tool call against the contract and the per-tool rules, and turns a call that passes
// into the application request. A refused call never reaches the application.
#pragma once

#include "mcp/contract.hpp"
#include "mcp/json.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace mcp::arguments {

// Every refusal is answered as invalid params.
inline constexpr int invalidParams = -32602;

enum class Zero { allowed, refused };

// True for the decimal form of an unsigned 64-bit integer: digits only, leading zeros allowed.
bool isUint64(std::string_view text, Zero zero);

// `name` and `arguments` are the tools/call members as received (an absent `arguments` is passed
// as an empty object). The request is {"method": the tool name without "terminal_", then the
// arguments in their order}; the failure is the refusal's message.
std::expected<json::Object, std::string> validate(const contract::Contract& contract, const json::Value& name,
                                                  const json::Value& arguments);

} // namespace mcp::arguments
