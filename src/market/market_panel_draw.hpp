// The body of a market panel: the news headline list with its paging, and the yield-curve view
// with its chart, table and spreads. Also the layout measures that scrolling uses (the scroll
// limit, a headline row's height and where its lines break) and the small texts of the table.
//
// Coordinates are layout units from the body's top left; the vertical scale is applied on the way
// to the native layer. The pane's header band (its top 66 units) belongs to the caller.
#pragma once

#include "market/market_content.hpp"
#include "market/market_panels.hpp"
#include "ui/context.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace market::market_panel_draw {

// Controls stay below the caller's header band.
inline constexpr double headerBand = 66;
inline constexpr double newsListTop = 112;
// The list ends this far above the body's bottom; the paging measures leave 136 in all.
inline constexpr double newsListInset = 24;
inline constexpr double newsChrome = 136;
inline constexpr double curveCompactHeight = 800;
inline constexpr double tableRowHeight = 22;
inline constexpr std::size_t maxRowControls = 80;

// A compact pane draws the whole body inside a scrolled origin: the body's scroll offset S and
// the visible bottom B. Without B the body is drawn at the pane's own size.
struct Band {
    double offset = 0;
    std::optional<double> bottom;
};

void drawBody(ui::Context& context, market_panels::State& state, double width, double height, Band band = {});

// The largest body scroll offset at a size, in whole points.
std::uint64_t maxScroll(const market_panels::State& state, double width, double height);
// A yield-curve pane lower than this is compact: 300, or more when its legend wraps at the width.
double curveCompactBelow(const market_panels::State& state, double width);
// The height of one headline row at a body width.
double newsRowHeight(std::string_view title, double width);
// How many bytes of the text's first line fit `width` at the headline size.
std::size_t headlineLine(std::string_view text, double width);
// The legend's height; it is painted too when a context is given.
double curveLegend(ui::Context* context, const market_panels::State& state, double width);

// "+5.4" basis points of the change, "n/a" without both values.
std::string bpText(std::optional<double> value, std::optional<double> comparison);
// "2s10s +35.0bp", or the name and " n/a" when a tenor is missing.
std::string spreadText(std::string_view name, const market_content::CurveRow& curve, std::size_t longTenor,
                       std::size_t shortTenor);

// A headline's age: minutes below an hour, hours below a day, else its UTC month and day.
std::string ageText(std::int64_t clock, std::int64_t published);

// The drawing operations shared with the caller's header band.
void button(ui::Context& context, const Band& band, ui::ActionId action, double x, double y, double width,
            std::string_view label, bool selected);
void control(ui::Context& context, const Band& band, ui::ActionId action, double x, double y, double width,
             double height, std::string_view label, bool selected);
void clipped(ui::Context& context, ui::Color32 color, std::string_view text, double x, double y, double width,
             double size);
void monoClipped(ui::Context& context, ui::Weight weight, ui::Color32 color, std::string_view text, double y,
                 double width, double size);

} // namespace market::market_panel_draw
