#include "platform/kesto/smoke.hpp"

#include <algorithm>
#include <charconv>

namespace kesto::smoke {

namespace {

constexpr std::string_view blanks = " \t\n\r\v\f";

} // namespace

std::optional<int> parseSeconds(std::string_view text) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < minSeconds || value > maxSeconds) return std::nullopt;
    return static_cast<int>(value);
}

Schedule scheduleFor(int seconds) {
    const double n = seconds;
    return {std::min(n / 3, 1.0), std::min(2 * n / 3, 2.0), n};
}

} // namespace kesto::smoke
