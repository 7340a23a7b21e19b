// The numbers a chart's studies draw: SMA, EMA, VWAP, Bollinger bands, RSI and MACD per bar,
// computed over the whole series once per change of its bars, study list or VWAP anchor.
#pragma once

#include "base/result.hpp"
#include "chart/chart_studies.hpp"
#include "market/market_types.hpp"

#include <boost/describe/enum.hpp>

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace chart::study_values {

using base::Error;
using base::Result;
using market::market_types::Bar;

// Where VWAP restarts: every UTC day, calendar month or calendar year.
enum class VwapAnchor : std::uint8_t { day, month, year };
BOOST_DESCRIBE_ENUM(VwapAnchor, day, month, year)

inline constexpr double notYet = std::numeric_limits<double>::quiet_NaN();

// One study at one bar; NaN until the study has enough bars. value is the SMA, EMA, VWAP,
// Bollinger middle, RSI or MACD line; the bands are Bollinger's, signal and histogram MACD's.
struct StudyPoint {
    double value = notYet;
    double upper = notYet;
    double lower = notYet;
    double signal = notYet;
    double histogram = notYet;
};

// Study-major: all bars of study 0, then of study 1, and so on. The parameters' errors for an
// invalid study (nothing is computed), `OutOfMemory`.
Result<std::vector<StudyPoint>> compute(std::span<const Bar> bars, const chart_studies::List& studies,
                                        VwapAnchor anchor);

} // namespace chart::study_values
