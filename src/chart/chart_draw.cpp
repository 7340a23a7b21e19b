#include "chart/chart_draw.hpp"

#include "chart/chart_axes.hpp"
#include "chart/chart_legend.hpp"
#include "chart/chart_orderflow.hpp"
#include "chart/plot_print.hpp"
#include "chart/study_draw.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace chart::chart_draw {
namespace {

using canvas::Face;
using chart::ChartType;
using chart::DragMode;
using chart::Reveal;
using chart::SmoothedScale;
using chart_frame::Frame;
using ui::Weight;

constexpr double revealSeconds = 0.7;
constexpr double smoothingSeconds = 0.07;
constexpr double frameSeconds = 1.0 / 60;
constexpr double maxSmoothingStep = 0.1;
constexpr double margin = 0.08;
constexpr double volumeRoom = 0.12;
constexpr double volumeHeight = 0.2;
constexpr double bodyWidth = 0.7;
// A sub-pane's height: this share of the plot, within the bounds (points); with the CVD pane all
// of them together take at most the second share.
constexpr double subPaneShare = 0.2;
constexpr double minSubPaneHeight = 50;
constexpr double maxSubPaneHeight = 160;
constexpr double subPanesWithDeltaShare = 0.72;
// A bar body is at most this wide where a footprint column is drawn, so that both cell halves show.
constexpr double footprintBodyWidth = 3;
constexpr std::uint32_t volumeAlpha = 0x59;
constexpr std::uint32_t areaAlpha = 0x19;
constexpr double tagWidth = 72;
constexpr double tagHeight = 20;
// The price tags right of the plot (last price and crosshair) and the ring round the last one.
constexpr double tagGap = 4;
constexpr double tagRadius = 2;
constexpr double tagTextInset = 9;
constexpr double tagTextRise = 5;
constexpr double tagTextSize = 10;
constexpr double ringOutset = 2;
constexpr double ringRadius = 3;
constexpr double ringWidth = 1.5;
// Dashes: the last price's line and the crosshair's two.
constexpr double lastPriceDash = 3;
constexpr double lastPricePeriod = 8;
constexpr double lastPriceLineWidth = 0.8;
constexpr double crosshairDash = 4;
constexpr double crosshairPeriod = 7;
constexpr double crosshairLineWidth = 0.8;
constexpr std::uint32_t crosshairVerticalAlpha = 0x90;
constexpr std::uint32_t crosshairHorizontalAlpha = 0x80;
// Bars: a candle's body is never thinner than this, and an OHLC bar's open and close ticks.
constexpr double minBodyHeight = 1.2;
constexpr double ohlcTickWidth = 1.2;
constexpr double closeLineWidth = 1.5;
// The centred message of an empty chart, and the prompt of a drawing tool being placed.
constexpr double messageInset = 16;
constexpr double promptX = 25;
constexpr double promptRise = 17;
constexpr double promptSize = 10;
// Until the view holds two bars to measure a step between.
constexpr std::int64_t defaultBarSeconds = 86400;
constexpr std::size_t panelEntry = 1;
constexpr std::size_t textEntry = 2;
constexpr std::size_t secondaryText = 3;
constexpr std::size_t accentEntry = 5;
constexpr std::size_t positiveEntry = 6;
constexpr std::size_t negativeEntry = 7;
constexpr std::size_t accentTint = 10;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double smallestNormal = std::numeric_limits<double>::min();

bool isOscillator(const chart_studies::Spec& spec) {
    return std::holds_alternative<chart_studies::Rsi>(spec) ||
           std::holds_alternative<chart_studies::Macd>(spec);
}

void dashedHorizontal(const canvas::Canvas& c, Color32 color, double x0, double x1, double y, double dash,
                      double period, double width) {
    for (double x = x0; x < x1; x += period) c.line(color, x, y, std::min(x + dash, x1), y, width);
}

void dashedVertical(const canvas::Canvas& c, Color32 color, double x, double y0, double y1, double dash,
                    double period, double width) {
    for (double y = y0; y < y1; y += period) c.line(color, x, y, x, std::min(y + dash, y1), width);
}

// The reveal of the bars: pending until the first painted frame, then 0.7 s from left to right.
void stepReveal(chart::State& state, Frame& frame) {
    Reveal& reveal = state.reveal;
    if (reveal.pending) {
        reveal = {false, true, state.frameClock};
    }
    double progress = 1;
    if (reveal.started && !state.reduceMotion)
        progress = std::clamp((state.frameClock - reveal.startTime) / revealSeconds, 0.0, 1.0);
    if (progress >= 1) {
        reveal.started = false;
        frame.revealProgress = 1;
        frame.cutoff = infinity;
        frame.lineCut = infinity;
        return;
    }
    state.needsFrame = true;
    const double soft = std::max(state.visible * 0.12, 2.0);
    frame.revealProgress = progress;
    frame.soft = soft;
    frame.cutoff = state.first + (state.visible + soft) * progress;
    frame.lineCut = frame.cutoff - soft / 2.0;
}

struct Bucket {
    double open = 0, high = 0, low = 0, close = 0, volume = 0, highestClose = 0;
    double mid = 0;
    std::size_t start = 0; // the index of the bucket's first bar
};

template <typename Visit>
void forEachBucket(const Frame& frame, Visit&& visit) {
    const std::size_t b = frame.bucket;
    for (std::size_t start = frame.firstIndex - frame.firstIndex % b; start < frame.endIndex; start += b) {
        const std::size_t stop = std::min(start + b, frame.bars.size());
        const range_index::BarNode summary = frame.barsIn(start, stop);
        visit(Bucket{frame.bars[start].open, summary.high, summary.low, frame.bars[stop - 1].close,
                     summary.volume, summary.highestClose,
                     (static_cast<double>(start) + static_cast<double>(stop - 1)) / 2.0, start});
    }
}

// The automatic range over the visible bars, overlay studies and comparison, with its margins.
Scale targetScale(const Frame& frame, const chart::State& state, std::optional<double> comparisonFactor) {
    const bool closesOnly = state.chartType == ChartType::line || state.chartType == ChartType::area;
    double low = infinity;
    double high = -infinity;
    const auto enter = [&](double v) {
        if (!std::isfinite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    };
    const auto enterExtent = [&](const range_index::Extent& extent) {
        if (extent.empty()) return;
        enter(extent.lowest);
        enter(extent.highest);
    };
    const std::size_t first = frame.firstIndex;
    const std::size_t end = frame.endIndex;
    if (closesOnly) {
        enterExtent(frame.index->closes.query(
            first, end, [&](std::size_t i) { return range_index::Extent::of(i, frame.bars[i].close); }));
    } else {
        const range_index::BarNode summary = frame.barsIn(first, end);
        enter(summary.low);
        enter(summary.high);
    }
    if (state.studyCache.valid) {
        const auto& cache = state.studyCache;
        for (std::size_t k = 0; k < cache.studies.size(); ++k) {
            if (isOscillator(cache.studies[k])) continue;
            const study_values::StudyPoint* points = cache.points.data() + k * cache.bars;
            const auto extentOf = [&](const range_index::Pyramid<range_index::Extent>& pyramid,
                                      double study_values::StudyPoint::* field) {
                if (pyramid.size() < std::min(end, cache.bars)) return range_index::Extent{};
                return pyramid.query(first, std::min(end, cache.bars), [&](std::size_t i) {
                    return range_index::Extent::of(i, points[i].*field);
                });
            };
            enterExtent(extentOf(cache.extents[k].value, &study_values::StudyPoint::value));
            enterExtent(extentOf(cache.extents[k].upper, &study_values::StudyPoint::upper));
            enterExtent(extentOf(cache.extents[k].lower, &study_values::StudyPoint::lower));
        }
    }
    if (comparisonFactor) {
        const auto& closes = state.comparisonCache.closes;
        const range_index::Extent extent =
            state.comparisonCache.extent.query(first, std::min(end, closes.size()), [&](std::size_t i) {
                return range_index::Extent::of(i, closes[i]);
            });
        if (!extent.empty()) {
            enter(*comparisonFactor * extent.lowest);
            enter(*comparisonFactor * extent.highest);
        }
    }
    if (!(low <= high)) {
        low = 0;
        high = 1;
    }

    Scale scale{0, 1, frame.priceHeight, frame.plotTop, state.logScale && low > 0};
    if (scale.log) {
        const double pad = std::max((std::log(high) - std::log(low)) * margin, 0.001);
        double lo = std::log(low) - pad;
        const double hi = std::log(high) + pad;
        if (state.showVolume) lo -= volumeRoom * (hi - lo);
        scale.lo = std::exp(lo);
        scale.hi = std::exp(hi);
    } else {
        const double pad = std::max((high - low) * margin, std::max(std::fabs(high) * 0.001, 0.01));
        scale.lo = low - pad;
        if (low >= 0) scale.lo = std::max(scale.lo, 0.0);
        scale.hi = high + pad;
        if (state.showVolume) scale.lo -= volumeRoom * (scale.hi - scale.lo);
    }
    return scale;
}

// Eases the automatic scale towards the target; manual scales, drags and reduce motion jump.
void smoothScale(chart::State& state, Scale target) {
    if (state.manualScale) {
        if (state.manualScale->log == target.log) {
            target.lo = state.manualScale->lo;
            target.hi = state.manualScale->hi;
        } else {
            state.manualScale.reset();
        }
    }
    SmoothedScale& smoothed = state.smoothedScale;
    const bool jump = !smoothed.valid || smoothed.scale.log != target.log || state.reduceMotion ||
                      state.manualScale || state.dragMode != DragMode::none;
    if (jump) {
        smoothed = {target, true, state.frameClock, false};
    } else {
        const bool moving = state.animation.running() || smoothed.animating;
        const double dt =
            moving ? std::clamp(state.frameClock - smoothed.updateTime, 0.0, maxSmoothingStep) : frameSeconds;
        const double k = 1 - std::exp(-dt / smoothingSeconds);
        const auto toward = [&](double from, double to) {
            if (!target.log) return from + k * (to - from);
            const double a = std::log(std::max(from, smallestNormal));
            return std::exp(a + k * (std::log(to) - a));
        };
        double lo = toward(smoothed.scale.lo, target.lo);
        double hi = toward(smoothed.scale.hi, target.hi);
        const bool settled =
            std::fabs(target.lo - lo) + std::fabs(target.hi - hi) < std::fabs(target.hi - target.lo) * 1e-4;
        if (settled) {
            lo = target.lo;
            hi = target.hi;
        } else {
            state.needsFrame = true;
        }
        smoothed = {Scale{lo, hi, target.extent, target.origin, target.log}, true, state.frameClock,
                    !settled};
    }
    smoothed.scale.extent = target.extent;
    smoothed.scale.origin = target.origin;
    state.scale = smoothed.scale;
}

void paintVolume(const Frame& frame) {
    const auto& c = frame.canvas;
    double reference = 1;
    forEachBucket(frame, [&](const Bucket& bucket) { reference = std::max(reference, bucket.volume); });
    const double width = std::max(frame.spacing() * static_cast<double>(frame.bucket) * bodyWidth, 1.0);
    const Color32 up = canvas::withAlpha(canvas::entry(frame.palette, positiveEntry), volumeAlpha);
    const Color32 down = canvas::withAlpha(canvas::entry(frame.palette, negativeEntry), volumeAlpha);
    forEachBucket(frame, [&](const Bucket& bucket) {
        const double r = frame.reveal(bucket.mid);
        const double height =
            frame.priceHeight * std::clamp(bucket.volume / reference, 0.0, 1.0) * volumeHeight * r;
        if (height <= 0) return;
        c.rect(bucket.close >= bucket.open ? up : down, frame.x(bucket.mid) - width / 2.0,
               frame.priceBottom() - height, width, height, 0);
    });
}

// `footprinted` holds the bars a footprint column is drawn for, in ascending order.
void paintBars(const Frame& frame, const chart::State& state, std::span<const std::uint64_t> footprinted) {
    const auto& c = frame.canvas;
    const Scale& scale = frame.scale;
    const double fullWidth = std::max(frame.spacing() * static_cast<double>(frame.bucket) * bodyWidth, 1.0);
    const auto bodyOf = [&](const Bucket& bucket) {
        return std::ranges::binary_search(footprinted, bucket.start) ? std::min(fullWidth, footprintBodyWidth)
                                                                     : fullWidth;
    };
    const Color32 upColor = canvas::entry(frame.palette, positiveEntry);
    const Color32 downColor = canvas::entry(frame.palette, negativeEntry);

    if (state.chartType == ChartType::candles || state.chartType == ChartType::ohlc) {
        forEachBucket(frame, [&](const Bucket& bucket) {
            const double r = frame.reveal(bucket.mid);
            if (r <= 0) return;
            const Color32 base = bucket.close >= bucket.open ? upColor : downColor;
            const Color32 color = canvas::fade(base, std::min(3 * r, 1.0));
            const double yOpen = scale.y(bucket.open);
            const auto grow = [&](double v) { return yOpen + (scale.y(v) - yOpen) * r; };
            const double yClose = grow(bucket.close);
            const double yHigh = grow(bucket.high);
            const double yLow = grow(bucket.low);
            const double x = frame.x(bucket.mid);
            const double width = bodyOf(bucket);
            c.line(color, x, yHigh, x, yLow, 1);
            if (state.chartType == ChartType::candles) {
                // Upright rectangles with radius 0 take the native fast path.
                c.rect(color, x - width / 2.0, std::min(yOpen, yClose), width,
                       std::max(std::fabs(yOpen - yClose), minBodyHeight), 0);
            } else {
                c.line(color, x - width / 2.0, yOpen, x, yOpen, ohlcTickWidth);
                c.line(color, x, yClose, x + width / 2.0, yClose, ohlcTickWidth);
            }
        });
        return;
    }

    if (state.chartType == ChartType::area) {
        const Color32 fill = canvas::withAlpha(canvas::entry(frame.palette, accentEntry), areaAlpha);
        const double cutX =
            std::isfinite(frame.lineCut)
                ? chart::plotLeft + frame.plotWidth * (frame.lineCut - frame.first) / frame.visible
                : infinity;
        const double bottom = frame.priceBottom();
        if (frame.bucket == 1) {
            // Hairlines one point apart under the close line, between consecutive bar centres.
            const std::size_t begin = frame.firstIndex > 0 ? frame.firstIndex - 1 : 0;
            const std::size_t end = std::min(frame.endIndex + 1, frame.bars.size());
            const double left = chart::plotLeft;
            const double right = std::min(frame.plotRight(), cutX);
            for (std::size_t i = begin; i + 1 < end; ++i) {
                const double x0 = frame.x(static_cast<double>(i));
                const double x1 = frame.x(static_cast<double>(i + 1));
                const double y0 = scale.y(frame.bars[i].close);
                const double y1 = scale.y(frame.bars[i + 1].close);
                for (double x = std::max(std::ceil(x0), std::ceil(left)); x < x1 && x <= right; x += 1) {
                    const double y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
                    c.line(fill, x, y, x, bottom, 1);
                }
            }
        } else {
            const double bucketWidth = std::max(frame.spacing() * static_cast<double>(frame.bucket), 1.0);
            forEachBucket(frame, [&](const Bucket& bucket) {
                const double left = frame.x(bucket.mid) - bucketWidth / 2;
                const double w = std::min(bucketWidth, cutX - left);
                if (w <= 0) return;
                const double top = scale.y(bucket.highestClose);
                c.rect(fill, left, top, w, bottom - top, 0);
            });
        }
    }
    study_draw::paintSeries(
        frame, frame.bars.size(), [&](std::size_t i) { return frame.bars[i].close; },
        canvas::entry(frame.palette, accentEntry), scale, closeLineWidth, &frame.index->closes);
}

void paintLastPriceLine(const Frame& frame, double price, Color32 color) {
    const double f = std::clamp((frame.revealProgress - 0.8) / 0.2, 0.0, 1.0);
    const double y = frame.scale.y(price);
    if (y < frame.plotTop || y > frame.priceBottom()) return;
    const auto alpha = static_cast<std::uint32_t>(std::lround(f * 128));
    dashedHorizontal(frame.canvas, canvas::withAlpha(color, alpha), chart::plotLeft, frame.plotRight(), y,
                     lastPriceDash, lastPricePeriod, lastPriceLineWidth);
}

void paintLastPriceTag(const Frame& frame, const chart::State& state, double price, Color32 color) {
    const double f = std::clamp((frame.revealProgress - 0.8) / 0.2, 0.0, 1.0);
    const double y = frame.scale.y(price);
    if (y < frame.plotTop || y > frame.priceBottom()) return;
    frame.canvas.rect(canvas::fade(color, f), frame.plotRight() + tagGap, y - tagHeight * 0.5, tagWidth,
                      tagHeight, tagRadius);
    chart_legend::paintPrice(
        frame, state, Weight::medium, canvas::fade(canvas::entry(frame.palette, panelEntry), f),
        chart_legend::Align::left, frame.plotRight() + tagTextInset, y - tagTextRise, tagTextSize, price);
}

// A ring round the last-price tag that fades out after a streamed update; none with reduce motion,
// where the fade jumps to its end.
void paintLiveUpdate(const Frame& frame, chart::State& state, double price, Color32 color) {
    if (!state.liveUpdate || state.reduceMotion) return;
    const double age = state.frameClock - state.liveUpdate->mediaTime;
    if (!(age >= 0 && age < chart::liveUpdatePulseSeconds)) return;
    state.needsFrame = true;
    const double y = frame.scale.y(price);
    if (y < frame.plotTop || y > frame.priceBottom()) return;
    frame.canvas.stroke(canvas::fade(color, 1 - age / chart::liveUpdatePulseSeconds),
                        frame.plotRight() + (tagGap - ringOutset), y - (tagHeight * 0.5 + ringOutset),
                        tagWidth + 2.0 * ringOutset, tagHeight + 2.0 * ringOutset, ringRadius, ringWidth);
}

void paintCrosshair(const Frame& frame, const chart::State& state) {
    const auto& c = frame.canvas;
    const Color32 base = canvas::entry(frame.palette, secondaryText);
    c.clip(chart::plotLeft, frame.plotTop, frame.plotWidth, frame.plotHeight);
    dashedVertical(c, canvas::withAlpha(base, crosshairVerticalAlpha),
                   frame.x(static_cast<double>(frame.legendBar)), frame.plotTop, frame.plotBottom(),
                   crosshairDash, crosshairPeriod, crosshairLineWidth);
    dashedHorizontal(c, canvas::withAlpha(base, crosshairHorizontalAlpha), chart::plotLeft, frame.plotRight(),
                     frame.crosshairY, crosshairDash, crosshairPeriod, crosshairLineWidth);
    c.unclip();
    const double y = frame.crosshairY;
    if (y >= frame.plotTop && y <= frame.priceBottom()) {
        c.rect(canvas::entry(frame.palette, accentTint), frame.plotRight() + tagGap, y - tagHeight * 0.5,
               tagWidth, tagHeight, tagRadius);
        chart_legend::paintPrice(frame, state, Weight::medium, canvas::entry(frame.palette, textEntry),
                                 chart_legend::Align::left, frame.plotRight() + tagTextInset, y - tagTextRise,
                                 tagTextSize, frame.scale.price(y));
    }
}

std::string_view toolName(DrawTool tool) {
    switch (tool) {
    case DrawTool::trend:
        return "Trendline";
    case DrawTool::horizontal:
        return "Price level";
    case DrawTool::vertical:
        return "Time marker";
    case DrawTool::fib:
        return "Fibonacci";
    case DrawTool::none:
        break;
    }
    return "";
}

// Greedy word wrap of the empty chart's message, centred in the area under the header.
void paintEmpty(const canvas::Canvas& c, const ui::theme::Palette& palette, const chart::State& state,
                double width, double height) {
    constexpr double size = 13;
    constexpr std::size_t maxLines = 32;
    const double top = state.topInset + 28;
    const double areaHeight = std::max(height - state.bottomInset - top, 0.0);
    if (areaHeight < 1) return;
    std::string_view message = state.emptyMessage;
    const std::size_t start = message.find_first_not_of(' ');
    if (start == std::string_view::npos) return;
    message = message.substr(start, message.find_last_not_of(' ') - start + 1);
    const double wrap = std::max(width - 32, 1.0);

    std::array<std::string_view, maxLines> lines;
    std::size_t count = 0;
    while (!message.empty() && count < maxLines) {
        std::size_t end = message.find(' ');
        if (end == std::string_view::npos) end = message.size();
        // Extend by whole words while the line fits.
        for (std::size_t next = end; next < message.size();) {
            std::size_t after = message.find(' ', next + 1);
            if (after == std::string_view::npos) after = message.size();
            if (c.textWidth(Weight::regular, Face::proportional, message.substr(0, after), size) > wrap)
                break;
            end = after;
            next = after;
        }
        lines[count++] = message.substr(0, end);
        message.remove_prefix(end);
        message.remove_prefix(std::min(message.find_first_not_of(' '), message.size()));
    }
    const double lineSize = std::min(areaHeight / (static_cast<double>(count) * 1.7), size);
    const double lineHeight = lineSize * 1.7;
    double y = top + (areaHeight - lineHeight * static_cast<double>(count)) / 2.0;
    c.clip(messageInset, top, wrap, areaHeight);
    for (std::size_t i = 0; i < count; ++i) {
        const double measured = c.textWidth(Weight::regular, Face::proportional, lines[i], lineSize);
        const double x = messageInset + std::max((wrap - measured) / 2, 0.0);
        c.text(Weight::regular, Face::proportional, canvas::entry(palette, secondaryText), lines[i], x, y,
               lineSize * std::min(wrap / std::max(measured, 1.0), 1.0));
        y += lineHeight;
    }
    c.unclip();
}

} // namespace

void draw(ui::Context& context, chart::State& state,
          const std::shared_ptr<const history::series::Series>& series, double paneWidth, double paneHeight) {
    state.synchronize(paneWidth, paneHeight, series);
    Frame frame{canvas::Canvas{context.verticalScale}, context.palette};
    const std::span<const Bar> bars = state.barView();
    if (bars.empty()) {
        state.congressMarkers.drop();
        return paintEmpty(frame.canvas, frame.palette, state, paneWidth, paneHeight);
    }
    state.refreshStudies();

    // Layout.
    const std::size_t n = bars.size();
    frame.bars = bars;
    frame.plotWidth = state.plotWidth;
    frame.plotTop = std::max(state.topInset, 0.0);
    frame.plotHeight = state.plotHeight;
    std::size_t oscillators = 0;
    if (state.studyCache.valid)
        for (const auto& spec : state.studyCache.studies.items()) oscillators += isOscillator(spec);
    const std::size_t oscillatorPanes = std::min<std::size_t>(oscillators, 3);
    frame.subCount = oscillatorPanes + chart_orderflow::deltaPanes(state);
    frame.subHeight = std::clamp(frame.plotHeight * subPaneShare, minSubPaneHeight, maxSubPaneHeight);
    // With the CVD pane the sub-panes together keep to most of the plot, whatever its height.
    if (chart_orderflow::deltaPanes(state) > 0)
        frame.subHeight = std::min(frame.subHeight, frame.plotHeight * subPanesWithDeltaShare /
                                                        static_cast<double>(frame.subCount));
    frame.priceHeight =
        std::max(frame.plotHeight - static_cast<double>(frame.subCount) * frame.subHeight, 1.0);
    frame.first = state.first;
    frame.visible = state.visible;
    stepReveal(state, frame);
    chart_markers::stepPopIn(state);

    const double last = std::clamp(std::ceil(state.first + state.visible), 0.0, static_cast<double>(n));
    frame.endIndex = static_cast<std::size_t>(last);
    frame.firstIndex = static_cast<std::size_t>(std::clamp(std::floor(state.first), 0.0, last));
    frame.bucket =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(state.visible / frame.plotWidth)), 1, n);
    frame.hovering = state.hoverInPlot;
    frame.legendBar = n - 1;
    if (frame.hovering) {
        const double index = std::floor(state.first + (state.hoverX - chart::plotLeft) / frame.spacing());
        frame.legendBar = static_cast<std::size_t>(std::clamp(index, 0.0, static_cast<double>(n - 1)));
    }
    frame.crosshairY = std::clamp(state.hoverY, frame.plotTop, frame.plotBottom());
    state.barIndex.refresh(state.bars);
    frame.index = &state.barIndex;
    frame.barDuration = defaultBarSeconds;
    if (n > 1 && frame.firstIndex + 1 < frame.endIndex)
        frame.barDuration = frame.barsIn(frame.firstIndex + 1, frame.endIndex).smallestStep;
    frame.lowestShown = frame.barsIn(frame.firstIndex, frame.endIndex).low;

    std::optional<double> factor;
    if (state.comparisonBars && !state.comparisonBars->empty()) {
        state.comparisonCache.refresh(state.bars, state.comparisonBars);
        factor = study_draw::comparisonFactor(frame, state.comparisonCache);
    } else if (state.comparisonCache.comparison) {
        state.comparisonCache = {};
    }
    smoothScale(state, targetScale(frame, state, factor));
    frame.scale = state.scale;
    chart_markers::place(frame, state);

    const auto& c = frame.canvas;
    const std::optional<chart_axes::HoverBox> box = chart_axes::hoverBox(frame);
    chart_axes::paintPriceAxis(frame, state);
    chart_axes::paintTimeAxis(frame, box);

    c.clip(chart::plotLeft, frame.plotTop, frame.plotWidth, frame.priceHeight);
    if (state.showVolume) paintVolume(frame);
    const auto* footprint = chart_orderflow::frameFootprint(state, bars);
    chart_orderflow::paintPrice(frame, state);
    // The bars and the series over them change with the data, view, scale and reveal alone: a
    // frame that only moves the crosshair or a label copies them.
    const std::vector<std::uint64_t> footprinted = chart_orderflow::footprintBars(frame, state, footprint);
    const auto paintPlot = [&] {
        paintBars(frame, state, footprinted);
        study_draw::paintOverlays(frame, state);
        if (factor) study_draw::paintComparison(frame, state, *factor);
    };
    if (!plot_print::keeps(state)) {
        paintPlot();
    } else if (!c.layerBegin(plot_print::price(frame, state, footprinted, factor), chart::plotLeft,
                             frame.plotTop, frame.plotWidth, frame.priceHeight)) {
        paintPlot();
        c.layerEnd();
    }
    chart_orderflow::paintFootprintCells(frame, state, footprint);
    chart_markers::paint(frame, state);
    for (std::size_t i = 0; i < state.drawings.size(); ++i)
        paintDrawing(frame, state, state.drawings[i], state.selection == i);
    if (state.firstPoint && state.hoverInPlot && state.pendingTool != DrawTool::none) {
        if (const auto point = state.anchor())
            paintDrawing(frame, state, {state.pendingTool, *state.firstPoint, *point}, true);
    }
    const Bar& lastBar = bars.back();
    const double lastPrice = state.livePrice.value_or(lastBar.close);
    const Color32 lastColor = state.neutralLastPrice      ? canvas::entry(frame.palette, secondaryText)
                              : lastPrice >= lastBar.open ? canvas::entry(frame.palette, positiveEntry)
                                                          : canvas::entry(frame.palette, negativeEntry);
    paintLastPriceLine(frame, lastPrice, lastColor);
    c.unclip();
    paintLastPriceTag(frame, state, lastPrice, lastColor);
    paintLiveUpdate(frame, state, lastPrice, lastColor);

    chart_legend::paintLegend(frame, state, factor);
    study_draw::paintSubPanes(frame, state);
    chart_orderflow::paintDelta(frame, state,
                                frame.priceBottom() + static_cast<double>(oscillatorPanes) * frame.subHeight);

    c.clip(chart::plotLeft, frame.plotTop, frame.plotWidth, frame.priceHeight);
    if (state.pendingTool != DrawTool::none) {
        const std::string prompt = std::string{toolName(state.pendingTool)} + ": " +
                                   (state.firstPoint ? "click second point" : "click to place") +
                                   " (Esc cancels)";
        c.text(Weight::medium, Face::mono, canvas::entry(frame.palette, accentEntry), prompt, promptX,
               frame.priceBottom() - promptRise, promptSize);
    }
    study_draw::paintFailure(frame, state);
    c.unclip();
    chart_orderflow::paintLabels(frame, state, footprint);

    // An inspection overlay takes the crosshair's place.
    if (frame.hovering && !state.flowMark.present) {
        paintCrosshair(frame, state);
        if (box) chart_axes::paintHoverBox(frame, *box);
    }
    chart_orderflow::paintInspectionOverlay(frame, state);
    chart_markers::paintTooltip(frame, state, paneWidth, paneHeight);
}

} // namespace chart::chart_draw
