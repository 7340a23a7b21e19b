#include "chart/plot_print.hpp"

#include "chart/chart_studies.hpp"

#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

namespace chart::plot_print {
namespace {

void doubles(base::Hasher& print, std::initializer_list<double> values) {
    for (const double value : values) print.u64(std::bit_cast<std::uint64_t>(value));
}

// A series by its identity and revision: revisions never repeat within a store, and the caches
// hold the series they were built from, so an address is never taken for another series.
void series(base::Hasher& print, const std::shared_ptr<const chart::Series>& held) {
    print.u64(reinterpret_cast<std::uintptr_t>(held.get()));
    print.u64(held ? held->revision : 0);
    print.u64(held ? held->view().size() : 0);
}

} // namespace

bool keeps(const chart::State& state) {
    return !state.showHeatmap && !state.showProfile && !state.showFootprint;
}

base::Hasher common(const chart_frame::Frame& frame, const chart::State& state) {
    base::Hasher print;
    doubles(print, {frame.canvas.verticalScale(), frame.plotWidth, frame.first, frame.visible,
                    frame.revealProgress, frame.cutoff, frame.lineCut, frame.soft});
    for (const std::uint64_t value : {std::uint64_t{frame.firstIndex}, std::uint64_t{frame.endIndex},
                                      std::uint64_t{frame.bucket}, std::uint64_t{frame.palette.dark}})
        print.u64(value);
    for (const ui::Color32 colour : frame.palette.entries()) print.u64(colour);
    series(print, state.bars);
    const chart::StudyCache& studies = state.studyCache;
    print.u64(studies.valid);
    series(print, studies.series);
    print.u64(static_cast<std::uint64_t>(studies.anchor));
    for (const chart_studies::Spec& spec : studies.studies.items()) {
        const std::string label = chart_studies::label(spec);
        print.u64(spec.index());
        print.bytes(label);
    }
    return print;
}

void scale(base::Hasher& print, const chart::Scale& scale) {
    doubles(print, {scale.lo, scale.hi, scale.extent, scale.origin});
    print.u64(scale.log);
}

std::uint64_t price(const chart_frame::Frame& frame, const chart::State& state,
                    std::span<const std::uint64_t> footprinted, std::optional<double> factor) {
    base::Hasher print = common(frame, state);
    scale(print, frame.scale);
    doubles(print,
            {frame.plotTop, frame.priceHeight, factor.value_or(std::numeric_limits<double>::quiet_NaN())});
    print.u64(static_cast<std::uint64_t>(state.chartType));
    print.bytes({reinterpret_cast<const char*>(footprinted.data()), footprinted.size_bytes()});
    const chart::ComparisonCache& comparison = state.comparisonCache;
    series(print, comparison.main);
    series(print, comparison.comparison);
    return print.value();
}

} // namespace chart::plot_print
