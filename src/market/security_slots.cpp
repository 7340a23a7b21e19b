#include "market/security_slots.hpp"

#include <limits>
#include <stdexcept>
#include <new>

namespace market::security_slots {

Slots::Slots() : slots_(securities::builtinCount) {}

Result<void> Slots::ensure(std::size_t count) try {
    if (count <= slots_.size()) return {};
    if (slots_.capacity() < count) {
        constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
        const std::size_t half = count / 2;
        const std::size_t grown = count > most - half - 1 ? most : count + half + 1;
        slots_.reserve(grown);
    }
    slots_.resize(count);
    return {};
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
} catch (const std::length_error&) {
    return base::fail(Error::OutOfMemory);
}

} // namespace market::security_slots
