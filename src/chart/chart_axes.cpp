#include "chart/chart_axes.hpp"

#include "base/clock_units.hpp"
#include "ui/metrics.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

namespace chart::chart_axes {
namespace {

using canvas::Face;
using ui::Weight;

constexpr std::array<std::string_view, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr double labelSize = 10;
constexpr double tickSpacing = 42; // points of price pane per tick
constexpr double labelEdge = 6;    // points kept free at the pane's ends
constexpr double crosshairGap = 17, labelGap = 18;
constexpr double minLabelDistance = 90; // points between time labels
constexpr std::size_t timeSampleLimit = 600;
// Palette entries.
constexpr std::size_t secondaryText = 3, panel = 1, gridEntry = 9;
constexpr int epochYear = 1970;
using namespace base::clock_units;
// How far apart two times are, by the largest calendar field that differs; 0 the same minute.
constexpr std::uint8_t yearChanged = 5, monthChanged = 4, dayChanged = 3, hourChanged = 2, minuteChanged = 1;
// Tick steps are 1, 2, 2.5 or 5 times a power of ten.
constexpr double decade = 10, stepTwo = 2, stepTwoAndAHalf = 2.5, stepFive = 5;
constexpr double tickEpsilonShare = 1e-9; // of a step
constexpr std::size_t maxTimeLabelBytes = 64;
// The hover box below the plot: its padding, gap to the plot, height, corner and text inset.
constexpr double hoverPadding = 20, hoverGap = 5, hoverInsetShare = 0.25, hoverMaxInset = 4.0,
                 hoverHeight = 23, hoverCorner = 3, hoverTextTop = 5;
// Price labels: decimals by the setting and the step, right edge past the plot, half their height.
constexpr int maxPriceDecimals = 3, wholePriceDecimals = 2;
constexpr double wholeStep = 10, centStep = 0.01;
constexpr int maxStepDecimals = 8;
constexpr double priceLabelRight = 75, priceLabelRise = 6;
// Time labels: the clip band below the plot and the text's top within it.
constexpr double timeBandTop = 7, timeBandHeight = 20, timeLabelTop = 10;

// Fields of a UTC time, for labels and calendar comparisons.
struct Civil {
    int year = epochYear;
    unsigned month = 1, day = 1;
    std::int64_t hour = 0, minute = 0;
};

Civil civil(std::int64_t seconds) {
    using namespace std::chrono;
    seconds = std::clamp<std::int64_t>(seconds, 0, market::market_types::maxBarTime);
    const std::int64_t days = seconds / secondsPerDay;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    const std::int64_t rest = seconds % secondsPerDay;
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()), rest / secondsPerHour,
            rest % secondsPerHour / secondsPerMinute};
}

// The largest calendar field in which the two times differ, as one of the ranks above.
std::uint8_t changeRank(std::int64_t before, std::int64_t after) {
    const Civil a = civil(before);
    const Civil b = civil(after);
    if (a.year != b.year) return yearChanged;
    if (a.month != b.month) return monthChanged;
    if (a.day != b.day) return dayChanged;
    if (a.hour != b.hour) return hourChanged;
    if (a.minute != b.minute) return minuteChanged;
    return 0;
}

std::string rankLabel(std::int64_t seconds, std::uint8_t rank) {
    const Civil c = civil(seconds);
    switch (rank) {
    case yearChanged:
        return fmt::format("{}", c.year);
    case monthChanged:
        return std::string{monthNames[c.month - 1]};
    case dayChanged:
        return fmt::format("{:02}", c.day);
    default:
        return fmt::format("{:02}:{:02}", c.hour, c.minute);
    }
}

} // namespace

PriceTicks priceTicks(std::size_t n, double lo, double hi) {
    PriceTicks ticks;
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return ticks;
    if (lo == hi) {
        ticks.values[0] = lo;
        ticks.count = 1;
        return ticks;
    }
    const double raw = std::max(std::fabs(hi - lo), std::numeric_limits<double>::min()) /
                       static_cast<double>(std::max<std::size_t>(n, 1));
    const double magnitude = std::pow(decade, std::floor(std::log10(raw)));
    const double r = raw / magnitude;
    const double nice = r <= 1                 ? 1
                        : r <= stepTwo         ? stepTwo
                        : r <= stepTwoAndAHalf ? stepTwoAndAHalf
                        : r <= stepFive        ? stepFive
                                               : decade;
    const double step = magnitude * nice;
    if (!std::isfinite(step) || step <= 0) return ticks;
    ticks.step = step;

    const double epsilon = step * tickEpsilonShare;
    const double start = step * std::ceil(lo / step);
    std::optional<double> previous;
    for (std::size_t k = 0; k < maxTicks; ++k) {
        double t = start + step * static_cast<double>(k);
        if (!std::isfinite(t) || t > hi + epsilon) break;
        if (std::fabs(t) < epsilon) t = 0;
        if (previous && !(t > *previous)) break;
        previous = t;
        if (t < lo - epsilon) continue;
        ticks.values[ticks.count++] = t;
    }
    return ticks;
}

std::string timeLabel(std::int64_t unixSeconds, std::int64_t barDuration) {
    const Civil c = civil(unixSeconds);
    std::string text = fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day);
    if (barDuration >= 1 && barDuration < secondsPerDay)
        text += fmt::format(" {:02}:{:02} UTC", c.hour, c.minute);
    return text.size() < maxTimeLabelBytes ? text : std::string{canvas::unformattable};
}

std::optional<HoverBox> hoverBox(const chart_frame::Frame& frame) {
    if (!frame.hovering || frame.bars.empty()) return std::nullopt;
    HoverBox box;
    const std::size_t hovered = frame.legendBar;
    box.text = timeLabel(frame.bars[hovered].time, frame.barDuration);
    const double textWidth = frame.canvas.textWidth(Weight::regular, Face::mono, box.text, labelSize);
    box.width = std::min(frame.plotWidth, textWidth + hoverPadding);
    box.x = std::clamp(frame.x(static_cast<double>(hovered)) - box.width / 2.0, chart::plotLeft,
                       std::max(chart::plotLeft, frame.plotWidth + chart::plotLeft - box.width));
    box.y = frame.plotTop + frame.plotHeight + hoverGap;
    box.inset = std::min(box.width * hoverInsetShare, hoverMaxInset);
    box.textX = box.x + std::max(box.inset, (box.width - textWidth) / 2.0);
    return box;
}

void paintHoverBox(const chart_frame::Frame& frame, const HoverBox& box) {
    const auto& c = frame.canvas;
    c.rect(canvas::entry(frame.palette, panel), box.x, box.y, box.width, hoverHeight, hoverCorner);
    c.clip(box.x + box.inset, box.y, box.width - 2.0 * box.inset, hoverHeight);
    c.text(Weight::regular, Face::mono, canvas::entry(frame.palette, secondaryText), box.text, box.textX,
           box.y + hoverTextTop, labelSize);
    c.unclip();
}

void paintPriceAxis(const chart_frame::Frame& frame, const chart::State& state) {
    const auto& c = frame.canvas;
    const Scale& scale = frame.scale;
    const auto n = static_cast<std::size_t>(
        std::max(std::min(std::floor(frame.priceHeight / tickSpacing), static_cast<double>(maxTicks)), 2.0));
    const PriceTicks ticks = priceTicks(n, scale.lo, scale.hi);

    const int fromSetting = state.priceDecimals        ? std::min<int>(*state.priceDecimals, maxPriceDecimals)
                            : std::fabs(scale.hi) >= 1 ? wholePriceDecimals
                                                       : maxPriceDecimals;
    const double step = ticks.step;
    const int fromStep = !std::isfinite(step) || step <= 0 ? wholePriceDecimals
                         : step >= wholeStep               ? 0
                         : step >= centStep
                             ? wholePriceDecimals
                             : std::clamp(static_cast<int>(std::ceil(-std::log10(step))), 0, maxStepDecimals);
    const int decimals = std::max(fromSetting, fromStep);
    const bool automatic = !state.manualScale;
    const double lowestShown = frame.lowestShown;

    const Color32 grid = canvas::entry(frame.palette, gridEntry);
    const Color32 label = canvas::entry(frame.palette, secondaryText);
    std::optional<double> previousLabel;
    for (std::size_t i = 0; i < ticks.count; ++i) {
        const double tick = ticks.values[i];
        const double y = scale.y(tick);
        c.line(grid, chart::plotLeft, y, frame.plotRight(), y, ui::metrics::hairline);
        if (y < frame.plotTop + labelEdge || y > frame.priceBottom() - labelEdge) continue;
        if (frame.hovering && std::fabs(y - frame.crosshairY) < crosshairGap) continue;
        if (tick < 0 && automatic && lowestShown >= 0) continue;
        if (previousLabel && std::fabs(y - *previousLabel) < labelGap) continue;
        const std::string text = canvas::fixed(tick, decimals);
        const double width = c.textWidth(Weight::regular, Face::mono, text, labelSize);
        c.text(Weight::regular, Face::mono, label, text, frame.plotRight() + priceLabelRight - width,
               y - priceLabelRise, labelSize);
        previousLabel = y;
    }
}

void paintTimeAxis(const chart_frame::Frame& frame, const std::optional<HoverBox>& box) {
    const auto& c = frame.canvas;
    const std::size_t m = frame.endIndex - frame.firstIndex;
    if (m == 0) return;
    const std::size_t stride = std::max<std::size_t>(m / timeSampleLimit, 1);
    const std::size_t samples = (m + stride - 1) / stride;
    double perLabel = minLabelDistance / frame.spacing() / static_cast<double>(stride);
    if (!std::isfinite(perLabel)) perLabel = 1;
    const std::size_t minDistance =
        stride * static_cast<std::size_t>(std::ceil(std::clamp(perLabel, 1.0, static_cast<double>(samples))));

    struct Candidate {
        std::size_t index;
        std::uint8_t rank;
    };
    std::array<Candidate, maxTimeCandidates> candidates;
    std::size_t candidateCount = 0;
    for (std::size_t k = 1; k < samples && candidateCount < maxTimeCandidates; ++k) {
        const std::size_t index = frame.firstIndex + k * stride;
        const std::uint8_t rank = changeRank(frame.bars[index - stride].time, frame.bars[index].time);
        if (rank > 0) candidates[candidateCount++] = {index, rank};
    }
    const std::span<Candidate> ranked{candidates.data(), candidateCount};
    std::ranges::stable_sort(ranked, std::greater{}, &Candidate::rank);
    std::array<Candidate, maxTimeLabels> kept;
    std::size_t keptCount = 0;
    for (const Candidate& candidate : ranked) {
        if (keptCount == maxTimeLabels) break;
        const bool clear =
            std::ranges::all_of(std::span{kept.data(), keptCount}, [&](const Candidate& label) {
                const std::size_t distance = label.index > candidate.index ? label.index - candidate.index
                                                                           : candidate.index - label.index;
                return distance >= minDistance;
            });
        if (clear) kept[keptCount++] = candidate;
    }
    const std::span<Candidate> labels{kept.data(), keptCount};
    std::ranges::sort(labels, {}, &Candidate::index);

    const Color32 grid = canvas::entry(frame.palette, gridEntry);
    const Color32 color = canvas::entry(frame.palette, secondaryText);
    const auto inside = [&](double x) { return x >= chart::plotLeft && x <= frame.plotRight(); };
    for (const Candidate& label : labels) {
        const double x = frame.x(static_cast<double>(label.index));
        if (inside(x)) c.line(grid, x, frame.plotTop, x, frame.plotBottom(), ui::metrics::hairline);
    }
    c.clip(chart::plotLeft, frame.plotBottom() + timeBandTop, frame.plotWidth, timeBandHeight);
    for (const Candidate& label : labels) {
        const double x = frame.x(static_cast<double>(label.index));
        if (!inside(x)) continue;
        const std::string text = rankLabel(frame.bars[label.index].time, label.rank);
        const double width = c.textWidth(Weight::regular, Face::mono, text, labelSize);
        const double left = std::clamp(x - width / 2.0, chart::plotLeft,
                                       std::max(chart::plotLeft, frame.plotRight() - width));
        if (box && left < box->x + box->width + 1 && left + width >= box->x - 1) continue;
        c.text(Weight::regular, Face::mono, color, text, left, frame.plotBottom() + timeLabelTop, labelSize);
    }
    c.unclip();
}

} // namespace chart::chart_axes
