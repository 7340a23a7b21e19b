#include "platform/kesto/secret.hpp"

#include <algorithm>
#include <string.h> // NOLINT(modernize-deprecated-headers): explicit_bzero is declared by the C header alone

namespace kesto {

void WipeMemory(void* data, std::size_t size) {
    if (data != nullptr) ::explicit_bzero(data, size);
}

Secret::Secret(std::span<const std::uint8_t, size> bytes) { std::ranges::copy(bytes, bytes_.begin()); }

} // namespace kesto
