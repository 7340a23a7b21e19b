#include "mcp/contract.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace mcp::contract {

const Property* Tool::property(std::string_view key) const {
    const auto found = std::ranges::find(properties, key, &Property::key);
    return found == properties.end() ? nullptr : &*found;
}

const Tool* Contract::tool(std::string_view name) const {
    const auto found = std::ranges::find(toolSchemas, name, &Tool::name);
    return found == toolSchemas.end() ? nullptr : &*found;
}

namespace {

using Failure = std::unexpected<std::string>;

Failure bad(std::string_view where) { return Failure("contract: bad " + std::string(where)); }

bool hasKeys(const json::Object& object, std::span<const std::string_view> keys) {
    if (object.size() != keys.size()) return false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (object.members()[i].key != keys[i]) return false;
    }
    return true;
}

std::expected<std::vector<std::string>, std::string> strings(const json::Value* value,
                                                             std::string_view where) {
    if (!value || !value->isArray()) return bad(where);
    std::vector<std::string> out;
    for (const json::Value& item : value->array()) {
        if (!item.isString()) return bad(where);
        out.push_back(item.string());
    }
    return out;
}

std::expected<std::vector<OperationKeys>, std::string> operationKeys(const json::Value* value,
                                                                     std::string_view where) {
    if (!value || !value->isObject()) return bad(where);
    std::vector<OperationKeys> out;
    for (const json::Member& member : value->object().members()) {
        auto keys = strings(&member.value, where);
        if (!keys) return Failure(keys.error());
        out.push_back({member.key, std::move(*keys)});
    }
    return out;
}

bool isCount(const json::Value& value) {
    return value.isNumber() && value.number() >= 0 && std::trunc(value.number()) == value.number();
}

std::expected<Property, std::string> readProperty(const json::Member& member, std::string_view where) {
    if (!member.value.isObject()) return bad(where);
    Property property{.key = member.key};
    const json::Value* type = member.value.object().find("type");
    if (!type || !type->isString()) return bad(where);
    static constexpr std::pair<std::string_view, Type> types[] = {
        {"string", Type::string}, {"integer", Type::integer}, {"number", Type::number}};
    const auto known =
        std::ranges::find(types, std::string_view(type->string()), &std::pair<std::string_view, Type>::first);
    if (known == std::end(types)) return bad(where);
    property.type = known->second;
    for (const auto& [key, value] : member.value.object().members()) {
        if (key == "type" || key == "default") continue;
        if (key == "pattern" && value.isString() && property.type == Type::string) continue;
        if (key == "enum" && value.isArray() && !value.array().empty()) {
            for (const json::Value& choice : value.array()) {
                if (choice.isString() != (property.type == Type::string) ||
                    !(choice.isString() || choice.isNumber()))
                    return bad(where);
            }
            property.choices = value.array();
        } else if ((key == "minLength" || key == "maxLength") && property.type == Type::string &&
                   isCount(value)) {
            (key == "minLength" ? property.minLength : property.maxLength) =
                static_cast<std::size_t>(value.number());
        } else if ((key == "minimum" || key == "maximum") && property.type != Type::string &&
                   value.isNumber()) {
            (key == "minimum" ? property.minimum : property.maximum) = value.number();
        } else {
            return bad(where);
        }
    }
    return property;
}

std::expected<Tool, std::string> readTool(const json::Value& value) {
    static constexpr std::array<std::string_view, 4> toolKeys = {"name", "description", "inputSchema",
                                                                 "annotations"};
    static constexpr std::array<std::string_view, 4> schemaKeys = {"type", "properties", "required",
                                                                   "additionalProperties"};
    static constexpr std::array<std::string_view, 2> annotationKeys = {"readOnlyHint", "openWorldHint"};
    if (!value.isObject() || !hasKeys(value.object(), toolKeys)) return bad("tool");
    const json::Object& definition = value.object();
    const json::Value& name = *definition.find("name");
    // Tool names are the agent method names behind a common prefix.
    if (!name.isString() || !name.string().starts_with("terminal_") ||
        !definition.find("description")->isString())
        return bad("tool");
    const std::string where = "tool " + name.string();

    const json::Value& schema = *definition.find("inputSchema");
    if (!schema.isObject() || !hasKeys(schema.object(), schemaKeys)) return bad(where);
    const json::Value& type = *schema.object().find("type");
    const json::Value& properties = *schema.object().find("properties");
    const json::Value& closed = *schema.object().find("additionalProperties");
    if (!type.isString() || type.string() != "object" || !properties.isObject() || !closed.isBool() ||
        closed.boolean())
        return bad(where);

    const json::Value& annotations = *definition.find("annotations");
    if (!annotations.isObject() || !hasKeys(annotations.object(), annotationKeys)) return bad(where);
    const json::Value& readOnly = *annotations.object().find("readOnlyHint");
    const json::Value& openWorld = *annotations.object().find("openWorldHint");
    if (!readOnly.isBool() || !openWorld.isBool() || readOnly.boolean() == openWorld.boolean())
        return bad(where);

    Tool tool{.name = name.string()};
    for (const json::Member& member : properties.object().members()) {
        auto property = readProperty(member, where + " property " + member.key);
        if (!property) return Failure(property.error());
        tool.properties.push_back(std::move(*property));
    }
    auto required = strings(schema.object().find("required"), where);
    if (!required) return Failure(required.error());
    // Required keys are listed in property order.
    std::size_t next = 0;
    for (const std::string& key : *required) {
        while (next < tool.properties.size() && tool.properties[next].key != key) ++next;
        if (next == tool.properties.size()) return bad(where + " required");
        ++next;
    }
    tool.required = std::move(*required);
    return tool;
}

} // namespace

std::expected<Contract, std::string> load(std::string_view document) {
    static constexpr std::array<std::string_view, 6> rootKeys = {
        "protocols", "initialize", "uiConsumes", "cryptoArguments", "dataArguments", "tools"};
    static constexpr std::array<std::string_view, 3> initializeKeys = {"capabilities", "serverInfo",
                                                                       "instructions"};
    auto parsed = json::parse(document);
    if (!parsed) return Failure("contract: " + parsed.error());
    if (!parsed->isObject() || !hasKeys(parsed->object(), rootKeys)) return bad("document");
    const json::Object& root = parsed->object();

    Contract contract;
    auto protocols = strings(root.find("protocols"), "protocols");
    if (!protocols || protocols->empty()) return bad("protocols");
    contract.protocols = std::move(*protocols);

    const json::Value& initialize = *root.find("initialize");
    if (!initialize.isObject() || !hasKeys(initialize.object(), initializeKeys)) return bad("initialize");
    contract.initialize = initialize.object();

    auto uiConsumes = strings(root.find("uiConsumes"), "uiConsumes");
    if (!uiConsumes) return Failure(uiConsumes.error());
    contract.uiConsumes = std::move(*uiConsumes);
    auto crypto = operationKeys(root.find("cryptoArguments"), "cryptoArguments");
    if (!crypto) return Failure(crypto.error());
    contract.cryptoArguments = std::move(*crypto);
    auto data = operationKeys(root.find("dataArguments"), "dataArguments");
    if (!data) return Failure(data.error());
    contract.dataArguments = std::move(*data);

    const json::Value& tools = *root.find("tools");
    if (!tools.isArray()) return bad("tools");
    for (const json::Value& definition : tools.array()) {
        auto tool = readTool(definition);
        if (!tool) return Failure(tool.error());
        if (contract.tool(tool->name)) return bad("tool " + tool->name + ": listed twice");
        contract.toolSchemas.push_back(std::move(*tool));
    }
    contract.tools = tools;
    return contract;
}

} // namespace mcp::contract
