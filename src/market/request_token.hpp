// Request tokens: a TokenTag in the top byte names the owner of an asynchronous request or stream,
// and one process-wide 56-bit counter below it tells its requests apart.
#pragma once

#include "base/result.hpp"

#include <cstdint>

namespace market::request_token {

enum class TokenTag : std::uint8_t {
    cryptoRest = 0x00,
    history = 0x21,
    research = 0x22,
    monitor = 0x31, // market monitor requests and the main public stream
    publicStream = 0x31,
    fastBookStream = 0x32,
    congress = 0x61,
    cryptoStream = 0x77,
};

inline constexpr std::uint64_t counterLimit = (std::uint64_t{1} << 56) - 1;

inline constexpr TokenTag tagOf(std::uint64_t token) { return static_cast<TokenTag>(token >> 56); }

class Counter {
public:
    // The next token with the tag; `TokenExhausted` once the counter has reached 2^56 - 1.
    base::Result<std::uint64_t> next(TokenTag tag) {
        if (value_ >= counterLimit) return base::fail(base::Error::TokenExhausted);
        ++value_;
        return (std::uint64_t{static_cast<std::uint8_t>(tag)} << 56) | value_;
    }

    std::uint64_t value() const { return value_; }
    // For restoring or testing the counter's position.
    void set(std::uint64_t value) { value_ = value; }

private:
    std::uint64_t value_ = 0;
};

} // namespace market::request_token
