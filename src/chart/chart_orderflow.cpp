#include "chart/chart_orderflow.hpp"

#include "base/clock_text.hpp"
#include "base/clock_units.hpp"
#include "base/hash.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include <fmt/format.h>

namespace chart::chart_orderflow {
namespace {

using canvas::Face;
using canvas::fade;
using chart_footprint::Footprint;
using market::orderflow::DepthSlice;
using market::orderflow::FlowView;
using market::orderflow::Gap;
using market::orderflow::Trade;
using ui::Color32;
using ui::Weight;

constexpr std::size_t panelEntry = 1;
constexpr std::size_t textEntry = 3;
constexpr std::size_t accentEntry = 5;
constexpr std::size_t buyEntry = 6;
constexpr std::size_t sellEntry = 7;
constexpr std::size_t separatorEntry = 8;
constexpr std::size_t gridEntry = 9;
constexpr std::size_t usedTrades = 2048;
// A CVD label this many bytes long or longer falls back to its plain name.
constexpr std::size_t cvdLabelBytes = 96;
constexpr double minFittedSize = 7.5;

using namespace base::clock_units;
// The narrowest view and price span divided by.
constexpr double minVisible = 1e-9, minPriceSpan = 1e-15;

// The heatmap: a level's band takes this share of the gap to its neighbour, within these heights,
// and a level alone in its slice the lone height.
constexpr std::size_t bookSides = 2;
constexpr double levelShare = 0.7, minLevelHeight = 1.0, maxLevelHeight = 7.0, loneLevelHeight = 2;
// A level's shade: the base alpha, and the range the root of its share of the largest level adds.
constexpr double levelShadeRange = 0.34, levelShadeBase = 0.08;
// A level runs on as one rectangle into the next bucket when that bucket starts at most this many
// points past the rectangle's end; the heatmap's layers part only where no rectangle would.
constexpr double runJoinGap = 0.5;

// The profile: its longest bar a share of the plot, at most the longest length.
constexpr double profileShare = 0.24, longestProfile = 120.0, profileAlpha = 0.36;

// The footprint: a cell writes its volumes once each half is this wide and the cell this tall.
constexpr double cellTextSize = 9, minTextHalf = 18, minTextCellHeight = 13, cellTextInset = 2,
                 cellTextHeight = 11, cellTextRoom = 4;
// A cell's shade, as a level's; an imbalanced side takes the imbalance alpha.
constexpr double cellShadeRange = 0.16, cellShadeBase = 0.1, imbalanceAlpha = 0.42;
constexpr double buyTextLeft = chart_footprint::centreGap + cellTextInset;
constexpr double cellRadius = 1;

// The labels along the plot's foot, and the inspection's.
constexpr double labelLeft = 2, labelTextLeft = 5, labelTextRoom = 10, labelRoom = 4, labelRadius = 2;
constexpr double tallLabelHeight = 17, tallLabelRise = 3, labelRise = 1;
constexpr double statusTop = 16, statusHeight = 15, statusAlpha = 0.88, statusPerByte = 5, statusPad = 10,
                 statusTextSize = 8;
constexpr double inspectPerByte = 5.2, inspectPad = 8, inspectAlpha = 0.92, inspectTextSize = 9,
                 minInspectWidth = 80;
constexpr std::size_t inspectLabelBytes = 111;
constexpr double markDashPeriod = 7, markDash = 4, markLineWidth = 0.8, markAlpha = 0.85,
                 markSpanAlpha = 0.14;
// Below this plot width the footprint's status takes its short form; below these none is shown.
constexpr double shortStatusWidth = 300, minFootprintStatusWidth = 30, minFlowStatusWidth = 20;

// The CVD pane: its label, the line under it once the pane is this tall, and the dots.
constexpr double cvdLabelTop = 4, cvdTextSize = 9, minCvdLineHeight = 30, separatorWidth = 0.6,
                 zeroLineWidth = 0.6, cvdLineWidth = 1.3, dotSize = 3, dotRadius = 1.5;
// The line's area below the label, and the room above and below its range: a share of the range,
// of at least the smallest span.
constexpr double cvdAreaTop = 19, cvdAreaRoom = 25, cvdPadShare = 0.1, minCvdSpan = 1e-9;

// Inside a kept gap: start <= time <= end - 1, an open gap holding everything from its start.
bool inGap(const FlowView& view, std::uint64_t time) {
    for (std::size_t i = 0; i < view.gapCount(); ++i) {
        const Gap& gap = (*view.gaps)[i];
        if (gap.start <= time && (gap.open() || time <= gap.end - 1)) return true;
    }
    return false;
}

bool usable(const Trade& trade, std::uint64_t now) {
    return trade.time <= now && std::isfinite(trade.price) && std::isfinite(trade.size) && trade.price > 0 &&
           trade.size > 0;
}

// The monospace text shrunk to fit `maxWidth`, and not drawn below `smallest`.
void fitted(const canvas::Canvas& c, Weight weight, Color32 color, std::string_view text, double x, double y,
            double maxWidth, double size, double smallest) {
    const double width = c.textWidth(weight, Face::mono, text, size);
    if (width > maxWidth && width > 0) size = size * std::max(maxWidth, 1.0) / width;
    if (size < smallest) return;
    c.text(weight, Face::mono, color, text, x, y, size);
}

// The fingerprint of what the projection puts on screen, for the layers' keys.
void printProjection(base::Hasher& print, const Projection& p, const chart_frame::Frame& frame) {
    for (const double value : {p.first, p.visible, p.barMs, p.left, p.top, p.width, p.height, p.low, p.high,
                               frame.canvas.verticalScale()})
        print.u64(std::bit_cast<std::uint64_t>(value));
    print.u64(p.log);
    print.u64(p.bars.size());
    if (!p.bars.empty()) {
        print.u64(static_cast<std::uint64_t>(p.bars.front().time));
        print.u64(static_cast<std::uint64_t>(p.bars.back().time));
    }
}

// Each of the pane's buckets shows the newest slice that starts in it, over the span from the
// first such slice's start to the newest one's end.
void placeHeatmap(chart::HeatmapCache& cache, const Projection& p, const FlowView& view) {
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(std::ceil(p.width), 1.0)), maxHeatmapBuckets);
    struct Span {
        bool filled = false;
        std::size_t slice = 0;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
    };
    std::array<Span, maxHeatmapBuckets> spans{};
    const std::uint64_t now = view.as_of_ms;
    TimeWalk starts{p}, ends{p};
    const std::size_t count = view.depth.size();
    for (std::size_t i = 0; i < count; ++i) {
        const DepthSlice& slice = view.depth[i];
        if (slice.time > now || inGap(view, slice.time)) continue;
        std::uint64_t end =
            std::min({slice.validUntil, slice.time + market::orderflow::sliceLifetimeMs, now});
        if (i + 1 < count) end = std::min(end, view.depth[i + 1].time);
        for (std::size_t g = 0; g < view.gapCount(); ++g)
            if ((*view.gaps)[g].start > slice.time) end = std::min(end, (*view.gaps)[g].start);
        if (slice.time >= end) continue;
        const double x0 = starts.x(slice.time);
        const double x1 = ends.x(end);
        if (x1 < p.left || x0 > p.left + p.width) continue;
        const auto k = static_cast<std::size_t>(
            std::clamp(std::floor(static_cast<double>(n) * (x0 - p.left) / std::max(p.width, 1.0)), 0.0,
                       static_cast<double>(n - 1)));
        Span& span = spans[k];
        if (!span.filled || span.end < slice.time) span.start = slice.time;
        span.filled = true;
        span.slice = i;
        span.end = end;
    }
    cache.buckets.clear();
    cache.maximum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (!spans[k].filled) continue;
        const DepthSlice& s = view.depth[spans[k].slice];
        for (std::size_t l = 0; l < std::min<std::uint64_t>(s.bidCount, market::orderflow::maxDepthLevels);
             ++l)
            if (std::isfinite(s.bids[l].size)) cache.maximum = std::max(cache.maximum, s.bids[l].size);
        for (std::size_t l = 0; l < std::min<std::uint64_t>(s.askCount, market::orderflow::maxDepthLevels);
             ++l)
            if (std::isfinite(s.asks[l].size)) cache.maximum = std::max(cache.maximum, s.asks[l].size);
    }
    TimeWalk bucketStarts{p}, bucketEnds{p};
    for (std::size_t k = 0; k < n; ++k) {
        const Span& span = spans[k];
        if (!span.filled) continue;
        cache.buckets.push_back({span.slice, std::max(p.left, bucketStarts.x(span.start)),
                                 std::min(p.left + p.width, bucketEnds.x(span.end))});
    }
}

void paintHeatmap(const chart_frame::Frame& frame, const Projection& p, const FlowView& view,
                  const chart::HeatmapCache& heatmap) {
    const double maximum = heatmap.maximum;
    if (!(maximum > 0)) return;
    const Color32 bid = canvas::entry(frame.palette, buyEntry);
    const Color32 ask = canvas::entry(frame.palette, sellEntry);

    // The picture of a run of buckets is a function of their slices and spans, the maximum, the
    // projection and the colours: their fingerprint keys the native copy, so a frame between book
    // snapshots copies the layer instead of drawing every level again.
    base::Hasher shared;
    shared.bytes(view.contract);
    printProjection(shared, p, frame);
    shared.u64(std::bit_cast<std::uint64_t>(maximum));
    for (const std::uint64_t value : {std::uint64_t{view.network}, std::uint64_t{bid}, std::uint64_t{ask}})
        shared.u64(value);
    using Bucket = chart::HeatmapCache::Bucket;
    using Levels = std::array<market::orderflow::Level, market::orderflow::maxDepthLevels>;
    // How level `l` of a side is drawn: its shade, centre and height; none when it is not drawn.
    struct Band {
        Color32 shade = 0;
        double y = 0, h = 0;
        bool operator==(const Band&) const = default;
    };
    const auto band = [&](const Levels& levels, std::uint64_t levelCount, Color32 color,
                          std::size_t l) -> std::optional<Band> {
        const std::size_t m = std::min<std::uint64_t>(levelCount, market::orderflow::maxDepthLevels);
        const auto& level = levels[l];
        if (l >= m || !std::isfinite(level.price) || !std::isfinite(level.size) || !(level.size > 0) ||
            level.price < p.low || level.price > p.high)
            return std::nullopt;
        const double y = p.y(level.price);
        double h = loneLevelHeight;
        if (m > 1) {
            const double other = p.y(levels[l + 1 < m ? l + 1 : l - 1].price);
            h = std::clamp(std::abs(other - y) * levelShare, minLevelHeight, maxLevelHeight);
        }
        const double f =
            std::sqrt(std::clamp(level.size / maximum, 0.0, 1.0)) * levelShadeRange + levelShadeBase;
        return Band{fade(color, f), y, h};
    };
    const auto paintBuckets = [&](std::span<const Bucket> buckets) {
        base::Hasher print = shared;
        double from = p.left + p.width, to = p.left;
        for (const Bucket& bucket : buckets) {
            from = std::min(from, bucket.left);
            to = std::max(to, bucket.right);
            for (const double value :
                 {static_cast<double>(view.depth[bucket.slice].time), bucket.left, bucket.right})
                print.u64(std::bit_cast<std::uint64_t>(value));
        }
        // A point of room each side for the snapping of the edges to device pixels.
        from = std::max(p.left, from - 1);
        to = std::min(p.left + p.width, to + 1);
        if (!(from < to) || frame.canvas.layerBegin(print.value(), from, p.top, to - from, p.height)) return;

        // A level that looks the same in neighbouring buckets is one rectangle across them.
        struct Run {
            Band band;
            double x0 = 0, x1 = 0;
            bool open = false;
        };
        std::array<Run, bookSides * market::orderflow::maxDepthLevels> runs{};
        const auto flush = [&](Run& run) {
            if (run.open)
                frame.canvas.rect(run.band.shade, run.x0, run.band.y - run.band.h / 2.0, run.x1 - run.x0,
                                  run.band.h, 0);
            run.open = false;
        };
        const auto side = [&](const Levels& levels, std::uint64_t levelCount, Color32 color, double x0,
                              double x1, Run* sideRuns) {
            for (std::size_t l = 0; l < market::orderflow::maxDepthLevels; ++l) {
                Run& run = sideRuns[l];
                const std::optional<Band> drawn = band(levels, levelCount, color, l);
                if (!drawn) {
                    flush(run);
                    continue;
                }
                if (run.open && run.band == *drawn && x0 <= run.x1 + runJoinGap) {
                    run.x1 = std::max(run.x1, x1);
                    continue;
                }
                flush(run);
                run = {*drawn, x0, x1, true};
            }
        };
        for (const Bucket& bucket : buckets) {
            const DepthSlice& slice = view.depth[bucket.slice];
            side(slice.bids, slice.bidCount, bid, bucket.left, bucket.right, runs.data());
            side(slice.asks, slice.askCount, ask, bucket.left, bucket.right,
                 runs.data() + market::orderflow::maxDepthLevels);
        }
        for (Run& run : runs) flush(run);
        frame.canvas.layerEnd();
    };
    // Whether a level of `next` would go on the rectangle of a run that reaches `reach`, ending in
    // `last`: the layers part only where no rectangle crosses, so that they draw the rectangles one
    // layer would, in its order.
    const auto joined = [&](const Bucket& last, double reach, const Bucket& next) {
        if (!(next.left <= reach + runJoinGap)) return false;
        const DepthSlice& a = view.depth[last.slice];
        const DepthSlice& b = view.depth[next.slice];
        for (std::size_t l = 0; l < market::orderflow::maxDepthLevels; ++l) {
            const std::optional<Band> bid0 = band(a.bids, a.bidCount, bid, l);
            const std::optional<Band> ask0 = band(a.asks, a.askCount, ask, l);
            if ((bid0 && bid0 == band(b.bids, b.bidCount, bid, l)) ||
                (ask0 && ask0 == band(b.asks, b.askCount, ask, l)))
                return true;
        }
        return false;
    };
    // A book snapshot lands in the newest bucket, and one that a full store lets go of leaves the
    // oldest: those two are layers of their own, so that the buckets between them stay copied.
    const std::span<const Bucket> buckets = heatmap.buckets;
    const std::size_t n = buckets.size();
    if (n == 0) return;
    const std::size_t oldest = n > 1 && !joined(buckets[0], buckets[0].right, buckets[1]) ? 1 : 0;
    double reach = buckets[oldest].right;
    for (std::size_t k = oldest; k + 1 < n; ++k) reach = std::max(reach, buckets[k].right);
    const std::size_t newest = n - 1 > oldest && !joined(buckets[n - 2], reach, buckets[n - 1]) ? n - 1 : n;
    paintBuckets(buckets.first(oldest));
    paintBuckets(buckets.subspan(oldest, newest - oldest));
    paintBuckets(buckets.subspan(newest));
}

// The bought and sold size of the trades in view in each of the price range's buckets.
void sumProfile(chart::ProfileCache& cache, const Projection& p, const FlowView& view) {
    std::vector<double>& buy = cache.buy;
    std::vector<double>& sell = cache.sell;
    buy.assign(profileBuckets, 0);
    sell.assign(profileBuckets, 0);
    const std::uint64_t now = view.as_of_ms;
    TimeWalk times{p};
    for (const Trade& trade : view.trades) {
        if (!usable(trade, now) || trade.price < p.low || trade.price > p.high) continue;
        const double x = times.x(trade.time);
        if (x < p.left || x > p.left + p.width) continue;
        const auto k = static_cast<std::size_t>(
            std::clamp(std::floor((trade.price - p.low) / (p.high - p.low) * profileBuckets), 0.0,
                       static_cast<double>(profileBuckets - 1)));
        (trade.sell ? sell : buy)[k] += trade.size;
    }
}

void paintProfile(const chart_frame::Frame& frame, const Projection& p, const chart::ProfileCache& sums) {
    const std::vector<double>& buy = sums.buy;
    const std::vector<double>& sell = sums.sell;
    double maximum = 0;
    for (std::size_t k = 0; k < profileBuckets; ++k) maximum = std::max(maximum, buy[k] + sell[k]);
    if (!(maximum > 0)) return;
    const double longest = std::min(p.width * profileShare, longestProfile);
    const double right = p.left + p.width;
    const Color32 buyColor = fade(canvas::entry(frame.palette, buyEntry), profileAlpha);
    const Color32 sellColor = fade(canvas::entry(frame.palette, sellEntry), profileAlpha);
    for (std::size_t k = 0; k < profileBuckets; ++k) {
        if (buy[k] + sell[k] <= 0) continue;
        const double top = p.y(p.low + (p.high - p.low) * static_cast<double>(k + 1) / profileBuckets);
        const double bottom = p.y(p.low + (p.high - p.low) * static_cast<double>(k) / profileBuckets);
        const double h = std::max(bottom - top - 1, 0.5);
        const double buyLength = longest * buy[k] / maximum;
        const double sellLength = longest * sell[k] / maximum;
        if (buyLength > 0) frame.canvas.rect(buyColor, right - buyLength, top, buyLength, h, 0);
        if (sellLength > 0)
            frame.canvas.rect(sellColor, right - buyLength - sellLength, top, sellLength, h, 0);
    }
}

void paintVolume(const canvas::Canvas& c, Color32 color, bool imbalance, double x, double y, double maxWidth,
                 double volume) {
    fitted(c, imbalance ? Weight::medium : Weight::regular, color, chart_footprint::volumeText(volume), x, y,
           maxWidth, cellTextSize, minFittedSize);
}

double columnX(const Projection& p, const chart_footprint::Column& column) {
    return p.left + p.width * ((static_cast<double>(column.bar) - p.first + 0.5) / p.visible);
}

void paintFootprint(const chart_frame::Frame& frame, const Projection& p, const Footprint& footprint) {
    const double c = p.width / std::max(p.visible, minVisible);
    if (c < chart_footprint::minColumnPoints) return;
    const chart_footprint::ColumnGeometry g = chart_footprint::geometry(c);
    const Color32 buyColor = canvas::entry(frame.palette, buyEntry);
    const Color32 sellColor = canvas::entry(frame.palette, sellEntry);
    const auto drawn = [&](const chart_footprint::Column& column) {
        const double x = columnX(p, column);
        return column.cellCount > 0 && !(x + g.width / 2.0 < p.left || x - g.width / 2.0 > p.left + p.width);
    };

    // A column's cells, each side shaded by its share of the column's largest side.
    const auto paintColumn = [&](const chart_footprint::Column& column) {
        const double x = columnX(p, column);
        double maximum = 0;
        for (const chart_footprint::Cell& cell : footprint.cellsOf(column))
            maximum = std::max({maximum, cell.buy, cell.sell});
        if (!(maximum > 0)) return;
        for (const chart_footprint::Cell& cell : footprint.cellsOf(column)) {
            if (cell.price_high <= p.low || cell.price_low >= p.high) continue;
            const double top = p.y(std::min(p.high, cell.price_high));
            const double h = std::max(p.y(std::max(p.low, cell.price_low)) - top - 1, 0.0);
            if (h == 0) continue;
            if (cell.sell > 0) {
                const double f = cell.sellImbalance
                                     ? imbalanceAlpha
                                     : std::sqrt(cell.sell / maximum) * cellShadeRange + cellShadeBase;
                frame.canvas.rect(fade(sellColor, f), x - g.width / 2.0, top, g.half, h, cellRadius);
            }
            if (cell.buy > 0) {
                const double f = cell.buyImbalance
                                     ? imbalanceAlpha
                                     : std::sqrt(cell.buy / maximum) * cellShadeRange + cellShadeBase;
                frame.canvas.rect(fade(buyColor, f), x + chart_footprint::centreGap, top, g.half, h,
                                  cellRadius);
            }
            if (g.half >= minTextHalf && h >= minTextCellHeight) {
                // Each half's text is clipped to that half alone, and the clip closed again.
                const double y = top + (h - cellTextHeight) * 0.5;
                const double width = std::max(g.half - cellTextRoom, 1.0);
                frame.canvas.clip(x - g.width / 2.0, top, g.half, h);
                paintVolume(frame.canvas, sellColor, cell.sellImbalance, x - g.width / 2.0 + cellTextInset, y,
                            width, cell.sell);
                frame.canvas.unclip();
                frame.canvas.clip(x + chart_footprint::centreGap, top, g.half, h);
                paintVolume(frame.canvas, buyColor, cell.buyImbalance, x + buyTextLeft, y, width, cell.buy);
                frame.canvas.unclip();
            }
        }
    };

    // The projection and colours all columns share, for each layer's key.
    base::Hasher shared;
    printProjection(shared, p, frame);
    shared.u64(buyColor);
    shared.u64(sellColor);
    // One layer of cells, keyed by what they show: between trades that touch none of its columns
    // a frame copies it.
    const auto paintColumns = [&](std::span<const chart_footprint::Column> columns) {
        base::Hasher print = shared;
        double from = p.left + p.width, to = p.left;
        for (const chart_footprint::Column& column : columns) {
            if (!drawn(column)) continue;
            const double x = columnX(p, column);
            from = std::min(from, x - g.width / 2.0);
            to = std::max(to, x + g.width / 2.0);
            print.u64(column.bar);
            for (const chart_footprint::Cell& cell : footprint.cellsOf(column)) {
                for (const double value : {cell.price_low, cell.price_high, cell.buy, cell.sell})
                    print.u64(std::bit_cast<std::uint64_t>(value));
                print.u64(std::uint64_t{cell.buyImbalance} << 1 | std::uint64_t{cell.sellImbalance});
            }
        }
        from = std::max(p.left, from - 1);
        to = std::min(p.left + p.width, to + 1);
        if (!(from < to) || frame.canvas.layerBegin(print.value(), from, p.top, to - from, p.height)) return;
        for (const chart_footprint::Column& column : columns)
            if (drawn(column)) paintColumn(column);
        frame.canvas.layerEnd();
    };

    // A trade lands in the newest column, and one that a full store lets go of leaves the oldest:
    // those two are layers of their own, so that the columns between them stay copied.
    const std::span<const chart_footprint::Column> columns = footprint.columns;
    const auto first = std::find_if(columns.begin(), columns.end(), drawn);
    if (first == columns.end()) return;
    const auto last = std::find_if(columns.rbegin(), columns.rend(), drawn);
    const auto oldest = static_cast<std::size_t>(first - columns.begin());
    const auto newest = static_cast<std::size_t>(columns.rend() - last) - 1;
    paintColumns(columns.subspan(oldest, 1));
    if (newest == oldest) return;
    paintColumns(columns.subspan(oldest + 1, newest - oldest - 1));
    paintColumns(columns.subspan(newest, 1));
}

void paintLabel(const chart_frame::Frame& frame, std::string_view text, double bottom, double height,
                double perByte, double pad, double alpha, std::size_t color, double size) {
    const auto& c = frame.canvas;
    const double w = std::min(frame.plotWidth - labelRoom, static_cast<double>(text.size()) * perByte + pad);
    c.rect(fade(canvas::entry(frame.palette, panelEntry), alpha), chart::plotLeft + labelLeft,
           bottom - height, w, height, labelRadius);
    fitted(c, Weight::regular, canvas::entry(frame.palette, color), text, chart::plotLeft + labelTextLeft,
           bottom - height + (height == tallLabelHeight ? tallLabelRise : labelRise),
           std::max(frame.plotWidth - labelTextRoom, 1.0), size, 0);
}

void paintInspection(const chart_frame::Frame& frame, const chart::State& state, const Projection& p) {
    const chart::FlowMark& mark = state.flowMark;
    const auto& c = frame.canvas;
    const double x = p.timeX(mark.selected_ms);
    const bool inView = p.left <= x && x <= p.left + p.width;
    const double bottom = frame.plotBottom();
    c.clip(chart::plotLeft, frame.plotTop, frame.plotWidth, frame.plotHeight);
    if (inView) {
        const Color32 accent = fade(canvas::entry(frame.palette, accentEntry), markAlpha);
        for (double y = frame.plotTop; y < bottom; y += markDashPeriod)
            c.line(accent, x, y, x, std::min(y + markDash, bottom), markLineWidth);
        if (mark.price_low && mark.price_high) {
            const double top = p.y(std::min(*mark.price_high, p.high));
            const double low = p.y(std::max(*mark.price_low, p.low));
            const double w = p.width / std::max(p.visible, 1.0);
            c.rect(fade(canvas::entry(frame.palette, accentEntry), markSpanAlpha),
                   p.timeX(mark.from_ms) - w / 2.0, top, w, low - top, 1);
        }
    }
    if (frame.plotHeight >= tallLabelHeight && frame.plotWidth >= minInspectWidth) {
        std::string label = std::string{mark.pinned ? "Pinned" : "Inspect"} + " " +
                            base::clock_text::timeOfDayMs(mark.selected_ms) + " UTC" +
                            (inView ? "" : " \u00b7 outside view");
        if (label.size() > inspectLabelBytes) label = "Inspect venue time";
        paintLabel(frame, label, bottom, tallLabelHeight, inspectPerByte, inspectPad, inspectAlpha,
                   accentEntry, inspectTextSize);
    }
    c.unclip();
}

std::string statusText(const chart::State& state, const FlowView* view,
                       const base::Result<Footprint>* footprint, double plotWidth) {
    if (state.showFootprint) {
        if (!view || !footprint || !*footprint) return "Footprint \u00b7 waiting for executions";
        const Footprint& f = **footprint;
        if (f.cells.empty()) return "Footprint \u00b7 no recorded executions in view";
        bool partial = f.truncated;
        for (const auto& column : f.columns)
            if (column.cellCount > 0 && column.coverage != chart_footprint::Coverage::complete)
                partial = true;
        if (plotWidth < shortStatusWidth)
            return partial ? "Sell \u00d7 Buy \u00b7 partial" : "Sell \u00d7 Buy \u00b7 recorded";
        return partial ? "Footprint \u00b7 Sell \u00d7 Buy \u00b7 3:1 \u00b7 partial session"
                       : "Footprint \u00b7 Sell \u00d7 Buy \u00b7 3:1 \u00b7 recorded session";
    }
    if (!view) return "Collecting session flow";
    const bool whole = view->connected && view->gapCount() == 0 && view->dropped_trades == 0 &&
                       view->dropped_depth == 0 && view->dropped_gaps == 0;
    return whole ? "Session flow" : "Session flow \u00b7 partial";
}

// What the footprint builder reads of the chart; its height is NaN before the first paint.
chart_footprint::Config footprintConfig(const chart::State& state) {
    const double priceHeight =
        state.plotHeight > 0 ? state.plotHeight : std::numeric_limits<double>::quiet_NaN();
    return {state.first, state.visible, state.intervalSeconds, state.scale.lo, state.scale.hi, priceHeight};
}

// Bit for bit, so a NaN height matches itself.
bool sameConfig(const chart_footprint::Config& a, const chart_footprint::Config& b) {
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    return bits(a.first) == bits(b.first) && bits(a.visible) == bits(b.visible) &&
           a.intervalSeconds == b.intervalSeconds && bits(a.scaleLow) == bits(b.scaleLow) &&
           bits(a.scaleHigh) == bits(b.scaleHigh) && bits(a.priceHeight) == bits(b.priceHeight);
}

// The running sums from the session's start, or from the end of the oldest kept gap once older
// gaps were dropped, each gap starting a new segment from zero.
void placeDelta(chart::DeltaCache& cache, const Projection& p, const FlowView& view) {
    std::vector<chart::DeltaCache::Point>& points = cache.points;
    points.clear();
    base::Hasher digest;
    const auto digested = [&] {
        for (const chart::DeltaCache::Point& point : points)
            for (const std::uint64_t value :
                 {std::bit_cast<std::uint64_t>(point.x), std::bit_cast<std::uint64_t>(point.sum),
                  std::uint64_t{point.segment}})
                digest.u64(value);
        cache.digest = digest.value();
    };
    std::optional<std::uint64_t> start;
    if (view.dropped_gaps > 0) {
        if (view.gapCount() > 0 && !(*view.gaps)[0].open()) start = (*view.gaps)[0].end;
    } else {
        start = 0;
    }
    if (!start) return digested();
    const std::uint64_t now = view.as_of_ms;
    const std::size_t total = view.trades.size();
    double sum = 0;
    std::size_t segment = 0;
    bool previousInGap = false;
    std::optional<std::uint64_t> previous;
    TimeWalk times{p};
    points.reserve(std::min(total, maxDeltaPoints));
    for (std::size_t i = total > usedTrades ? total - usedTrades : 0; i < total; ++i) {
        const Trade& trade = view.trades[i];
        if (trade.time < *start || !usable(trade, now)) continue;
        const bool gapHere = inGap(view, trade.time);
        bool gapBetween = false;
        if (previous)
            for (std::size_t g = 0; g < view.gapCount(); ++g) {
                const Gap& gap = (*view.gaps)[g];
                if (gap.start <= trade.time && (gap.open() || gap.end - 1 >= *previous)) gapBetween = true;
            }
        if (gapHere || previousInGap || gapBetween) {
            sum = 0;
            ++segment;
        }
        previousInGap = gapHere;
        previous = trade.time;
        sum += trade.sell ? -trade.size : trade.size;
        if (std::isfinite(sum) && points.size() < maxDeltaPoints)
            points.push_back({times.x(trade.time), sum, segment});
    }
    digested();
}

// Which numbers of the view a kept result reads.
enum class Reads { horizontal, priceRange };

// What a kept result is placed from: the source, with the instant as far as the result reads it,
// and the numbers of the view it reads.
chart::FlowKey flowKey(const chart::State& state, const Projection& p, const FlowView& view, Reads reads,
                       std::uint64_t instant) {
    const bool prices = reads == Reads::priceRange;
    chart::FlowSource source = chart::FlowSource::of(view, state.bars, p.bars);
    source.asOf = instant;
    return {std::move(source),
            {p.first, p.visible, p.barMs, p.left, p.width, prices ? p.low : 0, prices ? p.high : 0},
            true};
}

// The instant as the profile and the CVD sums read it: they take the trades at or before it, a
// prefix of the store, so a later instant that passes no trade gives the same sums.
std::uint64_t tradesSoFar(const FlowView& view) {
    const auto end = std::partition_point(view.trades.begin(), view.trades.end(),
                                          [&](const Trade& trade) { return trade.time <= view.as_of_ms; });
    return static_cast<std::uint64_t>(end - view.trades.begin());
}

// The instant as the heatmap reads it: every slice but the newest ends at the next one, and an
// instant past the newest one's end shows the same buckets.
std::uint64_t depthInstant(const FlowView& view) {
    if (view.depth.empty()) return 0;
    const DepthSlice& newest = view.depth[view.depth.size() - 1];
    const std::uint64_t end = std::min(newest.validUntil, newest.time + market::orderflow::sliceLifetimeMs);
    return std::min(view.as_of_ms, std::max(newest.time, end));
}

// The cache, placed again by `place` when what its result is placed from changed since.
template <class Cache, class Place>
const Cache& kept(Cache& cache, chart::FlowKey key, const Place& place) {
    if (!cache.key.holds(key)) {
        place(cache);
        cache.key = std::move(key);
    }
    return cache;
}

} // namespace

double Projection::timeX(std::uint64_t ms) const {
    if (bars.empty()) return left;
    const double t = static_cast<double>(ms);
    const auto after = std::upper_bound(bars.begin(), bars.end(), t, [](double time, const auto& bar) {
        return time < static_cast<double>(bar.time) * msPerSecond;
    });
    const std::size_t index = after == bars.begin() ? 0 : static_cast<std::size_t>(after - bars.begin()) - 1;
    return slotX(index, t);
}

double Projection::slotX(std::size_t index, double ms) const {
    const double start = static_cast<double>(bars[index].time) * msPerSecond;
    const double length =
        index + 1 < bars.size() ? static_cast<double>(bars[index + 1].time) * msPerSecond - start : barMs;
    return left + width * ((static_cast<double>(index) + 0.5 + (ms - start) / std::max(length, 1.0) - first) /
                           std::max(visible, minVisible));
}

double TimeWalk::x(std::uint64_t ms) {
    const std::span<const market::market_types::Bar> bars = p_.bars;
    if (bars.empty()) return p_.left;
    const double t = static_cast<double>(ms);
    if (!last_ || ms < *last_) {
        index_ = 0;
        const auto after = std::upper_bound(bars.begin(), bars.end(), t, [](double time, const auto& bar) {
            return time < static_cast<double>(bar.time) * msPerSecond;
        });
        if (after != bars.begin()) index_ = static_cast<std::size_t>(after - bars.begin()) - 1;
    }
    last_ = ms;
    while (index_ + 1 < bars.size() && static_cast<double>(bars[index_ + 1].time) * msPerSecond <= t)
        ++index_;
    return p_.slotX(index_, t);
}

double Projection::y(double price) const {
    if (!log) return top + height * (high - price) / std::max(high - low, minPriceSpan);
    const auto ln = [](double v) { return std::log(std::max(v, std::numeric_limits<double>::min())); };
    return top + height * (ln(high) - ln(price)) / std::max(ln(high) - ln(low), minPriceSpan);
}

Projection projection(const chart_frame::Frame& frame, const chart::State& state) {
    return {frame.bars,      frame.first,
            frame.visible,   static_cast<double>(state.intervalSeconds) * msPerSecond,
            chart::plotLeft, frame.plotTop,
            frame.plotWidth, frame.priceHeight,
            frame.scale.lo,  frame.scale.hi,
            frame.scale.log};
}

base::Result<Footprint> footprintData(const chart::State& state,
                                      std::span<const market::market_types::Bar> bars, const FlowView& view) {
    return chart_footprint::build(footprintConfig(state), bars, view);
}

std::optional<chart_footprint::Hit> footprintHover(const chart::State& state,
                                                   std::span<const market::market_types::Bar> bars,
                                                   const FlowView& view) {
    if (!state.showFootprint || !state.hoverInPlot || state.pendingTool != chart::DrawTool::none ||
        !(state.plotHeight > 0))
        return std::nullopt;
    const base::Result<Footprint> footprint = footprintData(state, bars, view);
    if (!footprint) return std::nullopt;
    const double top = std::max(state.topInset, 0.0);
    const chart_footprint::Plot plot{chart::plotLeft,  top,         state.plotWidth,
                                     state.plotHeight, state.first, state.visible};
    const Projection p{bars,
                       state.first,
                       state.visible,
                       static_cast<double>(state.intervalSeconds) * msPerSecond,
                       chart::plotLeft,
                       top,
                       state.plotWidth,
                       state.plotHeight,
                       state.scale.lo,
                       state.scale.hi,
                       state.scale.log};
    return chart_footprint::hit(*footprint, plot, view, state.hoverX, state.hoverY,
                                [&](double price) { return p.y(price); });
}

const base::Result<Footprint>* frameFootprint(chart::State& state,
                                              std::span<const market::market_types::Bar> bars) {
    chart::FootprintCache& cache = state.footprintCache;
    if (!state.showFootprint || !state.flowView) {
        cache = {};
        return nullptr;
    }
    const FlowView& view = *state.flowView;
    const chart_footprint::Config config = footprintConfig(state);
    const chart::FlowSource source = chart::FlowSource::of(view, state.bars, bars);
    if (!cache.footprint || !cache.source.holds(source) || !sameConfig(cache.config, config))
        cache = {source, config, chart_footprint::build(config, bars, view)};
    return &*cache.footprint;
}

void paintPrice(const chart_frame::Frame& frame, chart::State& state) {
    const FlowView* view = state.flowView;
    // A layer turned off lets go of what it kept, the bars it was placed over among them.
    if (!view || !state.showHeatmap) state.heatmapCache = {};
    if (!view || !state.showProfile) state.profileCache = {};
    if (!view) return;
    const Projection p = projection(frame, state);
    if (state.showHeatmap) {
        const auto place = [&](chart::HeatmapCache& cache) { placeHeatmap(cache, p, *view); };
        paintHeatmap(frame, p, *view,
                     kept(state.heatmapCache,
                          flowKey(state, p, *view, Reads::horizontal, depthInstant(*view)), place));
    }
    if (state.showProfile && p.low < p.high) {
        const auto place = [&](chart::ProfileCache& cache) { sumProfile(cache, p, *view); };
        paintProfile(
            frame, p,
            kept(state.profileCache, flowKey(state, p, *view, Reads::priceRange, tradesSoFar(*view)), place));
    }
}

void paintFootprintCells(const chart_frame::Frame& frame, const chart::State& state,
                         const base::Result<Footprint>* footprint) {
    if (!state.flowView || !footprint || !*footprint) return;
    paintFootprint(frame, projection(frame, state), **footprint);
}

std::vector<std::uint64_t> footprintBars(const chart_frame::Frame& frame, const chart::State& state,
                                         const base::Result<Footprint>* footprint) {
    std::vector<std::uint64_t> out;
    if (!state.flowView || !footprint || !*footprint || frame.bucket != 1) return out;
    const Projection p = projection(frame, state);
    if (p.width / std::max(p.visible, minVisible) < chart_footprint::minColumnPoints) return out;
    for (const chart_footprint::Column& column : (*footprint)->columns)
        if (column.cellCount > 0) out.push_back(column.bar);
    return out;
}

void paintDelta(const chart_frame::Frame& frame, chart::State& state, double top) {
    if (!state.showDelta || !state.flowView) state.deltaCache = {};
    if (!state.showDelta) return;
    const auto& c = frame.canvas;
    const double height = frame.subHeight;
    c.line(canvas::entry(frame.palette, separatorEntry), chart::plotLeft, top, frame.plotRight(), top,
           separatorWidth);
    c.clip(chart::plotLeft, top, frame.plotWidth, height);
    const Color32 text = canvas::entry(frame.palette, textEntry);
    const double maxWidth = std::max(frame.plotWidth - labelTextRoom, 1.0);
    const FlowView* view = state.flowView;
    if (!view) {
        fitted(c, Weight::regular, text, "CVD \u00b7 waiting for recorded executions",
               chart::plotLeft + labelTextLeft, top + cvdLabelTop, maxWidth, cvdTextSize, 0);
        return c.unclip();
    }
    const Projection p = projection(frame, state);
    using Point = chart::DeltaCache::Point;
    const auto place = [&](chart::DeltaCache& cache) { placeDelta(cache, p, *view); };
    const chart::DeltaCache& delta =
        kept(state.deltaCache, flowKey(state, p, *view, Reads::horizontal, tradesSoFar(*view)), place);
    const std::vector<Point>& points = delta.points;
    double low = 0, high = 0;
    const Point* newest = nullptr;
    for (const Point& point : points) {
        if (point.x < p.left || point.x > p.left + p.width) continue;
        low = std::min(low, point.sum);
        high = std::max(high, point.sum);
        newest = &point;
    }
    if (!newest) {
        fitted(c, Weight::regular, text, "CVD \u00b7 no recorded executions in view",
               chart::plotLeft + labelTextLeft, top + cvdLabelTop, maxWidth, cvdTextSize, 0);
        return c.unclip();
    }
    const bool partial = view->gapCount() > 0 || view->dropped_trades > 0;
    const std::string written = fmt::format("CVD {}{:.4f} \u00b7 session{}", newest->sum >= 0 ? "+" : "",
                                            newest->sum, partial ? " \u00b7 gaps / retained" : "");
    const std::string_view label =
        written.size() < cvdLabelBytes ? std::string_view{written} : std::string_view{"CVD \u00b7 session"};
    fitted(c, Weight::regular, text, label, chart::plotLeft + labelTextLeft, top + cvdLabelTop, maxWidth,
           cvdTextSize, 0);
    if (height >= minCvdLineHeight) {
        const double pad = std::max(high - low, minCvdSpan) * cvdPadShare;
        low -= pad;
        high += pad;
        const double areaTop = top + cvdAreaTop;
        const double areaHeight = std::max(height - cvdAreaRoom, 1.0);
        const auto yOf = [&](double v) { return areaTop + areaHeight * (high - v) / (high - low); };
        const Color32 grid = canvas::entry(frame.palette, gridEntry);
        const Color32 up = canvas::entry(frame.palette, buyEntry);
        const Color32 down = canvas::entry(frame.palette, sellEntry);
        // The line and its dots are a function of the sums, their range, the pane and the colours:
        // between trades a frame copies them.
        base::Hasher print;
        for (const double value :
             {low, high, areaTop, areaHeight, p.left, p.width, frame.plotWidth, c.verticalScale()})
            print.u64(std::bit_cast<std::uint64_t>(value));
        for (const std::uint64_t value :
             {delta.digest, std::uint64_t{grid}, std::uint64_t{up}, std::uint64_t{down}})
            print.u64(value);
        if (c.layerBegin(print.value(), chart::plotLeft, top, frame.plotWidth, height)) return c.unclip();
        c.line(grid, p.left, yOf(0), p.left + p.width, yOf(0), zeroLineWidth);
        // A dot or joint within half a point of the last one drawn in its colour adds nothing visible.
        const auto near = [](double ax, double ay, double bx, double by) {
            return std::abs(ax - bx) < 0.5 && std::abs(ay - by) < 0.5;
        };
        std::optional<std::pair<double, double>> lastDot;
        Color32 lastColor = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& point = points[i];
            const Color32 color = point.sum >= 0 ? up : down;
            const double y = yOf(point.sum);
            if (i > 0 && points[i - 1].segment == point.segment && point.x > p.left &&
                points[i - 1].x < p.left + p.width) {
                const double y0 = yOf(points[i - 1].sum);
                if (!near(points[i - 1].x, y0, point.x, y))
                    c.line(color, points[i - 1].x, y0, point.x, y, cvdLineWidth);
            }
            if (point.x >= p.left && point.x <= p.left + p.width &&
                !(lastDot && lastColor == color && near(lastDot->first, lastDot->second, point.x, y))) {
                c.rect(color, point.x - dotRadius, y - dotRadius, dotSize, dotSize, dotRadius);
                lastDot = {point.x, y};
                lastColor = color;
            }
        }
        c.layerEnd();
    }
    c.unclip();
}

void paintLabels(const chart_frame::Frame& frame, const chart::State& state,
                 const base::Result<Footprint>* footprint) {
    if (state.flowMark.present || state.pendingTool != chart::DrawTool::none) return;
    // The plot holds the label once it is as tall as the label rises from its foot.
    const bool footprintLabel =
        state.showFootprint && frame.plotWidth >= minFootprintStatusWidth && frame.priceHeight >= statusTop;
    const bool flowLabel = !state.showFootprint && (state.showHeatmap || state.showProfile) &&
                           frame.plotWidth >= minFlowStatusWidth && frame.priceHeight >= statusTop;
    if (!footprintLabel && !flowLabel) return;
    const std::string text = statusText(state, state.flowView, footprint, frame.plotWidth);
    frame.canvas.clip(chart::plotLeft, frame.plotTop, frame.plotWidth, frame.priceHeight);
    const double bottom = frame.priceBottom();
    frame.canvas.rect(
        fade(canvas::entry(frame.palette, panelEntry), statusAlpha), chart::plotLeft + labelLeft,
        bottom - statusTop,
        std::min(frame.plotWidth - labelRoom, static_cast<double>(text.size()) * statusPerByte + statusPad),
        statusHeight, labelRadius);
    fitted(frame.canvas, Weight::regular, canvas::entry(frame.palette, textEntry), text,
           chart::plotLeft + labelTextLeft, bottom - statusHeight,
           std::max(frame.plotWidth - labelTextRoom, 1.0), statusTextSize, 0);
    frame.canvas.unclip();
}

void paintInspectionOverlay(const chart_frame::Frame& frame, const chart::State& state) {
    if (state.flowMark.present) paintInspection(frame, state, projection(frame, state));
}

} // namespace chart::chart_orderflow
