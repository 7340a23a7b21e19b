#include "chart/study_draw.hpp"

#include "chart/chart_axes.hpp"
#include "chart/plot_print.hpp"
#include "ui/metrics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart::study_draw {
namespace {

using canvas::Face;
using study_values::StudyPoint;
using ui::Weight;

constexpr double studyLineWidth = 1.2;
constexpr std::uint32_t bandAlpha = 0x90;
constexpr std::uint32_t histogramAlpha = 0xA0;
constexpr std::size_t separatorEntry = 8;
constexpr std::size_t gridEntry = 9;
constexpr std::size_t secondaryText = 3;
constexpr std::size_t negativeEntry = 7;
constexpr std::size_t positiveEntry = 6;
constexpr std::size_t maxComparisonLabel = 320;
constexpr std::size_t maxSubPanes = 3;

// A bucket of bars is drawn as the envelope of its first, lowest, highest and last value.
constexpr std::size_t envelopePoints = 4;
constexpr std::size_t lowestPoint = 1;
constexpr std::size_t highestPoint = 2;
constexpr std::size_t lastPoint = 3;

constexpr Color32 macdLineDark = 0x64D2FFFF, macdLineLight = 0x007ACCFF;
constexpr Color32 macdSignalDark = 0xFFB000FF, macdSignalLight = 0xB26800FF;
constexpr int valueDigits = 2;
constexpr int axisDigits = 1;

// A sub-pane: the RSI's two levels as fractions of the pane's height from the top, the axis labels
// right of the plot (kept clear of the pane's edges) and its legend.
constexpr double rsiUpperLevel = 0.7;
constexpr double rsiLowerLevel = 0.3;
constexpr std::size_t axisTicks = 3;
constexpr double axisGap = 10;
constexpr double axisTopClearance = 8;
constexpr double axisBottomClearance = 4;
constexpr double axisTextRise = 5;
constexpr double axisTextSize = 9;
constexpr double legendTop = 3;
constexpr double legendSize = 9;
constexpr double failureSize = 10;

struct Run {
    std::array<IndexedValue, envelopePoints> points{}; // first, lowest, highest, last
    bool any = false;

    void add(std::size_t index, double value) {
        if (!any) {
            points = {{{index, value}, {index, value}, {index, value}, {index, value}}};
            any = true;
            return;
        }
        if (value < points[lowestPoint].value) points[lowestPoint] = {index, value};
        if (value > points[highestPoint].value) points[highestPoint] = {index, value};
        points[lastPoint] = {index, value};
    }
};

bool isOscillator(const chart_studies::Spec& spec) {
    return std::holds_alternative<chart_studies::Rsi>(spec) ||
           std::holds_alternative<chart_studies::Macd>(spec);
}

std::span<const StudyPoint> studyPoints(const chart::State& state, std::size_t k) {
    const auto& cache = state.studyCache;
    return {cache.points.data() + k * cache.bars, cache.bars};
}

// Opens the native layer of study k's series in its sub-pane of `scale`, which changes with the
// data, view, scale and reveal alone: true when the copy kept of it was drawn. The series drawn
// otherwise end with layerEnd.
bool layerBegin(const chart_frame::Frame& frame, const chart::State& state, std::size_t k,
                const Scale& scale) {
    if (!plot_print::keeps(state)) return false;
    base::Hasher print = plot_print::common(frame, state);
    plot_print::scale(print, scale);
    print.u64(k);
    return frame.canvas.layerBegin(print.value(), chart::plotLeft, scale.origin, frame.plotWidth,
                                   scale.extent);
}

void layerEnd(const chart_frame::Frame& frame, const chart::State& state) {
    if (plot_print::keeps(state)) frame.canvas.layerEnd();
}

Color32 macdLine(const ui::theme::Palette& palette) { return palette.dark ? macdLineDark : macdLineLight; }
Color32 macdSignal(const ui::theme::Palette& palette) {
    return palette.dark ? macdSignalDark : macdSignalLight;
}

} // namespace

Color32 studyColor(const ui::theme::Palette& palette, std::size_t k) {
    constexpr std::array<std::size_t, 5> cycle = {5, 6, 7, 3, 4};
    return canvas::entry(palette, cycle[k % cycle.size()]);
}

void paintEnvelope(const chart_frame::Frame& frame, std::span<const IndexedValue> points, SeriesPen& pen,
                   Color32 color, const Scale& scale, double lineWidth) {
    std::array<IndexedValue, envelopePoints> ordered{};
    const std::size_t n = std::min(points.size(), ordered.size());
    // In bar order, equal bars keeping their order: an insertion sort, which for four points needs
    // neither the buffer nor the calls of a general stable sort.
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = i;
        for (; at > 0 && ordered[at - 1].index > points[i].index; --at) ordered[at] = ordered[at - 1];
        ordered[at] = points[i];
    }
    const double cutX =
        std::isfinite(frame.lineCut)
            ? chart::plotLeft + frame.plotWidth * (frame.lineCut - frame.first) / frame.visible
            : std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && ordered[i].index == ordered[i - 1].index) continue;
        const double x = frame.x(static_cast<double>(ordered[i].index));
        const double y = scale.y(ordered[i].value);
        if (pen.valid) {
            if (x <= cutX) {
                frame.canvas.line(color, pen.x, pen.y, x, y, lineWidth);
            } else if (pen.x < cutX) {
                const double t = (cutX - pen.x) / (x - pen.x);
                frame.canvas.line(color, pen.x, pen.y, cutX, pen.y + t * (y - pen.y), lineWidth);
            }
        }
        pen = {x, y, true};
    }
}

void paintSeries(const chart_frame::Frame& frame, std::size_t count, const ValueAt& valueAt, Color32 color,
                 const Scale& scale, double lineWidth, const Extents* extents) {
    const std::size_t begin = frame.firstIndex > 0 ? frame.firstIndex - 1 : 0;
    const std::size_t end = std::min(frame.endIndex + 1, count);
    if (begin >= end) return;
    const std::size_t length = end - begin;
    std::size_t bucket = 1;
    if (std::isfinite(frame.visible) && frame.visible > 0 && frame.plotWidth > 0)
        bucket = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(frame.visible / frame.plotWidth)),
                                         1, length);

    SeriesPen pen;
    for (std::size_t start = begin; start < end; start += bucket) {
        const std::size_t stop = std::min(start + bucket, end);
        if (extents && extents->size() >= stop && stop - start > envelopePoints) {
            const range_index::Extent extent = extents->query(
                start, stop, [&](std::size_t i) { return range_index::Extent::of(i, valueAt(i)); });
            if (!extent.gap) {
                const std::array<IndexedValue, envelopePoints> points = {
                    {{start, valueAt(start)},
                     {extent.lowestIndex, extent.lowest},
                     {extent.highestIndex, extent.highest},
                     {stop - 1, valueAt(stop - 1)}}};
                paintEnvelope(frame, points, pen, color, scale, lineWidth);
                continue;
            }
        }
        Run before; // up to the first gap
        Run after;  // after the last gap
        bool gap = false;
        for (std::size_t i = start; i < stop; ++i) {
            const double value = valueAt(i);
            if (!std::isfinite(value)) {
                gap = true;
                after = {};
                continue;
            }
            (gap ? after : before).add(i, value);
        }
        if (before.any) paintEnvelope(frame, before.points, pen, color, scale, lineWidth);
        if (gap) pen.valid = false;
        if (after.any) paintEnvelope(frame, after.points, pen, color, scale, lineWidth);
    }
}

std::optional<double> comparisonClose(std::span<const Bar> comparison, std::int64_t time) {
    const auto after = std::ranges::upper_bound(comparison, time, {}, &Bar::time);
    if (after == comparison.begin()) return std::nullopt;
    return (after - 1)->close;
}

std::optional<double> comparisonFactor(const chart_frame::Frame& frame,
                                       const chart::ComparisonCache& comparison) {
    const std::vector<double>& closes = comparison.closes;
    for (std::size_t i = frame.firstIndex; i < std::min(frame.endIndex, closes.size()); ++i) {
        const double close = frame.bars[i].close;
        const double other = closes[i];
        if (std::isfinite(close) && close != 0 && std::isfinite(other) && other != 0) return close / other;
    }
    return std::nullopt;
}

void paintOverlays(const chart_frame::Frame& frame, const chart::State& state) {
    if (!state.studyCache.valid) return;
    const chart_studies::List& list = state.studyCache.studies;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (isOscillator(list[k])) continue;
        const std::span<const StudyPoint> points = studyPoints(state, k);
        const chart::StudyExtents& extents = state.studyCache.extents[k];
        const Color32 color = studyColor(frame.palette, k);
        paintSeries(
            frame, points.size(), [&](std::size_t i) { return points[i].value; }, color, frame.scale,
            studyLineWidth, &extents.value);
        if (!std::holds_alternative<chart_studies::Bollinger>(list[k])) continue;
        const Color32 band = canvas::withAlpha(color, bandAlpha);
        paintSeries(
            frame, points.size(), [&](std::size_t i) { return points[i].upper; }, band, frame.scale,
            studyLineWidth, &extents.upper);
        paintSeries(
            frame, points.size(), [&](std::size_t i) { return points[i].lower; }, band, frame.scale,
            studyLineWidth, &extents.lower);
    }
}

void paintComparison(const chart_frame::Frame& frame, const chart::State& state, double factor) {
    const std::vector<double>& closes = state.comparisonCache.closes;
    if (factor > 0) {
        paintSeries(
            frame, closes.size(), [&](std::size_t i) { return factor * closes[i]; },
            canvas::entry(frame.palette, negativeEntry), frame.scale, studyLineWidth,
            &state.comparisonCache.extent);
    } else {
        // A negative factor turns the extremes over, so the summaries do not apply.
        paintSeries(
            frame, closes.size(), [&](std::size_t i) { return factor * closes[i]; },
            canvas::entry(frame.palette, negativeEntry), frame.scale, studyLineWidth);
    }
}

std::string comparisonLabel(const chart_frame::Frame& frame, const chart::State& state,
                            std::optional<double> factor) {
    const std::span<const Bar> comparison =
        state.comparisonBars ? state.comparisonBars->view() : std::span<const Bar>{};
    const Bar& legend = frame.bars[frame.legendBar];
    const std::optional<double> c = comparisonClose(comparison, legend.time);
    std::string text = "CMP " + state.comparisonSymbol;
    if (!c || !std::isfinite(*c)) {
        text += " · price unavailable";
    } else if (factor && std::isfinite(legend.close) && legend.close != 0) {
        const double percent = (*factor * *c / legend.close - 1) * 100;
        text += "  " + canvas::fixed(*c, valueDigits) + "  (" + (percent >= 0 ? "+" : "") +
                canvas::fixed(percent, valueDigits) + "% vs " +
                (state.securityKey.empty() ? std::string{"chart"} : state.securityKey) + ")";
    } else {
        text += "  " + canvas::fixed(*c, valueDigits) + "  (relative unavailable)";
    }
    return text.size() <= maxComparisonLabel ? text : std::string{"Comparison unavailable"};
}

void paintOscillatorAxis(const chart_frame::Frame& frame, const Scale& scale, double x, double top) {
    const chart_axes::PriceTicks ticks = chart_axes::priceTicks(axisTicks, scale.lo, scale.hi);
    for (std::size_t i = 0; i < ticks.count; ++i) {
        const double y = scale.extent * (scale.hi - ticks.values[i]) / (scale.hi - scale.lo);
        if (!(y > axisTopClearance && y < scale.extent - axisBottomClearance)) continue;
        frame.canvas.text(Weight::regular, Face::mono, canvas::entry(frame.palette, secondaryText),
                          canvas::fixed(ticks.values[i], axisDigits), x, top + y - axisTextRise,
                          axisTextSize);
    }
}

void paintSubPanes(const chart_frame::Frame& frame, const chart::State& state) {
    if (!state.studyCache.valid || frame.subCount == 0) return;
    const auto& c = frame.canvas;
    const chart_studies::List& list = state.studyCache.studies;
    const double height = frame.subHeight;
    std::size_t pane = 0;
    for (std::size_t k = 0; k < list.size() && pane < std::min(frame.subCount, maxSubPanes); ++k) {
        if (!isOscillator(list[k])) continue;
        const double top = frame.priceBottom() + static_cast<double>(pane++) * height;
        const std::span<const StudyPoint> points = studyPoints(state, k);
        const StudyPoint& legend = frame.legendBar < points.size() ? points[frame.legendBar] : StudyPoint{};
        c.line(canvas::entry(frame.palette, separatorEntry), chart::plotLeft, top, frame.plotRight(), top,
               ui::metrics::hairline);
        const Color32 grid = canvas::entry(frame.palette, gridEntry);
        std::string label = chart_studies::label(list[k]);

        if (std::holds_alternative<chart_studies::Rsi>(list[k])) {
            const Scale scale{0, 100, height, top, false};
            for (const double level : {rsiUpperLevel, rsiLowerLevel})
                c.line(grid, chart::plotLeft, top + level * height, frame.plotRight(), top + level * height,
                       ui::metrics::hairline);
            paintOscillatorAxis(frame, scale, frame.plotRight() + axisGap, top);
            c.clip(chart::plotLeft, top, frame.plotWidth, height);
            if (!layerBegin(frame, state, k, scale)) {
                paintSeries(
                    frame, points.size(), [&](std::size_t i) { return points[i].value; },
                    studyColor(frame.palette, k), scale, studyLineWidth, &state.studyCache.extents[k].value);
                layerEnd(frame, state);
            }
            c.unclip();
            label +=
                std::isnan(legend.value) ? " · warming up" : " " + canvas::fixed(legend.value, valueDigits);
        } else {
            const chart::StudyExtents& extents = state.studyCache.extents[k];
            const std::size_t end = std::min(frame.endIndex, points.size());
            const auto extentOf = [&](const Extents& pyramid, double StudyPoint::* field) {
                return pyramid.query(frame.firstIndex, end, [&](std::size_t i) {
                    return range_index::Extent::of(i, points[i].*field);
                });
            };
            const range_index::Extent all =
                range_index::merge(range_index::merge(extentOf(extents.value, &StudyPoint::value),
                                                      extentOf(extents.signal, &StudyPoint::signal)),
                                   extentOf(extents.histogram, &StudyPoint::histogram));
            double lo = all.lowest;
            double hi = all.highest;
            if (!(lo <= hi)) {
                lo = -1;
                hi = 1;
            }
            const double pad = std::max(std::max(std::fabs(hi - lo), std::fabs(hi) * 1e-4), 1e-9) * 0.1;
            const Scale scale{lo - pad, hi + pad, height, top, false};
            const double zero = scale.y(0);
            c.line(grid, chart::plotLeft, zero, frame.plotRight(), zero, ui::metrics::hairline);
            paintOscillatorAxis(frame, scale, frame.plotRight() + axisGap, top);
            c.clip(chart::plotLeft, top, frame.plotWidth, height);
            const bool kept = layerBegin(frame, state, k, scale);
            const std::size_t b = frame.bucket;
            const double width = std::max(frame.spacing() * static_cast<double>(b) * 0.7, 1.0);
            const std::size_t begin = frame.firstIndex - frame.firstIndex % b;
            for (std::size_t start = begin; !kept && start < std::min(frame.endIndex, points.size());
                 start += b) {
                const std::size_t stop = std::min({start + b, frame.endIndex, points.size()});
                const range_index::Extent bucket = extents.histogram.query(start, stop, [&](std::size_t i) {
                    return range_index::Extent::of(i, points[i].histogram);
                });
                if (bucket.empty()) continue;
                const double low = bucket.lowest;
                const double high = bucket.highest;
                const double mid = (static_cast<double>(start) + static_cast<double>(stop - 1)) / 2;
                const double r = frame.reveal(mid);
                const double x = frame.x(mid) - width / 2;
                // The bucket's extremes, each a bar from the zero line growing with the reveal.
                const auto bar = [&](double h) {
                    const double y = zero + (scale.y(h) - zero) * r;
                    const std::size_t tone = h < 0 ? negativeEntry : positiveEntry;
                    c.rect(canvas::withAlpha(canvas::entry(frame.palette, tone), histogramAlpha), x,
                           std::min(zero, y), width, std::max(std::fabs(y - zero), 1.0));
                };
                bar(low);
                if (high != low) bar(high);
            }
            if (!kept) {
                paintSeries(
                    frame, points.size(), [&](std::size_t i) { return points[i].value; },
                    macdLine(frame.palette), scale, studyLineWidth, &extents.value);
                paintSeries(
                    frame, points.size(), [&](std::size_t i) { return points[i].signal; },
                    macdSignal(frame.palette), scale, studyLineWidth, &extents.signal);
                layerEnd(frame, state);
            }
            c.unclip();
            if (std::isfinite(legend.signal)) {
                label += " M " + canvas::fixed(legend.value, valueDigits) + " S " +
                         canvas::fixed(legend.signal, valueDigits) + " H " +
                         canvas::fixed(legend.histogram, valueDigits);
            } else if (std::isfinite(legend.value)) {
                label += " " + canvas::fixed(legend.value, valueDigits);
            } else {
                label += " · warming up";
            }
        }
        c.text(Weight::regular, Face::mono, canvas::entry(frame.palette, secondaryText), label,
               chart::plotLeft, top + legendTop, legendSize);
    }
}

void paintFailure(const chart_frame::Frame& frame, const chart::State& state) {
    if (!state.calculationUnavailable) return;
    frame.canvas.text(Weight::medium, Face::proportional, canvas::entry(frame.palette, negativeEntry),
                      "Indicator calculation unavailable", chart::plotLeft, frame.plotTop + legendTop,
                      failureSize);
}

} // namespace chart::study_draw
