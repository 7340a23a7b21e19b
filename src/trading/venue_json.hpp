// Small readers for the venues' JSON conventions, shared by the book, reply, ticker and market
// readers: integers that may arrive as JSON integers or as digit strings, and optional texts.
#pragma once

#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace trading::venue_json {

// A JSON integer >= 0, or a JSON string of decimal digits only (no sign, no blanks, at least one
// digit), that fits 64 bits; none for anything else, a missing value included.
std::optional<std::uint64_t> unsignedInteger(const json::Value* value);

// A string of decimal digits only (at least one) that fits 64 bits.
std::optional<std::uint64_t> decimalDigits(std::string_view digits);

// The member's unsignedInteger; none when it is missing or `object` is no object.
std::optional<std::uint64_t> unsignedMember(const json::Value& object, std::string_view key);

// The member's text when it is a JSON string; none when missing or of another kind.
std::optional<std::string_view> stringMember(const json::Value& object, std::string_view key);

} // namespace trading::venue_json
