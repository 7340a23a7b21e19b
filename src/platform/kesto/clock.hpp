// The clock text of the status strip.
#pragma once

#include <cstddef>
#include <ctime>

namespace kesto::clock {

// Writes the time as "%H:%M:%S", or "%a %d %b %H:%M:%S" with the date, NUL-terminated; returns
// the bytes written without the NUL. A text that does not fit leaves an empty string and 0.
std::size_t format(const std::tm& time, bool withDate, char* out, std::size_t size);

} // namespace kesto::clock
