// Disclosed congressional trades on a chart: one round marker per trade on the bar of its trade
// date (purchases below the low, sales above the high, stacked), coloured by party, and a tooltip
// for the marker under the pointer.
#pragma once

#include "ui/theme.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace chart::chart {
struct State;
}
namespace chart::chart_frame {
struct Frame;
}

namespace chart::chart_markers {

using ui::Color32;

enum class Party : std::uint8_t { democrat, republican, independent, unknown };
enum class Side : std::uint8_t { purchase, sale, salePartial, exchange, other };

struct TradeMarker {
    std::int64_t traded = 0; // Unix seconds, the trade date at 12:00 UTC
    std::int64_t filed = 0;  // Unix seconds, the filing date at 00:00 UTC
    std::string politician;
    std::string chamber; // "House" or "Senate"
    std::string state;   // empty when unknown
    std::string owner;   // "Self" when none was filed
    std::string ticker;
    std::optional<std::uint64_t> amountMin; // dollars
    std::optional<std::uint64_t> amountMax;
    std::string link; // only an http(s) address
    Party party = Party::unknown;
    Side side = Side::other;
};

// Sorted by trade time, then filing time, then name.
void sortMarkers(std::vector<TradeMarker>& markers);

struct PlacedMarker {
    std::size_t marker = 0;
    double x = 0;
    double y = 0;
    double radius = 0; // as drawn
    double scale = 1;  // pop-in
};

// Markers placed below and above one bar in the current paint.
struct MarkerCounts {
    std::uint64_t below = 0;
    std::uint64_t above = 0;
};

// The markers' 0.6 s pop-in. It stays pending while there is nothing to show, so it plays again
// when markers first arrive or are switched on.
struct PopIn {
    bool pending = true;
    bool started = false;
    double startTime = 0; // frame clock, seconds
    double progress = 1;
};

// The letter's size and the width of "M" at it, for the drawn radius they were measured at.
struct LetterMetrics {
    double radius = -1;
    double size = 0;
    double width = 0;
};

// What the painter keeps between paints.
struct Layer {
    std::vector<TradeMarker> markers;
    // Which load of the binder's cache `markers` copies; 0 for none.
    std::uint64_t source = 0;
    // Made by the last paint for `markers`, and dropped whenever they change.
    std::vector<PlacedMarker> placed;
    // By bar index; rebuilt every paint, kept for its storage.
    std::unordered_map<std::size_t, MarkerCounts> counts;
    std::optional<std::size_t> hovered;
    PopIn popIn;
    LetterMetrics letter;

    // Forgets the last paint's placement and hover, as when the chart has no bars.
    void drop();
};

struct MarkerStyle {
    Color32 fill = 0;
    Color32 text = 0;
    Color32 outline = 0;
};

MarkerStyle markerStyle(Party party, const ui::theme::Palette& palette);
// The WCAG 2 contrast ratio of two colours; alpha is ignored.
double contrast(Color32 a, Color32 b);
// "950", "15K", "1M": whole thousands, or whole millions.
std::string shortDollars(std::uint64_t dollars);
// "$1K-$15K", ">$50M", or "amount n/a".
std::string amountText(const TradeMarker& marker);

// The painter's pop-in step: starts the animation once markers are shown, and asks for frames
// while it runs. Its progress is 1 at once under reduce motion.
void stepPopIn(::chart::chart::State& state);
// Places the markers of the visible bars and picks the one under the pointer; before the plot's
// layers are drawn, once the price scale is known.
void place(const chart_frame::Frame& frame, ::chart::chart::State& state);
// Draws the placed markers, inside the price pane's clip.
void paint(const chart_frame::Frame& frame, ::chart::chart::State& state);
// The hovered marker's tooltip, the frame's last layer; `width` and `height` of the whole chart.
void paintTooltip(const chart_frame::Frame& frame, const ::chart::chart::State& state, double width,
                  double height);

} // namespace chart::chart_markers
