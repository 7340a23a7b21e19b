// Small ASCII text helpers shared by the parsers and the ingest.
#pragma once

#include "base/ascii.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace congress::text_util {

using base::ascii::containsIgnoringCase;
using base::ascii::equalsIgnoringCase;
using base::ascii::lower;
using base::ascii::trim;

// A whole text read as a decimal number of type T; none for anything else, an empty text included.
template <typename T>
std::optional<T> decimal(std::string_view text) {
    T value{};
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || status != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

inline constexpr std::string_view spaces = " ";
inline constexpr std::string_view spacesAndTabs = " \t";
inline constexpr std::string_view lineBlanks = " \t\r";

} // namespace congress::text_util
