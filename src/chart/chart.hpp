// The chart record every pane embeds, and the operations on its view: fitting to the last bars or
// to a range preset, animated and immediate zoom, panning, the price scale, the point under the
// pointer, the cursor shape, the first fit of newly bound bars and the synchronisation of the view
// with the bars at the start of every painted frame. Also the pointer handling and drawings.
//
// Geometry, in points of the pane body: the plot starts 20 right of the body's left edge and is
// plot width wide; the price axis is the 84 points right of it and the time axis the 24 points
// below. Bar i covers positions i to i + 1; the view shows positions first to first + visible.
#pragma once

#include "base/result.hpp"
#include "chart/chart_drawings.hpp"
#include "chart/chart_footprint.hpp"
#include "chart/chart_markers.hpp"
#include "chart/chart_studies.hpp"
#include "chart/range_index.hpp"
#include "chart/study_values.hpp"
#include "history/history_store.hpp"
#include "history/series.hpp"
#include "market/orderflow.hpp"

#include <boost/describe/enum.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chart::chart {

// A streamed update of the chart's series: its security, bar duration and range, and the media
// time of the merge that brought it. The chart pulses its last price for a moment after it.
struct LiveUpdate {
    std::size_t security = 0;
    std::int64_t barSeconds = 0;
    std::uint8_t rangeIndex = 0;
    double mediaTime = 0;
};
inline constexpr double liveUpdatePulseSeconds = 0.6;

// The flow cursor's window as the chart marks it: the instant, and the price band when present.
struct FlowMark : market::orderflow::Window {
    bool pinned = false;
    bool present = false;
};

using base::Error;
using base::Result;
using chart_drawings::DrawingPoint;
using chart_drawings::DrawTool;
using history::series::Series;
using market::market_types::Bar;
using study_values::VwapAnchor;

inline constexpr double plotLeft = 20;
inline constexpr double priceAxisWidth = 84;
inline constexpr double timeAxisHeight = 24;
// The pane width that is not plot: the left margin and the price axis.
inline constexpr double plotMargin = plotLeft + priceAxisWidth;
inline constexpr double fallbackPlotWidth = 800;
inline constexpr double maxBarSpacing = 120;
inline constexpr double minBarSpacing = 0.0005;
inline constexpr double zoomAnchor = 0.85;
inline constexpr double zoomSeconds = 0.32;
inline constexpr std::uint64_t symbolChangeBars = 160;
inline constexpr std::uint64_t jumpBars = 20;
inline constexpr std::size_t allRangePreset = 8;

// The price axis of the price pane. y of a price v is origin + extent × (hi − v) / (hi − lo), in
// natural logarithms on a log scale.
struct Scale {
    double lo = 0;
    double hi = 1;
    double extent = 1;   // points
    double origin = 112; // y of the pane's top
    bool log = false;

    // Shrinks the range around its middle by the factor (> 1 zooms in). Ignored for a factor that
    // is not finite or not positive, or a result that would invert, collapse or leave the range
    // non-finite or put a log scale at or below 0.
    void stretch(double factor);
    // Moves the range by dy points (down raises the prices shown), refused as stretch is.
    void pan(double dy);
    // The y of a price, and the price of a y.
    double y(double value) const;
    double price(double at) const;

    friend bool operator==(const Scale&, const Scale&) = default;
};

enum class ChartType : std::uint8_t { candles, ohlc, line, area };
BOOST_DESCRIBE_ENUM(ChartType, candles, ohlc, line, area)

enum class DragMode : std::uint8_t { none, plot, priceAxis, timeAxis };

// Where a point of the pane body lies.
enum class Zone : std::uint8_t { none, plot, priceAxis, timeAxis };

// The zoom animation from one right edge and spacing to another.
struct ViewAnimation {
    double startTime = 0; // frame clock, seconds
    bool started = false;
    bool pending = false; // starts at the next painted frame
    double fromEnd = 0;
    double fromSpacing = 1;
    double toEnd = 0;
    double toSpacing = 1;

    bool running() const { return pending || started; }
};

struct PressRecord {
    double x = 0, y = 0;
    bool moved = false; // went more than 6 points from the press
    bool active = false;
};

// The automatic scale eased over frames by the painter.
struct SmoothedScale {
    Scale scale;
    bool valid = false;
    double updateTime = 0;
    bool animating = false;
};

// The painter's fade-in of the bars, replayed whenever bars arrive in an empty chart.
struct Reveal {
    bool pending = true;
    bool started = false;
    double startTime = 0;
};

// Range summaries of one study's series, for painting at any zoom.
struct StudyExtents {
    range_index::Pyramid<range_index::Extent> value, upper, lower, signal, histogram;
};

// The study values of the last computation and what they were computed for: the series (held, so
// it cannot be mistaken for another) at one revision, the list and the VWAP anchor.
struct StudyCache {
    std::shared_ptr<const Series> series;
    std::uint64_t revision = 0;
    std::size_t bars = 0;
    chart_studies::List studies;
    VwapAnchor anchor = VwapAnchor::month;
    std::vector<study_values::StudyPoint> points;
    std::vector<StudyExtents> extents; // one per study
    bool valid = false;
};

// Range summaries of the painted bars, rebuilt when the series' revision changes.
struct BarIndex {
    std::shared_ptr<const Series> series;
    std::uint64_t revision = 0;
    std::size_t count = 0;
    range_index::Pyramid<range_index::BarNode> bars;
    range_index::Pyramid<range_index::Extent> closes;

    void refresh(const std::shared_ptr<const Series>& painted);
};

// The comparison's closes at or before each painted bar's time (NaN where it has none), rebuilt
// when either series changes.
struct ComparisonCache {
    std::shared_ptr<const Series> main;
    std::shared_ptr<const Series> comparison;
    std::uint64_t mainRevision = 0;
    std::uint64_t comparisonRevision = 0;
    std::vector<double> closes;
    range_index::Pyramid<range_index::Extent> extent;

    void refresh(const std::shared_ptr<const Series>& painted, const std::shared_ptr<const Series>& other);
};

// What the order-flow layers derive from, past the view: one flow at one revision and instant,
// and the painted bars at one revision. Equal sources with a revision give equal results.
struct FlowSource {
    std::uint64_t flowSerial = 0;   // which of its owner's flows
    std::uint64_t flowRevision = 0; // 0 for a view not taken from a flow, never equal
    std::uint64_t asOf = 0;         // the instant, or as much of it as the result reads
    std::shared_ptr<const Series> series;
    std::uint64_t seriesRevision = 0;
    std::span<const Bar> bars;

    static FlowSource of(const market::orderflow::FlowView& view, const std::shared_ptr<const Series>& series,
                         std::span<const Bar> bars);
    bool holds(const FlowSource& other) const;
};

// The footprint of the last frame and what it was built from: its source, and the view, interval,
// scale and pane height. A frame that changes none of them draws the same cells, so it builds
// none again.
struct FootprintCache {
    FlowSource source;
    chart_footprint::Config config;
    std::optional<base::Result<chart_footprint::Footprint>> footprint;
};

// What a kept order-flow result was placed from: its source and the numbers of the view it read,
// compared bit for bit. A result that reads only the horizontal view leaves the price range 0.
struct FlowKey {
    // First, visible, bar length, left, width, price low, price high.
    static constexpr std::size_t viewNumbers = 7;
    using Bits = std::array<std::uint64_t, viewNumbers>;

    FlowSource source;
    std::array<double, viewNumbers> view{};
    bool valid = false;

    bool holds(const FlowKey& other) const;
};

// The CVD pane's running sums at each trade's x, what they were placed from (their source and the
// horizontal view) and a digest of them for the pane's layer key.
struct DeltaCache {
    struct Point {
        double x, sum;
        std::size_t segment; // a gap starts a new one, from zero
    };
    FlowKey key;
    std::vector<Point> points;
    std::uint64_t digest = 0;
};

// The heatmap's buckets over the horizontal view, and what they were placed from: each filled
// bucket's newest slice (an index into the view's depth) and the edges of the span it shows, with
// the largest level size shown.
struct HeatmapCache {
    struct Bucket {
        std::size_t slice = 0;
        double left = 0, right = 0;
    };
    FlowKey key;
    std::vector<Bucket> buckets; // the filled ones, left to right
    double maximum = 0;
};

// The volume profile's bought and sold size in each price bucket, and what they were summed from:
// their source, the horizontal view and the price range.
struct ProfileCache {
    FlowKey key;
    std::vector<double> buy, sell;
};

// The history status of a pane's series, for the empty chart's message.
struct HistoryStatus {
    bool loading = false;
    bool failed = false;
    std::optional<history::history_store::FailReason> reason;
};

// The indicator flags, one per preset study in preset order.
using IndicatorFlags = std::array<bool, chart_studies::presetCount>;

struct State {
    // ---- View
    double plotWidth = 0;  // written by the painter each frame; 0 before the first
    double plotHeight = 0; // price pane and sub-panes
    double topInset = 112; // above the plot inside the body: the chart header
    double bottomInset = 72;
    double first = 0;
    double visible = 80;
    std::uint64_t barCount = 0; // the bars the view was last fitted to
    // The bars painted in the last frame; the history store owns and changes them.
    std::shared_ptr<const Series> bars;
    std::uint64_t barsRevision = 0; // of `bars` when they were stored
    std::int64_t intervalSeconds = 86400;
    std::uint64_t initialBarCount = symbolChangeBars;
    bool fitAll = false;
    std::optional<std::uint8_t> rangeFit; // range preset 0..7 the view follows
    bool initialFitPending = true;
    std::optional<std::uint64_t> focusTime; // Unix milliseconds the first fit centres on
    ViewAnimation animation;
    bool reduceMotion = true;
    bool needsFrame = false;
    double frameClock = 0; // media clock, seconds

    // ---- Price scale
    Scale scale;
    std::optional<Scale> manualScale;
    SmoothedScale smoothedScale;

    // ---- Display settings
    ChartType chartType = ChartType::candles;
    bool logScale = false;
    bool showVolume = true;
    bool showCongress = true;
    // Disclosed trades of the security, set by the pane binder; placed anew every paint.
    chart_markers::Layer congressMarkers;
    bool showHeatmap = false;
    bool showProfile = false;
    bool showDelta = false;
    bool showFootprint = false;
    // The recorded flow of the chart's contract and the flow cursor's mark, set by the pane renderer
    // before each paint and valid only for it.
    const market::orderflow::FlowView* flowView = nullptr;
    FlowMark flowMark;
    bool magnet = false;
    IndicatorFlags indicators = {true, true, false, false, false, false, false};
    std::optional<chart_studies::List> studies;
    VwapAnchor vwapAnchor = VwapAnchor::month;
    std::vector<chart_drawings::Drawing> drawings;
    std::optional<std::uint8_t> priceDecimals;

    // ---- Interaction
    double hoverX = 0, hoverY = 0;
    bool hoverInPlot = false;
    DragMode dragMode = DragMode::none;
    PressRecord press;
    DrawTool pendingTool = DrawTool::none;
    std::optional<DrawingPoint> firstPoint;
    std::optional<std::size_t> selection;
    // Study values or a new drawing could not be had; cleared by the next good computation.
    bool calculationUnavailable = false;

    // ---- Painter inputs, written by the pane renderer before each frame
    std::optional<double> livePrice;
    // Recorded when the quote feed merges a streamed bar into the series shown.
    std::optional<LiveUpdate> liveUpdate;
    bool neutralLastPrice = false;
    std::string emptyMessage;
    std::string securityKey;
    std::string securityName;
    std::string comparisonSymbol;
    std::shared_ptr<const Series> comparisonBars;
    double legendReservedWidth = 0;

    // ---- Painter caches
    StudyCache studyCache;
    BarIndex barIndex;
    ComparisonCache comparisonCache;
    FootprintCache footprintCache;
    DeltaCache deltaCache;
    HeatmapCache heatmapCache;
    ProfileCache profileCache;
    Reveal reveal;

    // The plot width, or 800 where it is not yet known.
    double width() const;
    std::span<const Bar> barView() const;

    void fitLast(std::uint64_t count);
    void fitRangeNow(std::span<const Bar> series, std::size_t preset);
    // Fits the view again, to the range preset or else to the last `count` of `series`.
    void refit(std::span<const Bar> series, std::uint64_t count);
    // Animated zoom anchored at 85% of the plot width.
    void zoom(double factor);
    void zoomAt(double factor, double anchorFraction);
    void panNow(double delta);
    // panNow, animated from the view shown as zoom is; a running animation completes first.
    void pan(double delta);
    // "Reset View": the last 160 bars, animated.
    void reset();
    // The first fit of newly bound bars; `complete` says the series has finished loading.
    void bindInitialBars(const std::shared_ptr<const Series>& series, bool complete);
    // The time and price under the pointer, magnet applied; none without bars or plot.
    std::optional<DrawingPoint> anchor() const;
    ui::Cursor cursorAt(double x, double y) const;
    // The point is in the plot and no tool waits for placement.
    bool contextAt(double x, double y) const;
    Zone zoneAt(double x, double y) const;

    // The painter's first step: plot size from the pane, refits when the bars changed, the bars
    // stored, the animation stepped and the view clamped.
    void synchronize(double paneWidth, double paneHeight, const std::shared_ptr<const Series>& series);
    // The chart's series changed (the history store's replaced callback, for a chart showing it):
    // the view stays on the same bars when older ones arrive, follows the newest bar when it was
    // showing it, and a chart that follows all bars or a range refits.
    void seriesChanged(const history::series::Shape& before, const std::shared_ptr<const Series>& series);
    void stepAnimation();
    // Every view change ends here, keeping the right edge first + visible in range.
    void clampView();

    // ---- Studies
    chart_studies::List studyList() const;
    Result<void> setStudies(std::span<const chart_studies::Spec> specs);
    Result<void> toggleStudy(const chart_studies::Spec& spec);
    void clearStudies();
    // Recomputes the study values unless the cache is for these bars, studies and anchor. A failed
    // computation leaves no values and sets calculation unavailable; a good one clears it.
    void refreshStudies();

    // ---- Pointer and drawings
    void pointer(ui::PointerKind kind, double x, double y, double dx, double dy);
    void deleteSelected();
    // A drawing placed on screen by the last frame's view and scale.
    chart_drawings::Placed place(const chart_drawings::Drawing& drawing) const;

    // Frees the drawings and the painter's caches.
    void deinit();

private:
    void setView(double rightEdge, double spacing);
    void jumpAnimationToTarget();
    void animateFrom(double first0, double visible0);
    void forgetBars();
    void storeStudies(const chart_studies::List& list);
};

// What an empty chart says, given its series' status.
std::string_view chartEmptyMessage(const HistoryStatus& status, bool offline);

} // namespace chart::chart
