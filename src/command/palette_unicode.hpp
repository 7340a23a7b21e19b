// The small Unicode toolkit of the palette's fuzzy match: decoding, simple lowercase mapping,
// white-space trimming and three character classes, from the Unicode Character Database 13.0.
// The tables live in palette_unicode_tables.cpp, written by generate_unicode_tables.pl.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace command::palette_unicode {

// Inclusive code-point ranges, sorted and disjoint.
struct Range {
    char32_t first;
    char32_t last;
};

// A run of the simple lowercase mapping: every code point of the run maps to itself plus delta;
// with stride 2 only those at an even distance from `first` do (alternating upper-lower pairs).
struct LowerRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    std::uint8_t stride;
};

extern const std::array<Range, 706> alphanumeric; // general categories L and N
extern const std::array<Range, 643> uppercase;    // the Uppercase property
extern const std::array<Range, 652> lowercase;    // the Lowercase property
extern const std::array<LowerRun, 177> lowerRuns;

bool isAlphanumeric(char32_t c);
bool isUppercase(char32_t c);
bool isLowercase(char32_t c);
// The White_Space property.
bool isWhiteSpace(char32_t c);

// The simple lowercase mapping; a code point without one maps to itself.
char32_t lower(char32_t c);

// The code points of well-formed UTF-8, or none.
std::optional<std::u32string> decode(std::string_view text);

// The text without leading and trailing white space; text that is not UTF-8 comes back as it is.
std::string_view trim(std::string_view text);

} // namespace command::palette_unicode
