// UTF-8 checks shared by the line framing, the JSON parser and the argument rules.
#pragma once

#include <cstddef>
#include <string_view>

namespace mcp::text {

// Strict UTF-8: shortest forms only, no surrogate code points, nothing above U+10FFFF.
bool isUtf8(std::string_view bytes);

// Code points of a JSON string value (UTF-8 with unpaired surrogates in their generalised
// three-byte form, each counting as one).
std::size_t codePoints(std::string_view text);

// False when the text holds an unpaired surrogate, which has no UTF-8 form.
bool isEncodable(std::string_view text);

// No character in U+0000..U+001F, U+007F..U+009F, U+2028 or U+2029.
bool isSingleLine(std::string_view text);

// Every character in U+0021..U+007E.
bool isVisibleAscii(std::string_view text);

} // namespace mcp::text
