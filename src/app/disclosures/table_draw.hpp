// Drawing helpers of the congress panes: a painter that keeps the visible band and declares
// controls only inside it, and the table of trades, politicians or alerts.
#pragma once

#include "app/disclosures/panes.hpp"
#include "base/percent.hpp"
#include "ui/painter.hpp"
#include "ui/scrollbars.hpp"
#include "ui/theme.hpp"
#include "ui/types.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::congress_paint {

// The sizes every congress view shares, in points.
// Text and columns start this far from the pane's left edge and end as far from its right.
inline constexpr double inset = 14;
// The text sizes: cells, statistics and body lines; button labels and the status line.
inline constexpr double textSize = 12, labelSize = 11;
// Buttons and the search field, and the gap between buttons side by side.
inline constexpr double controlHeight = 25, buttonGap = 4;
// The band of column heads between a view's header and its first row.
inline constexpr double headsHeight = 23;
// A header's statistics line: the gap between two labels, a wrapped line's pitch, and the room
// from the last line's top to what comes below it.
inline constexpr double statGap = 12, statPitch = 18, statBelow = 24;
// Rows loaded and drawn beyond a page: the ones shown in part above and below it.
inline constexpr std::int64_t rowsBeyondPage = 2;
using base::percent;

class Painter {
public:
    Painter(App& app, congress_ui::Live& state);

    // A width for text() that never elides, and a band's bottom that takes every control below
    // its top.
    static constexpr double unbounded = 1e8, endless = 1e300;

    // y is the text's top in content points; a line wider than maxWidth is elided.
    void text(ui::Font font, ui::Weight weight, ui::Color32 color, std::string_view text, double x, double y,
              double size, double maxWidth = unbounded) const;
    double width(ui::Font font, ui::Weight weight, std::string_view text, double size) const;
    // In content points, moved with the scroll.
    void fill(ui::Color32 color, ui::Rect r, double radius = 0) const;
    // In view points; a negative size clips everything.
    void clip(ui::Rect r) const;
    void unclip() const;

    // The scroll position and the band within which controls are declared.
    void setBand(double scroll, double top, double bottom);
    // Declared only when wholly within the band (header controls: below 0 and above the bottom).
    bool control(std::int32_t action, std::string_view label, ui::Rect r, bool header = false,
                 std::uint8_t style = 0) const;
    void tip(std::int32_t action, std::string_view text) const;
    void menu(std::int32_t action, std::string_view labelsJson) const;
    void input(std::int32_t action, std::string_view text, std::string_view placeholder, ui::Rect r) const;
    void button(std::int32_t action, std::string_view label, bool active, double x, double y, double w) const;
    // The width of a button that shows `label` whole, and never narrower than a short word's.
    double buttonWidth(std::string_view label) const;
    // Labels left to right, wrapping at the pane's edge; the y below the last line.
    double statLabels(std::span<const std::string> labels, bool paint, double paneWidth, double x,
                      double y) const;
    void scrollbar(ui::ScrollbarKind kind, ui::Axis axis, ui::Rect r, double offset, double maximum,
                   double extent) const;
    ui::Color32 partyColor(congress::Party party) const;

    App& app;
    congress_ui::Live& state;
    const ui::theme::Palette& palette;

private:
    ui::Painter view_;
    double scroll_ = 0;
    double bandTop_ = 0;
    double bandBottom_ = endless;
};

enum class Part { all, header, rows };
void drawTable(Painter& p, App& app, congress_ui::Live& state, Part part, double width, double headerHeight);

} // namespace app::congress_paint
