#include "trading/venue_json.hpp"

namespace trading::venue_json {
std::optional<std::uint64_t> decimalDigits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t result = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (result > (UINT64_MAX - digit) / 10) return std::nullopt;
        result = result * 10 + digit;
    }
    return result;
}

std::optional<std::uint64_t> unsignedInteger(const json::Value* value) {
    if (!value) return std::nullopt;
    if (const std::int64_t* integer = value->asInteger()) {
        if (*integer < 0) return std::nullopt;
        return static_cast<std::uint64_t>(*integer);
    }
    // Integers beyond the signed range arrive as number text.
    if (const json::NumberText* text = value->asNumberText()) return decimalDigits(text->digits);
    if (const std::string* text = value->asString()) return decimalDigits(*text);
    return std::nullopt;
}

std::optional<std::uint64_t> unsignedMember(const json::Value& object, std::string_view key) {
    return unsignedInteger(object.find(key));
}

std::optional<std::string_view> stringMember(const json::Value& object, std::string_view key) {
    const json::Value* member = object.find(key);
    const std::string* text = member ? member->asString() : nullptr;
    if (!text) return std::nullopt;
    return std::string_view{*text};
}

} // namespace trading::venue_json
