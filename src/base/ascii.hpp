// ASCII text helpers: case folding for names, keys and words, and trimming by a set of blank
// bytes. Bytes outside A-Z and a-z, UTF-8 sequences included, compare and convert as they are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace base::ascii {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string upperCopy(std::string_view text) {
    std::string out{text};
    for (char& c : out) c = upper(c);
    return out;
}

inline std::string lowerCopy(std::string_view text) {
    std::string out{text};
    for (char& c : out) c = lower(c);
    return out;
}

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool containsIgnoringCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (equalsIgnoringCase(text.substr(at, part.size()), part)) return true;
    return false;
}

// Space, tab, CR and LF: the blanks of words, names and lines.
inline constexpr std::string_view blanks = " \t\r\n";
// Space and tab: the blanks inside one line, such as around a header value or a list entry.
inline constexpr std::string_view spaceOrTab = " \t";

// `text` without the bytes of `set` at either end. An all-blank text gives the empty view at its
// end, so a caller may still measure where it stood.
constexpr std::string_view trim(std::string_view text, std::string_view set = blanks) {
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

// What C counts as white space: space, tab, CR, LF, form feed and vertical tab.
inline constexpr std::string_view whiteSpace = " \t\r\n\f\v";

// Splits on space, tab, CR and LF, skipping empty pieces.
class Tokens {
public:
    explicit constexpr Tokens(std::string_view text) : rest_(text) {}

    // The next token, or an empty view when none is left.
    constexpr std::string_view next() {
        const std::size_t start = rest_.find_first_not_of(blanks);
        if (start == std::string_view::npos) {
            rest_ = {};
            return {};
        }
        rest_.remove_prefix(start);
        const std::size_t end = std::min(rest_.find_first_of(blanks), rest_.size());
        const std::string_view token = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return token;
    }

private:
    std::string_view rest_;
};

} // namespace base::ascii
