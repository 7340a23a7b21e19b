// The tool contract: the one JSON document built into the bridge that says which protocol
// versions it speaks, what initialize answers, the 21 tools with their input schemas, and the
// lookup tables that the per-tool argument rules consult.
#pragma once

#include "mcp/json.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mcp::contract {

enum class Type { string, integer, number };

// One property of a tool's input schema, as far as the argument gate applies it; `pattern` and
// `default` are left to the application.
struct Property {
    std::string key;
    Type type = Type::string;
    std::vector<json::Value> choices; // the enum; empty when any value of the type is allowed
    std::size_t minLength = 0;        // in code points
    std::size_t maxLength = 1'048'576;
    std::optional<double> minimum;
    std::optional<double> maximum;
};

struct Tool {
    std::string name;
    std::vector<Property> properties; // in schema order
    std::vector<std::string> required;

    const Property* property(std::string_view key) const;
};

// Argument keys that one operation accepts, for the crypto and data tools.
struct OperationKeys {
    std::string operation;
    std::vector<std::string> keys;
};

struct Contract {
    std::vector<std::string> protocols; // newest first
    json::Object initialize;            // capabilities, serverInfo, instructions
    json::Value tools;                  // the definitions exactly as tools/list returns them
    std::vector<Tool> toolSchemas;      // the same tools, read for the gate
    std::vector<std::string> uiConsumes;
    std::vector<OperationKeys> cryptoArguments;
    std::vector<OperationKeys> dataArguments;

    const Tool* tool(std::string_view name) const;
};

// Reads and checks a contract document; the failure names the first member that is wrong.
std::expected<Contract, std::string> load(std::string_view document);

// The document built into the program.
std::string_view builtInDocument();

} // namespace mcp::contract
