#include "chart/chart.hpp"

#include "base/clock_units.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>

namespace chart::chart {
namespace {

constexpr double tinyVisible = 1e-12;
constexpr double lowestRightEdge = 5;
constexpr double overscroll = 0.8; // of a screen beyond the last bar
constexpr double emptyPositionsRight = 3;
constexpr double minBarsAcross = 10;
constexpr double barsAcrossFactor = 1.15;
constexpr std::int64_t secondsPerDay = 86400;
constexpr double smallestNormal = std::numeric_limits<double>::min();

// Days back of the range presets 1D, 5D, 1M, 3M, 6M, (YTD), 1Y, 5Y.
constexpr std::array<std::int64_t, 8> presetDays = {1, 5, 30, 91, 182, 0, 365, 1825};
constexpr std::size_t ytdPreset = 5;

double toScale(double value, bool log) { return log ? std::log(std::max(value, smallestNormal)) : value; }
double fromScale(double value, bool log) { return log ? std::exp(value) : value; }

std::int64_t yearStart(std::int64_t time) {
    using namespace std::chrono;
    const std::int64_t day = time >= 0 ? time / secondsPerDay : (time - secondsPerDay + 1) / secondsPerDay;
    const year_month_day date{sys_days{days{day}}};
    return sys_days{date.year() / January / 1}.time_since_epoch().count() * secondsPerDay;
}

bool acceptableRange(double lo, double hi, bool log) {
    return std::isfinite(lo) && std::isfinite(hi) && hi > lo && (!log || lo > 0);
}

} // namespace

// ---- Scale ----------------------------------------------------------------------------------

void Scale::stretch(double factor) {
    if (!std::isfinite(factor) || factor <= 0) return;
    if (log && !(lo > 0 && hi > 0)) return;
    const double low = toScale(lo, log);
    const double high = toScale(hi, log);
    const double mid = (low + high) / 2;
    const double half = (high - low) / (2 * factor);
    const double newLo = fromScale(mid - half, log);
    const double newHi = fromScale(mid + half, log);
    if (!acceptableRange(newLo, newHi, log)) return;
    lo = newLo;
    hi = newHi;
}

void Scale::pan(double dy) {
    if (!std::isfinite(dy) || extent <= 0) return;
    if (log && !(lo > 0 && hi > 0)) return;
    const double low = toScale(lo, log);
    const double high = toScale(hi, log);
    const double shift = dy / extent * (high - low);
    const double newLo = fromScale(low + shift, log);
    const double newHi = fromScale(high + shift, log);
    if (!acceptableRange(newLo, newHi, log)) return;
    lo = newLo;
    hi = newHi;
}

double Scale::y(double value) const {
    const double low = toScale(lo, log);
    const double high = toScale(hi, log);
    return origin + extent * (high - toScale(value, log)) / (high - low);
}

double Scale::price(double at) const {
    const double low = toScale(lo, log);
    const double high = toScale(hi, log);
    return fromScale(high - (at - origin) / extent * (high - low), log);
}

// ---- View -----------------------------------------------------------------------------------

double State::width() const {
    return plotWidth > 0 && std::isfinite(plotWidth) ? plotWidth : fallbackPlotWidth;
}

FlowSource FlowSource::of(const market::orderflow::FlowView& view,
                          const std::shared_ptr<const Series>& series, std::span<const Bar> bars) {
    return {view.serial, view.revision, view.as_of_ms, series, series ? series->revision : 0, bars};
}

bool FlowSource::holds(const FlowSource& other) const {
    return flowRevision != 0 && flowSerial == other.flowSerial && flowRevision == other.flowRevision &&
           asOf == other.asOf && series == other.series && seriesRevision == other.seriesRevision &&
           bars.data() == other.bars.data() && bars.size() == other.bars.size();
}

bool FlowKey::holds(const FlowKey& other) const {
    return valid && other.valid && source.holds(other.source) &&
           std::bit_cast<Bits>(view) == std::bit_cast<Bits>(other.view);
}

std::span<const Bar> State::barView() const { return bars ? bars->view() : std::span<const Bar>{}; }

void State::clampView() {
    const double n = static_cast<double>(barCount);
    if (barCount == 0) {
        visible = 0;
        first = 0;
        return;
    }
    const double w = width();
    const double rightEdge = first + visible;
    const double smallest = std::min(
        w / std::max(barsAcrossFactor * std::max(n, minBarsAcross), n + emptyPositionsRight), maxBarSpacing);
    const double spacing = std::max(smallest, std::min(w / std::max(visible, tinyVisible), maxBarSpacing));
    visible = w / spacing;
    const double low = std::min(n, lowestRightEdge);
    const double high = std::max(low, n + overscroll * visible);
    first = std::clamp(rightEdge, low, high) - visible;
}

void State::setView(double rightEdge, double spacing) {
    visible = width() / spacing;
    first = rightEdge - visible;
}

void State::fitLast(std::uint64_t count) {
    rangeFit.reset();
    fitAll = false;
    initialFitPending = false;
    focusTime.reset();
    hoverInPlot = false;
    dragMode = DragMode::none;
    press = {};
    manualScale.reset();
    if (barCount == 0) {
        visible = 0;
        first = 0;
        return;
    }
    const double k = static_cast<double>(std::max<std::uint64_t>(std::min(count, barCount), 1));
    const double w = width();
    const double spacing = std::clamp(w / (k + emptyPositionsRight), minBarSpacing, maxBarSpacing);
    visible = w / spacing;
    first = static_cast<double>(barCount) + emptyPositionsRight - visible;
    clampView();
}

void State::fitRangeNow(std::span<const Bar> series, std::size_t preset) {
    barCount = series.size();
    const bool hovering = hoverInPlot;
    if (preset >= allRangePreset) {
        fitLast(barCount);
        fitAll = true;
    } else if (series.empty()) {
        fitLast(2);
        rangeFit = static_cast<std::uint8_t>(preset);
    } else {
        const std::int64_t last = series.back().time;
        const std::int64_t start =
            preset == ytdPreset ? yearStart(last) : last - presetDays[preset] * secondsPerDay;
        const auto from = std::ranges::lower_bound(series, start, {}, &Bar::time);
        const auto inRange = static_cast<std::uint64_t>(series.end() - from);
        fitLast(std::max<std::uint64_t>(inRange, 2));
        rangeFit = static_cast<std::uint8_t>(preset);
    }
    hoverInPlot = hovering;
}

void State::zoomAt(double factor, double anchorFraction) {
    if (barCount == 0 || !std::isfinite(factor) || factor <= 0 || factor == 1) return;
    fitAll = false;
    initialFitPending = false;
    rangeFit.reset();
    const double w = width();
    const double position = first + anchorFraction * visible;
    const double spacing =
        std::clamp(factor * w / std::max(visible, tinyVisible), minBarSpacing, maxBarSpacing);
    visible = w / spacing;
    first = position - anchorFraction * visible;
    clampView();
}

void State::jumpAnimationToTarget() {
    if (animation.running()) setView(animation.toEnd, animation.toSpacing);
}

void State::animateFrom(double first0, double visible0) {
    const double w = width();
    const double fromEnd = first0 + visible0;
    const double fromSpacing = w / std::max(visible0, tinyVisible);
    const double toEnd = first + visible;
    const double toSpacing = w / std::max(visible, tinyVisible);
    if (reduceMotion || (fromEnd == toEnd && fromSpacing == toSpacing)) {
        animation = {};
        return;
    }
    animation = {0, false, true, fromEnd, fromSpacing, toEnd, toSpacing};
    setView(fromEnd, fromSpacing);
}

void State::zoom(double factor) {
    if (barCount == 0 || !std::isfinite(factor) || factor <= 0 || factor == 1) return;
    const double first0 = first;
    const double visible0 = visible;
    jumpAnimationToTarget();
    zoomAt(factor, zoomAnchor);
    animateFrom(first0, visible0);
}

void State::panNow(double delta) {
    if (!std::isfinite(delta) || delta == 0 || barCount == 0) return;
    fitAll = false;
    initialFitPending = false;
    rangeFit.reset();
    first += delta;
    clampView();
}

void State::pan(double delta) {
    if (!std::isfinite(delta) || delta == 0 || barCount == 0) return;
    const double first0 = first;
    const double visible0 = visible;
    jumpAnimationToTarget();
    panNow(delta);
    animateFrom(first0, visible0);
}

void State::forgetBars() {
    bars.reset();
    barsRevision = 0;
    studyCache = {};
}

void State::reset() {
    const double first0 = first;
    const double visible0 = visible;
    jumpAnimationToTarget();
    fitAll = false;
    rangeFit.reset();
    fitLast(symbolChangeBars);
    forgetBars();
    animateFrom(first0, visible0);
}

void State::bindInitialBars(const std::shared_ptr<const Series>& series, bool complete) {
    if (!initialFitPending || !series || series->empty()) return;
    if (!complete && series == bars && series->size() == barCount) return;

    const std::optional<std::uint64_t> focus = focusTime;
    animation = {};
    barCount = series->size();
    fitLast(initialBarCount);
    if (!focus) {
        initialFitPending = !complete;
        return;
    }
    const std::span<const Bar> view = series->view();
    const auto after = std::ranges::upper_bound(view, *focus, {}, [](const Bar& bar) {
        return static_cast<std::uint64_t>(std::max<std::int64_t>(bar.time, 0)) *
               base::clock_units::msPerSecond;
    });
    const bool before = after != view.begin();
    const std::int64_t end = before ? (after - 1)->time + intervalSeconds : 0;
    if (!before || end <= 0 || *focus >= static_cast<std::uint64_t>(end) * base::clock_units::msPerSecond) {
        focusTime = focus;
        initialFitPending = true;
        return;
    }
    first = static_cast<double>(after - view.begin() - 1) + 0.5 - visible * 0.5;
    clampView();
    if (!complete) {
        focusTime = focus;
        initialFitPending = true;
    }
}

std::optional<DrawingPoint> State::anchor() const {
    const std::span<const Bar> view = barView();
    if (view.empty() || plotWidth <= 0) return std::nullopt;
    const double position = first + visible * (hoverX - plotLeft) / plotWidth;
    const double k = std::floor(position);
    double value = scale.price(hoverY);

    const double lastIndex = static_cast<double>(view.size() - 1);
    if (magnet && std::isfinite(k) && std::max(k, 0.0) <= lastIndex) {
        const Bar& bar = view[static_cast<std::size_t>(std::max(k, 0.0))];
        double nearest = bar.open;
        for (const double candidate : {bar.high, bar.low, bar.close})
            if (std::fabs(candidate - value) < std::fabs(nearest - value)) nearest = candidate;
        value = nearest;
    }

    std::int64_t time = 0;
    if (std::isfinite(position)) {
        const double interval = static_cast<double>(std::max<std::int64_t>(intervalSeconds, 1));
        double extrapolated = 0;
        if (k < 0) {
            extrapolated = static_cast<double>(view.front().time) + k * interval;
        } else if (k > lastIndex) {
            extrapolated = static_cast<double>(view.back().time) + (k - lastIndex) * interval;
        } else {
            extrapolated = static_cast<double>(view[static_cast<std::size_t>(k)].time);
        }
        time = static_cast<std::int64_t>(
            std::clamp(extrapolated, 0.0, static_cast<double>(market::market_types::maxBarTime)));
    }
    return DrawingPoint{time, value};
}

Zone State::zoneAt(double x, double y) const {
    if (!(plotWidth > 0) || !(plotHeight > 0)) return Zone::none;
    const double right = plotLeft + plotWidth;
    const double bottom = topInset + plotHeight;
    const bool acrossPlot = x >= plotLeft && x <= right;
    if (acrossPlot && y >= topInset && y <= bottom) return Zone::plot;
    if (acrossPlot && y > bottom && y <= bottom + timeAxisHeight) return Zone::timeAxis;
    if (x > right && x <= right + priceAxisWidth && y >= topInset && y <= topInset + scale.extent)
        return Zone::priceAxis;
    return Zone::none;
}

ui::Cursor State::cursorAt(double x, double y) const {
    switch (dragMode) {
    case DragMode::priceAxis:
        return ui::Cursor::resizeUpDown;
    case DragMode::timeAxis:
        return ui::Cursor::resizeLeftRight;
    case DragMode::plot:
        return pendingTool != DrawTool::none ? ui::Cursor::crosshair : ui::Cursor::closedHand;
    case DragMode::none:
        break;
    }
    switch (zoneAt(x, y)) {
    case Zone::plot:
        return pendingTool != DrawTool::none ? ui::Cursor::crosshair : ui::Cursor::arrow;
    case Zone::timeAxis:
        return ui::Cursor::resizeLeftRight;
    case Zone::priceAxis:
        return ui::Cursor::resizeUpDown;
    case Zone::none:
        break;
    }
    return ui::Cursor::arrow;
}

bool State::contextAt(double x, double y) const {
    return pendingTool == DrawTool::none && zoneAt(x, y) == Zone::plot;
}

void State::stepAnimation() {
    if (!animation.running()) return;
    const auto finish = [&] {
        setView(animation.toEnd, animation.toSpacing);
        animation = {};
    };
    if (reduceMotion) return finish();
    if (animation.pending) {
        animation.startTime = frameClock;
        animation.started = true;
        animation.pending = false;
    }
    const double progress = std::clamp((frameClock - animation.startTime) / zoomSeconds, 0.0, 1.0);
    needsFrame |= progress < 1;
    if (progress >= 1) return finish();
    const double eased = 1 - std::pow(1 - progress, 3);
    const double rightEdge = animation.fromEnd + eased * (animation.toEnd - animation.fromEnd);
    const double spacing =
        std::exp(std::log(animation.fromSpacing) +
                 eased * (std::log(animation.toSpacing) - std::log(animation.fromSpacing)));
    setView(rightEdge, spacing);
    clampView();
}

void State::synchronize(double paneWidth, double paneHeight, const std::shared_ptr<const Series>& series) {
    const double top = std::max(topInset, 0.0);
    const double newWidth = std::max(paneWidth - plotMargin, 1.0);
    const double newHeight = std::max(paneHeight - top - std::max(bottomInset, 0.0), 1.0);
    if (plotWidth > 0 && visible > 0 && newWidth != plotWidth) {
        // A resize keeps the spacing and the right edge.
        const double rightEdge = first + visible;
        visible = newWidth / plotWidth * visible;
        first = rightEdge - visible;
    }
    plotWidth = newWidth;
    plotHeight = newHeight;
    if (hoverInPlot &&
        !(hoverX >= plotLeft && hoverX <= plotLeft + newWidth && hoverY >= top && hoverY <= top + newHeight))
        hoverInPlot = false;

    const std::uint64_t count = series ? series->size() : 0;
    const bool differs = series != bars || (series && series->revision != barsRevision);
    if (count != barCount && !fitAll && !rangeFit) {
        const bool pending = initialFitPending;
        const std::optional<std::uint64_t> focus = focusTime;
        animation = {};
        barCount = count;
        fitLast(symbolChangeBars);
        initialFitPending = pending;
        focusTime = focus;
        forgetBars();
    } else if ((fitAll || rangeFit) && (count != barCount || differs)) {
        refit(series ? series->view() : std::span<const Bar>{}, count);
    }

    if (count > 0) {
        bars = series;
        barsRevision = series->revision;
    } else {
        bars.reset();
        barsRevision = 0;
        hoverInPlot = false;
        press = {};
        smoothedScale = {};
        reveal = {};
    }
    stepAnimation();
    clampView();
}

void State::seriesChanged(const history::series::Shape& before, const std::shared_ptr<const Series>& series) {
    if (before.count == 0 || !series) return;
    const std::span<const Bar> view = series->view();
    double shift = 0;
    if (!view.empty() && view.front().time < before.firstTime) {
        const auto found = std::ranges::lower_bound(view, before.firstTime, {}, &Bar::time);
        if (found != view.end() && found->time == before.firstTime)
            shift = static_cast<double>(found - view.begin());
    } else if (first + visible >= static_cast<double>(before.count)) {
        shift = static_cast<double>(view.size()) - static_cast<double>(before.count);
    }
    first += shift;
    if (animation.running()) {
        animation.fromEnd += shift;
        animation.toEnd += shift;
    }
    barCount = view.size();
    bars = series;
    barsRevision = series->revision;
    if (fitAll || rangeFit) refit(view, barCount);
}

void State::refit(std::span<const Bar> series, std::uint64_t count) {
    const double shownFirst = first;
    const double shownVisible = visible;
    if (rangeFit) {
        fitRangeNow(series, *rangeFit);
    } else {
        barCount = count;
        fitLast(count);
        fitAll = true;
    }
    if (animation.running()) {
        // A running animation glides to the refitted view instead.
        animation.toEnd = first + visible;
        animation.toSpacing = width() / std::max(visible, tinyVisible);
        first = shownFirst;
        visible = shownVisible;
    }
}

void State::deinit() {
    drawings = {};
    studyCache = {};
    barIndex = {};
    comparisonCache = {};
    bars.reset();
    comparisonBars.reset();
}

std::string_view chartEmptyMessage(const HistoryStatus& status, bool offline) {
    using history::history_store::FailReason;
    if (!status.failed) {
        if (offline) return "Offline · no cached market history";
        if (status.loading) return "Loading market history…";
        return "No market history for this interval and range";
    }
    if (!status.reason) return "Market history request failed";
    switch (*status.reason) {
    case FailReason::network:
        return "Market history network request failed";
    case FailReason::provider:
        return "Market history provider request failed";
    case FailReason::unreadableReply:
        return "Cannot read market history response";
    case FailReason::invalidHistory:
        return "Provider returned invalid market history";
    case FailReason::cache:
        return "Market history cache failed";
    }
    return "Market history request failed";
}

} // namespace chart::chart
