#include "platform/kesto/context_menu_tree.hpp"

#include "platform/kesto/controls_registry.hpp"
#include "json/write.hpp"

#include <cmath>

namespace kesto {
namespace {

// A flag member: absent is false; a boolean is itself and a number is true when non-zero; none
// for a member of any other type.
std::optional<bool> Flag(const json::Object& item, std::string_view key) {
    const json::Value* value = item.find(key);
    if (!value) return false;
    if (const bool* flag = value->asBool()) return *flag;
    if (const std::int64_t* integer = value->asInteger()) return *integer != 0;
    if (const double* floating = value->asFloat()) return *floating != 0;
    // Integers beyond 64 bits are kept as their digits, and are never zero.
    if (value->asNumberText()) return true;
    return std::nullopt;
}

// A leaf's index: an integral number from 0 to maxMenuIndex.
std::optional<std::int64_t> Index(const json::Value& value) {
    if (const std::int64_t* integer = value.asInteger()) {
        if (*integer < 0 || *integer > maxMenuIndex) return std::nullopt;
        return *integer;
    }
    if (const double* floating = value.asFloat()) {
        if (!(*floating >= 0 && *floating <= static_cast<double>(maxMenuIndex))) return std::nullopt;
        if (std::trunc(*floating) != *floating) return std::nullopt;
        return static_cast<std::int64_t>(*floating);
    }
    return std::nullopt;
}

bool ValidLabel(const json::Value* label) {
    const std::string* text = label ? label->asString() : nullptr;
    if (!text) return false;
    const std::size_t units = Utf16Units(*text);
    return units >= 1 && units <= maxMenuLabelUnits;
}

} // namespace

bool ValidMenuTree(const json::Value& value, int depth, std::size_t& count) {
    const json::Array* items = value.asArray();
    if (!items || depth > maxMenuTreeDepth) return false;
    for (const json::Value& entry : *items) {
        if (++count > maxMenuTreeItems) return false;
        const json::Object* item = entry.asObject();
        if (!item) return false;
        const std::optional<bool> separator = Flag(*item, "separator");
        if (!separator || !Flag(*item, "checked")) return false;
        if (*separator) continue;
        if (!ValidLabel(item->find("label"))) return false;
        if (const json::Value* children = item->find("children")) {
            if (!ValidMenuTree(*children, depth + 1, count)) return false;
            continue;
        }
        const json::Value* index = item->find("index");
        if (!index || !Index(*index)) return false;
    }
    return true;
}

MenuItem ReadMenuItem(const json::Value& entry) {
    MenuItem item;
    const json::Object* object = entry.asObject();
    if (!object) return {.separator = true};
    item.separator = Flag(*object, "separator").value_or(false);
    if (item.separator) return item;
    item.checked = Flag(*object, "checked").value_or(false);
    if (const json::Value* label = object->find("label"); label && label->asString())
        item.label = *label->asString();
    if (const json::Value* children = object->find("children")) item.children = children->asArray();
    if (const json::Value* index = object->find("index")) item.index = Index(*index).value_or(-1);
    return item;
}

bool TreeContains(const json::Array& tree, std::int64_t index) {
    for (const json::Value& entry : tree) {
        const MenuItem item = ReadMenuItem(entry);
        if (item.separator) continue;
        if (item.children) {
            if (TreeContains(*item.children, index)) return true;
        } else if (item.index >= 0 && item.index == index) {
            return true;
        }
    }
    return false;
}

std::optional<json::Value> ReadMenuTree(std::string_view text) {
    json::Result<json::Value> parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    std::size_t count = 0;
    if (!ValidMenuTree(*parsed, 0, count)) return std::nullopt;
    return std::move(*parsed);
}

std::optional<std::vector<std::string>> ReadMenuLabels(std::string_view text) {
    const json::Result<json::Value> parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    const json::Array* array = parsed->asArray();
    if (!array || array->size() > maxMenuLabels) return std::nullopt;
    std::vector<std::string> labels;
    labels.reserve(array->size());
    for (const json::Value& entry : *array) {
        const std::string* label = entry.asString();
        if (!label || Utf16Units(*label) > maxMenuLabelUnits) return std::nullopt;
        labels.push_back(*label);
    }
    return labels;
}

std::string LabelsAsTreeJson(const std::vector<std::string>& labels) {
    json::Writer out;
    out.beginArray();
    for (std::size_t position = 0; position < labels.size(); ++position) {
        out.beginObject();
        if (labels[position].empty()) {
            out.key("separator");
            out.boolean(true);
        } else {
            out.member("label", labels[position]);
            out.key("index");
            out.unsignedInteger(position);
        }
        out.endObject();
    }
    out.endArray();
    return out.take();
}

} // namespace kesto
