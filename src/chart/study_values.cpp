#include "chart/study_values.hpp"

#include <chrono>
#include <cmath>
#include <new>
#include <variant>

namespace chart::study_values {
namespace {

using namespace chart_studies;

constexpr std::int64_t secondsPerDay = 86400;

// An exponential average seeded with the simple average of its first `period` inputs.
class SeededAverage {
public:
    explicit SeededAverage(std::uint64_t period)
        : period_(period), alpha_(2.0 / (static_cast<double>(period) + 1)) {}
    // The average after this input, or NaN while it is still being seeded.
    double add(double input) {
        if (seen_ < period_) {
            sum_ += input;
            if (++seen_ < period_) return notYet;
            value_ = sum_ / static_cast<double>(period_);
            return value_;
        }
        value_ = alpha_ * input + (1 - alpha_) * value_;
        return value_;
    }

private:
    std::uint64_t period_;
    double alpha_;
    std::uint64_t seen_ = 0;
    double sum_ = 0;
    double value_ = notYet;
};

void movingAverage(std::span<const Bar> bars, std::uint64_t period, std::span<StudyPoint> out,
                   std::optional<double> deviations) {
    double sum = 0;
    double squares = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double close = bars[i].close;
        sum += close;
        squares += close * close;
        if (i >= period) {
            const double leaving = bars[i - period].close;
            sum -= leaving;
            squares -= leaving * leaving;
        }
        if (i + 1 < period) continue;
        const double n = static_cast<double>(period);
        const double mean = sum / n;
        out[i].value = mean;
        if (deviations) {
            const double spread = *deviations * std::sqrt(std::max(squares / n - mean * mean, 0.0));
            out[i].upper = mean + spread;
            out[i].lower = mean - spread;
        }
    }
}

void exponential(std::span<const Bar> bars, std::uint64_t period, std::span<StudyPoint> out) {
    SeededAverage average{period};
    for (std::size_t i = 0; i < bars.size(); ++i) out[i].value = average.add(bars[i].close);
}

// Wilder's relative strength: averages of gains and losses seeded over the first `period` changes.
void relativeStrength(std::span<const Bar> bars, std::uint64_t period, std::span<StudyPoint> out) {
    const double n = static_cast<double>(period);
    double gains = 0;
    double losses = 0;
    for (std::size_t i = 1; i < bars.size(); ++i) {
        const double change = bars[i].close - bars[i - 1].close;
        const double gain = std::max(change, 0.0);
        const double loss = std::max(-change, 0.0);
        if (i <= period) {
            gains += gain;
            losses += loss;
            if (i < period) continue;
            gains /= n;
            losses /= n;
        } else {
            gains = ((n - 1) * gains + gain) / n;
            losses = ((n - 1) * losses + loss) / n;
        }
        out[i].value = losses != 0 ? 100 - 100 / (1 + gains / losses) : gains > 0 ? 100 : 50;
    }
}

void convergence(std::span<const Bar> bars, const Macd& macd, std::span<StudyPoint> out) {
    SeededAverage fast{macd.fast};
    SeededAverage slow{macd.slow};
    SeededAverage signal{macd.signal};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double f = fast.add(bars[i].close);
        const double s = slow.add(bars[i].close);
        if (!std::isfinite(f) || !std::isfinite(s)) continue;
        const double line = f - s;
        out[i].value = line;
        const double smoothed = signal.add(line);
        if (std::isfinite(smoothed)) {
            out[i].signal = smoothed;
            out[i].histogram = line - smoothed;
        }
    }
}

std::int64_t session(std::int64_t time, VwapAnchor anchor) {
    using namespace std::chrono;
    const std::int64_t day = time >= 0 ? time / secondsPerDay : (time - secondsPerDay + 1) / secondsPerDay;
    if (anchor == VwapAnchor::day) return day;
    const year_month_day date{sys_days{days{day}}};
    const std::int64_t year = static_cast<int>(date.year());
    return anchor == VwapAnchor::month ? year * 12 + static_cast<unsigned>(date.month()) : year;
}

void volumeWeighted(std::span<const Bar> bars, VwapAnchor anchor, std::span<StudyPoint> out) {
    double weighted = 0;
    double volume = 0;
    std::int64_t current = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& bar = bars[i];
        const std::int64_t key = session(bar.time, anchor);
        if (i == 0 || key != current) {
            weighted = 0;
            volume = 0;
            current = key;
        }
        const double typical = (bar.high + bar.low + bar.close) / 3;
        weighted += typical * bar.volume;
        volume += bar.volume;
        out[i].value = volume > 0 ? weighted / volume : typical;
    }
}

} // namespace

Result<std::vector<StudyPoint>> compute(std::span<const Bar> bars, const List& studies, VwapAnchor anchor) {
    for (const Spec& spec : studies.items()) TRY(validate(spec));
    const std::size_t n = bars.size();
    if (!studies.empty() && n > std::vector<StudyPoint>{}.max_size() / studies.size())
        return base::fail(Error::OutOfMemory);

    std::vector<StudyPoint> points;
    try {
        points.resize(n * studies.size());
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    for (std::size_t k = 0; k < studies.size(); ++k) {
        const std::span<StudyPoint> out{points.data() + k * n, n};
        std::visit(
            [&](const auto& spec) {
                using T = std::decay_t<decltype(spec)>;
                if constexpr (std::is_same_v<T, Sma>)
                    movingAverage(bars, spec.period, out, std::nullopt);
                else if constexpr (std::is_same_v<T, Ema>)
                    exponential(bars, spec.period, out);
                else if constexpr (std::is_same_v<T, Vwap>)
                    volumeWeighted(bars, anchor, out);
                else if constexpr (std::is_same_v<T, Bollinger>)
                    movingAverage(bars, spec.period, out, spec.deviations);
                else if constexpr (std::is_same_v<T, Rsi>)
                    relativeStrength(bars, spec.period, out);
                else
                    convergence(bars, spec, out);
            },
            studies[k]);
    }
    return points;
}

} // namespace chart::study_values
