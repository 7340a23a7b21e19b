#include "app/shell/environment.hpp"

#include <chrono>
#include <cstdlib>
#include <limits>

namespace app {

std::optional<std::string_view> processVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view{value};
}

std::int64_t parseRefreshMinutes(std::optional<std::string_view> text) {
    constexpr std::int64_t secondsPerMinute = 60;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / secondsPerMinute;
    if (!text) return defaultRefreshSeconds;
    std::string_view digits = *text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return defaultRefreshSeconds;
    std::int64_t minutes = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return defaultRefreshSeconds;
        const int digit = c - '0';
        if (minutes > (limit - digit) / 10) return defaultRefreshSeconds;
        minutes = minutes * 10 + digit;
    }
    return minutes * secondsPerMinute;
}

Environment readEnvironment(Lookup lookup) {
    return {
        .frameTiming = lookup("TR_FPS").has_value(),
        .refreshSeconds = parseRefreshMinutes(lookup("TR_CONGRESS_REFRESH_MIN")),
        .offline = lookup("QIV_KESTO_OFFLINE") == "1",
        .home = lookup("HOME").transform([](std::string_view home) { return std::string{home}; }),
    };
}

std::int64_t Clock::systemUnixSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

double Clock::systemMediaSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::uint64_t Clock::systemUnixMilliseconds() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

} // namespace app
