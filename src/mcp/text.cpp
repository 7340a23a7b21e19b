#include "mcp/text.hpp"

#include <cstdint>

namespace mcp::text {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

bool isUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t low = 0; // smallest code point of this length, to refuse overlong forms
        std::uint32_t code = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, low = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, low = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, low = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if (!isContinuation(p[i])) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += length;
    }
    return true;
}

std::size_t codePoints(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) count += !isContinuation(static_cast<unsigned char>(byte));
    return count;
}

bool isEncodable(std::string_view text) {
    // A surrogate is ED followed by A0..BF; a real character never has that pair of bytes.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0)
            return false;
    }
    return true;
}

bool isSingleLine(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (byte < 0x20 || byte == 0x7F) return false;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) return false;                     // U+0080..U+009F
        if (byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) return false; // U+2028, U+2029
    }
    return true;
}

bool isVisibleAscii(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E) return false;
    }
    return true;
}

} // namespace mcp::text
