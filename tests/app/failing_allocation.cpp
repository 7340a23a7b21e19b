#include "app/failing_allocation.hpp"

#include <cstdlib>
#include <new>

namespace failing_allocation {
std::size_t failingSize = 0;
} // namespace failing_allocation

void* operator new(std::size_t size) {
    if (size != 0 && size == failing_allocation::failingSize) throw std::bad_alloc{};
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc{};
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
