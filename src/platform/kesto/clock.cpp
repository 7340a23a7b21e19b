#include "platform/kesto/clock.hpp"

#include "boundary/kesto.h"

namespace kesto::clock {

std::size_t format(const std::tm& time, bool withDate, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return 0;
    const std::size_t written = std::strftime(out, size, withDate ? "%a %d %b %H:%M:%S" : "%H:%M:%S", &time);
    if (written == 0) out[0] = '\0';
    return written;
}

} // namespace kesto::clock

extern "C" size_t kesto_clock(char* out, size_t size, int32_t withDate) {
    if (out == nullptr || size == 0) return 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) {
        out[0] = '\0';
        return 0;
    }
    return kesto::clock::format(local, withDate != 0, out, size);
}
