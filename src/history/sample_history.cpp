#include "history/sample_history.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <new>

namespace history::sample_history {
namespace {

using market::securities::SecurityClass;

constexpr std::int64_t secondsPerDay = 86400;
constexpr std::int64_t maxDays = 36525;
constexpr std::int64_t firstNow = secondsPerDay;
constexpr std::int64_t endOfTime = market::market_types::maxBarTime + 1;
// Monday is weekday 0: 1970-01-01 was a Thursday.
constexpr std::int64_t weekdayShift = 3;
constexpr std::int64_t saturday = 5;
constexpr std::uint64_t phaseSeed = 17;
constexpr std::uint64_t phaseMultiplier = 31;
constexpr std::uint64_t phaseCycle = 1000;

// Daily volatility of the sample walk, by SecurityClass.
constexpr std::array<double, 7> volatility = {0.035, 0.018, 0.018, 0.008, 0.055, 0.02, 0.035};

std::int64_t dayOfYear(std::int64_t unixSeconds) {
    using namespace std::chrono;
    const sys_days day{days{unixSeconds / secondsPerDay}};
    const year_month_day date{day};
    return (day - sys_days{date.year() / January / 1}).count() + 1;
}

bool quietVolume(SecurityClass securityClass) {
    return securityClass == SecurityClass::index || securityClass == SecurityClass::fx ||
           securityClass == SecurityClass::govt;
}

} // namespace

Result<std::vector<Bar>> sampleHistory(const market::securities::Registry& registry, std::size_t security,
                                       std::size_t rangeIndex, Timeframe timeframe, std::int64_t now) {
    using market::market_types::rangePresets;
    if (security >= registry.count() || rangeIndex >= rangePresets.size() || now < firstNow ||
        now >= endOfTime)
        return base::fail(Error::InvalidSelection);
    const market::securities::Symbol& symbol = registry.record(security);
    const auto& preset = rangePresets[rangeIndex];
    const std::int64_t days = preset.range == "ytd" ? dayOfYear(now) : preset.daysBack;
    if (days < 1 || days > maxDays) return base::fail(Error::InvalidSelection);

    const bool folded = timeframe == Timeframe::w1 || timeframe == Timeframe::mn1;
    const Timeframe generated = folded ? Timeframe::d1 : timeframe;
    const std::int64_t step = market::market_types::seconds(generated);
    const std::size_t target = static_cast<std::size_t>(
        std::max<std::int64_t>(std::min<std::int64_t>(days * secondsPerDay / step, maxSampleBars), 2));
    const bool skipWeekends =
        generated == Timeframe::d1 && !symbol.contract && symbol.securityClass != SecurityClass::crypto;

    try {
        std::vector<std::int64_t> times;
        times.reserve(target);
        const std::int64_t start = std::max<std::int64_t>(now - days * secondsPerDay, 0);
        for (std::int64_t t = market::market_types::bucket(generated, now);
             times.size() < target && t >= start && t >= 1; t -= step) {
            const std::int64_t weekday = (t / secondsPerDay + weekdayShift) % 7;
            if (skipWeekends && weekday >= saturday) continue;
            times.push_back(t);
        }
        std::ranges::reverse(times);

        std::uint64_t hash = phaseSeed;
        for (const char c : symbol.key) hash = hash * phaseMultiplier + static_cast<unsigned char>(c);
        const double phase = static_cast<double>(hash % phaseCycle);
        const double level = symbol.sampleLevel;
        const double vol = volatility[static_cast<std::size_t>(symbol.securityClass)];
        const double denominator = static_cast<double>(std::max<std::size_t>(times.size(), 2) - 1);
        const bool quiet = quietVolume(symbol.securityClass);

        std::vector<Bar> bars;
        bars.reserve(times.size());
        double previousClose = 0.85 * level;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double x = static_cast<double>(i);
            const double close = level * (0.85 + 0.15 * x / denominator + vol * std::sin(phase + 0.12 * x) +
                                          0.3 * vol * std::sin(phase + 0.73 * x));
            const double open = previousClose * (1 + 0.09 * vol * std::sin(1.7 * x));
            const double wick = level * vol * (0.1 + 0.07 * std::fabs(std::sin(0.6 * x)));
            const double volume = quiet ? 0
                                        : (12'000'000 + 16'000'000 * std::fabs(std::sin(0.37 * x))) *
                                              (1 + std::fabs(close - open) / wick);
            bars.push_back(
                {times[i], open, std::max(open, close) + wick, std::min(open, close) - wick, close, volume});
            previousClose = close;
        }
        if (!folded) return bars;

        // Daily bars folded into Monday weeks or calendar months.
        std::vector<Bar> periods;
        for (const Bar& day : bars) {
            const std::int64_t period = market::market_types::bucket(timeframe, day.time);
            if (!periods.empty() && periods.back().time == period) {
                Bar& held = periods.back();
                held.high = std::max(held.high, day.high);
                held.low = std::min(held.low, day.low);
                held.close = day.close;
                held.volume += day.volume;
            } else {
                periods.push_back({period, day.open, day.high, day.low, day.close, day.volume});
            }
        }
        return periods;
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
}

} // namespace history::sample_history
