#include "command/palette_unicode.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <span>

namespace command::palette_unicode {
namespace {

bool inRanges(std::span<const Range> ranges, char32_t c) {
    const auto after = std::ranges::upper_bound(ranges, c, {}, &Range::first);
    return after != ranges.begin() && c <= std::prev(after)->last;
}

constexpr Range whiteSpace[] = {
    {0x9, 0xD},       {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// The code point starting at `at` of valid UTF-8, and its length in bytes.
struct Decoded {
    char32_t c;
    std::size_t length;
};

Decoded decodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    const auto tail = [&](std::size_t i) { return static_cast<char32_t>(byte(i) & 0x3F); };
    if (lead < 0xE0) return {(static_cast<char32_t>(lead & 0x1F) << 6) | tail(1), 2};
    if (lead < 0xF0) return {(static_cast<char32_t>(lead & 0x0F) << 12) | (tail(1) << 6) | tail(2), 3};
    return {(static_cast<char32_t>(lead & 0x07) << 18) | (tail(1) << 12) | (tail(2) << 6) | tail(3), 4};
}

} // namespace

bool isAlphanumeric(char32_t c) { return inRanges(alphanumeric, c); }
bool isUppercase(char32_t c) { return inRanges(uppercase, c); }
bool isLowercase(char32_t c) { return inRanges(lowercase, c); }
bool isWhiteSpace(char32_t c) { return inRanges(whiteSpace, c); }

char32_t lower(char32_t c) {
    const auto after = std::ranges::upper_bound(lowerRuns, c, {}, &LowerRun::first);
    if (after == lowerRuns.begin()) return c;
    const LowerRun& run = *std::prev(after);
    if (c > run.last || (c - run.first) % run.stride != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

std::optional<std::u32string> decode(std::string_view text) {
    if (!base::utf8::valid(text)) return std::nullopt;
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decodeAt(text, at);
        out += decoded.c;
        at += decoded.length;
    }
    return out;
}

std::string_view trim(std::string_view text) {
    if (!base::utf8::valid(text)) return text;
    std::size_t start = 0;
    while (start < text.size()) {
        const Decoded decoded = decodeAt(text, start);
        if (!isWhiteSpace(decoded.c)) break;
        start += decoded.length;
    }
    // Scan forward for the end of the last character that is not white space.
    std::size_t end = start;
    for (std::size_t at = start; at < text.size();) {
        const Decoded decoded = decodeAt(text, at);
        at += decoded.length;
        if (!isWhiteSpace(decoded.c)) end = at;
    }
    return text.substr(start, end - start);
}

} // namespace command::palette_unicode
