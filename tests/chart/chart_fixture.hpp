// Small fixtures for chart tests: series of simple bars and a chart laid out as a painted frame
// would leave it (an 800-point plot from y 112 to 512).
#pragma once

#include "chart/chart.hpp"

#include <memory>
#include <vector>

namespace chart::testing {

inline constexpr std::int64_t day = 86400;
inline constexpr double paneWidth = 904;  // plot width 800
inline constexpr double paneHeight = 584; // plot height 400 between insets 112 and 72

inline std::shared_ptr<history::series::Series> seriesOf(std::size_t count, std::int64_t start = 10 * day,
                                                         std::int64_t step = day,
                                                         std::uint64_t revision = 1) {
    auto series = std::make_shared<history::series::Series>();
    for (std::size_t i = 0; i < count; ++i) {
        const double close = 100 + static_cast<double>(i % 7);
        series->bars.push_back(
            {start + static_cast<std::int64_t>(i) * step, close - 1, close + 2, close - 3, close, 10});
        series->sources.push_back(market::data_source::Source::hyperliquid);
    }
    series->revision = revision;
    return series;
}

inline std::shared_ptr<history::series::Series> seriesOfCloses(const std::vector<double>& closes,
                                                               std::int64_t step = day) {
    auto series = std::make_shared<history::series::Series>();
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const double c = closes[i];
        series->bars.push_back({static_cast<std::int64_t>(i) * step, c, c, c, c, 1});
        series->sources.push_back(market::data_source::Source::hyperliquid);
    }
    series->revision = 1;
    return series;
}

// A chart whose first frame has been painted with these bars, showing prices 0..200.
inline chart::State framed(const std::shared_ptr<const history::series::Series>& series) {
    chart::State state;
    state.synchronize(paneWidth, paneHeight, series);
    state.scale = {0, 200, 400, 112, false};
    return state;
}

} // namespace chart::testing
