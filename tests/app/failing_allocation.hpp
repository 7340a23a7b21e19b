// Running out of memory at one chosen allocation: while a Guard lives, an allocation of exactly
// its size fails with std::bad_alloc, and every other allocation goes on as usual. The program
// that links failing_allocation.cpp has its global operator new replaced for this.
#pragma once

#include <cstddef>

namespace failing_allocation {

extern std::size_t failingSize;

struct Guard {
    explicit Guard(std::size_t size) { failingSize = size; }
    ~Guard() { failingSize = 0; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

} // namespace failing_allocation
