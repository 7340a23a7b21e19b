// The bars of one candle series as the history store shares them: charts, comparisons and studies
// hold a series by shared ownership and notice changes by its revision, never by an address.
#pragma once

#include "market/data_source.hpp"
#include "market/market_types.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace history::series {

using market::data_source::Source;
using market::market_types::Bar;

struct Series {
    std::vector<Bar> bars;       // ascending by time, unique times
    std::vector<Source> sources; // one per bar, never mixed
    // Changes with every change of the bars; unique across all series of one store, so a cache
    // keyed by it can never mistake one series' bars for another's. 0 only for a series that
    // never held bars.
    std::uint64_t revision = 0;

    std::span<const Bar> view() const { return bars; }
    bool empty() const { return bars.empty(); }
    std::size_t size() const { return bars.size(); }
};

// What a series looked like before a change, for callers that keep views steady.
struct Shape {
    std::size_t count = 0;
    std::int64_t firstTime = 0; // meaningful when count > 0
    std::int64_t lastTime = 0;
    std::uint64_t revision = 0;

    static Shape of(const Series& series) {
        if (series.bars.empty()) return {0, 0, 0, series.revision};
        return {series.bars.size(), series.bars.front().time, series.bars.back().time, series.revision};
    }
};

} // namespace history::series
