#include "platform/kesto/secret.hpp"

#include <algorithm>
#include <string.h>

namespace kesto {

void WipeMemory(void* data, std::size_t size) {
    if (data != nullptr) ::explicit_bzero(data, size);
}

Secret::Secret(std::span<const std::uint8_t, size> bytes) { std::ranges::copy(bytes, bytes_.begin()); }

} // namespace kesto
