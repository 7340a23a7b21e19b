// The layout of a chart pane's header at any width: what of the title row and of the segment row
// fits, shortened and then dropped in a fixed order, so that nothing overlaps or is cut off.
//
// Title row, from the left: the security key, its name, and at the right end the data source
// before the options button. As the row narrows: the source takes its shorter forms (without
// "Source: ", then its short label), so that the name stays whole; then the name is shortened,
// then dropped; then the key is shortened, down to nothing, to leave room for the short label
// (the tab and the legend name the security too, while only the header says that the data are
// samples); the source goes last.
// Segment row: the interval and chart-type segments with the range button and the comparison;
// narrower, the two as choices; then the chart-type choice goes (the chart menu has the types),
// then the interval choice; the range button goes last. The comparison takes what is left after
// them, shortened, and goes when too little is.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace app::chart_header {

// The width of a text in points, in the font of the part it is measured for.
using Measure = std::function<double(std::string_view)>;

// `text` when it measures at most `width`; else its longest start, cut at a character boundary,
// that measures at most `width` with "…" after it; empty when not even "…" fits.
std::string fitted(std::string_view text, double width, const Measure& measure);
// The first of `forms` (longest first) that measures at most `width`; else the last one fitted.
std::string firstFitting(std::span<const std::string> forms, double width, const Measure& measure);

struct TitleTexts {
    std::string_view title;
    std::string_view name;
    // The forms of the source, longest first.
    std::span<const std::string_view> sources;
};

struct TitleMeasures {
    Measure title;
    Measure name;
    Measure source;
};

struct TitleRow {
    std::string title;
    std::string name; // empty: none
    double nameX = 0;
    std::string source; // empty: none
    double sourceX = 0;
};

// The title row between `left` and `right`, `gap` points between its parts.
TitleRow titleRow(const TitleTexts& texts, double left, double right, double gap,
                  const TitleMeasures& measures);

struct SegmentWidths {
    double segments = 0; // both segment rows, their gaps and the range button
    double choice = 0;   // one choice control
    double range = 0;    // the range button
    double gap = 0;
};

enum class Segments { rows, bothChoices, intervalChoice, rangeOnly, none };

// What the segment row shows from `left` within `right`.
Segments segmentRow(const SegmentWidths& widths, double left, double right);

} // namespace app::chart_header
