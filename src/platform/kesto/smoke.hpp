// The smoke run: QIV_KESTO_SMOKE_SECS makes the application shrink its window, restore it and
// quit on its own, so a start-up can be checked without a person.
#pragma once

#include <optional>
#include <string_view>

namespace kesto::smoke {

inline constexpr int minSeconds = 1;
inline constexpr int maxSeconds = 600;

// One decimal integer from 1 to 600, with an optional sign and blanks around it; none otherwise.
std::optional<int> parseSeconds(std::string_view text);

// When the three steps happen, in seconds after launch.
struct Schedule {
    double compact;
    double restore;
    double quit;
};
Schedule scheduleFor(int seconds);

} // namespace kesto::smoke
