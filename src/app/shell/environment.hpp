// What the process takes from its environment, read once at start, and the two clocks the core
// runs on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Thirty minutes between automatic disclosure refreshes unless the environment says otherwise.
inline constexpr std::int64_t defaultRefreshSeconds = std::int64_t{30} * 60;

struct Environment {
    // TR_FPS present, whatever its value.
    bool frameTiming = false;
    // TR_CONGRESS_REFRESH_MIN × 60; 0 switches the automatic refresh off.
    std::int64_t refreshSeconds = defaultRefreshSeconds;
    // QIV_KESTO_OFFLINE exactly "1".
    bool offline = false;
    // HOME, where an older install kept its disclosure store.
    std::optional<std::string> home;
};

// Looks a variable up; none when it is absent.
using Lookup = std::optional<std::string_view> (*)(const char* name);

std::optional<std::string_view> processVariable(const char* name);
Environment readEnvironment(Lookup lookup = processVariable);

// An optional "+" and decimal digits, nothing else, whose product with 60 fits 64 bits; anything
// else gives the default.
std::int64_t parseRefreshMinutes(std::optional<std::string_view> text);

// Wall-clock Unix seconds and the monotonic media clock in seconds. Tests replace them.
struct Clock {
    std::int64_t (*unixSeconds)() = systemUnixSeconds;
    double (*mediaSeconds)() = systemMediaSeconds;
    // Wall-clock Unix milliseconds, for stream receipt times.
    std::uint64_t (*unixMilliseconds)() = systemUnixMilliseconds;

    static std::int64_t systemUnixSeconds();
    static double systemMediaSeconds();
    static std::uint64_t systemUnixMilliseconds();
};

} // namespace app
