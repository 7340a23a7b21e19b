// UTF-8 checks and cutting. Every bounded text of the program is cut at a character boundary,
// never inside a multi-byte sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base::utf8 {

// True for the second to last bytes of a character, whose top two bits are 10.
constexpr bool continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// True for the first byte of a four-byte character, one beyond U+FFFF.
constexpr bool fourByteLead(char byte) { return static_cast<unsigned char>(byte) >= 0xF0; }

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool valid(std::string_view text);

// The longest prefix of at most `maxBytes` bytes that does not end inside a character.
std::string_view cut(std::string_view text, std::size_t maxBytes);

// Copies `text` cut to `maxBytes` bytes.
inline std::string cutCopy(std::string_view text, std::size_t maxBytes) {
    return std::string{cut(text, maxBytes)};
}

// Writes `text`, cut so that it and a terminating NUL fit `capacity` bytes, into `out`;
// returns the number of text bytes written. Nothing is written when capacity is 0.
std::size_t copyTerminated(std::string_view text, char* out, std::size_t capacity);

} // namespace base::utf8
