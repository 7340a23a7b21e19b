// What every fuzz target asserts besides not crashing: a stated property holds, and a failure
// carries one of the named errors. A broken property prints what broke and aborts, which the
// fuzzer records as a finding with its input.
#pragma once

#include "base/error.hpp"
#include "base/result.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void broken(std::string_view what) {
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void require(bool holds, std::string_view what) {
    if (!holds) broken(what);
}

// A failure is one of the named errors, never none and never a number outside the list.
inline void named(base::Error error) {
    require(error != base::Error::none && !base::errorName(error).empty(), "failure without an error name");
}

template <typename T>
void namedIfFailed(const base::Result<T>& result) {
    if (!result) named(result.error());
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzz
