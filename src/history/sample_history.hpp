// Offline bars: a deterministic series of plausible bars around a security's reference level, so
// every pane can be shown without a network.
#pragma once

#include "base/result.hpp"
#include "market/market_types.hpp"
#include "market/securities.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace history::sample_history {

using base::Error;
using base::Result;
using market::market_types::Bar;
using market::market_types::Timeframe;

inline constexpr std::size_t maxSampleBars = 2000;

// Bars in ascending time order ending at the bucket of `now` (Unix seconds). The series depends
// only on the security's key, class, contract and sample level, the preset, the timeframe and now.
// `InvalidSelection` for a security beyond the registry, a range index above 8, or now before
// 1970-01-02 or beyond 9999; `OutOfMemory`.
Result<std::vector<Bar>> sampleHistory(const market::securities::Registry& registry, std::size_t security,
                                       std::size_t rangeIndex, Timeframe timeframe, std::int64_t now);

} // namespace history::sample_history
