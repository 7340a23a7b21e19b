// Fixed-capacity inline texts for venue fields: names, addresses, ids and decimal texts. A Text<N>
// holds at most N-1 bytes of UTF-8 without control bytes, always followed by zero bytes, so
// records holding them copy and compare byte for byte.
#pragma once

#include "base/result.hpp"
#include "base/utf8.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace trading::crypto_protocol {

// True when every byte is printable: none below 0x20 and no DEL (0x7F).
inline bool noControlBytes(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// The acceptance rule of every bounded venue text: at most `capacity` bytes, valid UTF-8, no
// control byte.
inline bool acceptableText(std::string_view text, std::size_t capacity) {
    return text.size() <= capacity && noControlBytes(text) && base::utf8::valid(text);
}

template <std::size_t N>
class Text {
    static_assert(N >= 2);

public:
    static constexpr std::size_t capacity = N - 1;

    Text() = default;

    // A text holding `text`, or `InvalidText`.
    static base::Result<Text> from(std::string_view text) {
        Text result;
        TRY(result.set(text));
        return result;
    }

    // Replaces the content; on `InvalidText` (too long, not UTF-8, a control byte) the old content
    // stays.
    base::Result<void> set(std::string_view text) {
        if (!acceptableText(text, capacity)) return base::fail(base::Error::InvalidText);
        // An empty view may have no data at all, which memcpy must not be given.
        if (!text.empty()) std::memcpy(bytes_.data(), text.data(), text.size());
        std::memset(bytes_.data() + text.size(), 0, N - text.size());
        len_ = text.size();
        return {};
    }

    void clear() { *this = Text{}; }

    std::string_view view() const { return {bytes_.data(), static_cast<std::size_t>(len_)}; }
    std::string str() const { return std::string{view()}; }
    std::size_t size() const { return static_cast<std::size_t>(len_); }
    bool empty() const { return len_ == 0; }

    friend bool operator==(const Text&, const Text&) = default;
    friend bool operator==(const Text& text, std::string_view other) { return text.view() == other; }

private:
    std::uint64_t len_ = 0;
    std::array<char, N> bytes_{};
};

// A wallet or contract address: "0x" and 40 hexadecimal digits, with room to refuse a longer text
// rather than cut it.
using Address = Text<44>;

} // namespace trading::crypto_protocol
