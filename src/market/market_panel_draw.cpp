#include "market/market_panel_draw.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "market/market_types.hpp"
#include "ui/draw.hpp"
#include "ui/frame.hpp"
#include "ui/metrics.hpp"
#include "ui/painter.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace market::market_panel_draw {
namespace {

using action_range::MonitorPanel;

using market_content::CurveRow;
using market_content::tenorCount;
using market_panels::State;
using ui::Color32;
using ui::Font;
using ui::Rect;
using ui::Weight;

// The body's margin, left and right, where its buttons, messages and legend start.
constexpr double bodyInset = 16;
// The list and the table are inset less, so that their row faces reach past the text.
constexpr double listInset = 14;
constexpr double bodyMargins = 2 * bodyInset;
constexpr double listMargins = 2 * listInset;
constexpr double toolbarTop = 77;
constexpr double buttonGap = 8;
constexpr double buttonLabelInset = 7;
constexpr double buttonLabelTop = 6;
constexpr double buttonLabelSize = 10;
// A clipped line is clipped this much below its size, to keep the descenders.
constexpr double clipDescent = 5;
constexpr double scrollbarRight = 11;
constexpr double scrollbarWidth = 10;

// News: the toolbar's filter and scope buttons, the filter text, the rows and the empty message.
constexpr double filterButtonWidth = 54;
constexpr double scopeButtonRight = 113;
constexpr double scopeButtonWidth = 97;
constexpr double filterTextX = 79;
constexpr double filterTextTop = 84;
constexpr double filterTextReserve = 249;
constexpr double filterTextSize = 10;
constexpr double clearShownWidth = 380;
constexpr double clearButtonRight = 170;
constexpr double clearButtonWidth = 49;
constexpr double emptyTop = 130;
constexpr double emptySize = 12;
constexpr double ageX = 20;
constexpr double ageTop = 4;
constexpr double ageSize = 11;
constexpr double headlineX = 74;
constexpr double headlineTop = 3;
constexpr double publisherTop = 4;
constexpr double publisherSize = 10.5;
constexpr double separatorWidth = 0.7;
constexpr double headlineSize = 13;
constexpr double headlineLineHeight = 17;
constexpr double headlineChrome = 22;
constexpr double headlineTextInset = 92;
constexpr double minHeadlineWidth = 80;
constexpr double emptyHeadlineHeight = 39;
constexpr double newsPageRow = 66;
constexpr double compactNewsHeight = 300;
constexpr double maxOffset = 1000000;
// Narrower or lower bodies do not scroll.
constexpr double minScrollWidth = 200;
constexpr double minScrollHeight = 180;

// Yield curves: the comparison buttons and the legend under them.
constexpr double comparisonButtonWidth = 83;
constexpr double yearAgoButtonX = 106;
constexpr double legendTop = 112;
constexpr double legendLine = 14;
constexpr double legendSize = 9;
constexpr double legendSwatchTop = 3;
constexpr double legendSwatchSize = 5;
constexpr double legendSwatchRadius = 1;
// The text starts this far right of its swatch; the next item this far after the text.
constexpr double legendTextGap = 8;
constexpr double legendItemGap = 12;

// The chart below the legend: a share of the room left, within bounds, then the table below it.
constexpr double chartTopBelowLegend = 137;
constexpr double chartChrome = 230;
constexpr double chartShare = 0.42;
constexpr double minChartHeight = 30;
constexpr double maxChartHeight = 300;
constexpr double tableGap = 46;
constexpr double tableBottomInset = 62;
// A compact body is this much taller than its legend, and never lower than the floor.
constexpr double compactCurveChrome = 297;
constexpr double minCompactCurve = 300;
constexpr double plotLeft = 48;
constexpr double plotChrome = 80;
constexpr double minPlotWidth = 100;
// The yield axis reaches this share of the range past the extremes, and at least the floor.
constexpr double yieldPadShare = 0.14;
constexpr double minYieldPad = 0.1;
constexpr int gridSteps = 4;
constexpr double axisLabelRight = 40;
constexpr double axisLabelRaise = 5;
constexpr double axisLabelSize = 9;
constexpr int axisDigits = 2;
constexpr double yearAgoLineWidth = 1;
constexpr double monthAgoLineWidth = 1.2;
constexpr double currentLineWidth = 2;
constexpr double dotRadius = 2.5;
constexpr double tenorLabelShift = 9;
constexpr double tenorLabelGap = 10;
constexpr double tenorLabelSize = 9;
constexpr double allTenorsWidth = 650;
constexpr auto lastTenor = static_cast<double>(tenorCount - 1);
// The tenors labelled under a narrow chart: 1M, 6M, 2Y, 5Y, 10Y and 30Y.
constexpr std::array<std::size_t, 6> narrowTenors = {0, 2, 4, 6, 8, 10};
constexpr std::size_t tenor3m = 1;
constexpr std::size_t tenor2y = 4;
constexpr std::size_t tenor5y = 6;
constexpr std::size_t tenor10y = 8;
constexpr std::size_t tenor30y = 10;

// The yield table: its head, columns at shares of the width, and rows.
constexpr double tableHeadHeight = 20;
constexpr double tableRadius = 3;
constexpr double tableTextX = 18;
constexpr double tableRightInset = 18;
constexpr double tableHeadRaise = 15;
constexpr double tableHeadSize = 9;
constexpr double shortHeadsWidth = 380;
// Below this width the change columns would run into the yields: only the yields are shown.
constexpr double minChangeColumnsWidth = 240;
constexpr double yieldColumnShare = 0.37;
constexpr double monthChangeShare = 0.66;
constexpr double rowTextTop = 5;
constexpr double rowTextSize = 11;
constexpr int yieldDigits = 3;
constexpr double missingYieldShift = 7;

// The spreads under the table: three in a row, or two over one on a narrow body.
constexpr double narrowSpreadsWidth = 480;
constexpr double spreadsFirstRaise = 57;
constexpr double spreadsSecondRaise = 38;
constexpr double narrowSpreadSize = 9;
constexpr double firstSpreadReserve = 24;
constexpr double secondSpreadOffset = 4;
constexpr double secondSpreadReserve = 20;
constexpr double spreadsRaise = 40;
constexpr double spreadSize = 10;
constexpr double basisPointsPerPercent = 100;
constexpr int basisPointDigits = 1;

constexpr std::int64_t maxPublished = 253402300799;
constexpr std::int64_t secondsPerMinute = 60;
constexpr std::int64_t secondsPerHour = 60 * secondsPerMinute;
constexpr std::int64_t secondsPerDay = 24 * secondsPerHour;
constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

double textWidth(std::string_view text, Font font, Weight weight, double size) {
    return ui::Painter::points().width(font, weight, text, size);
}

using base::ascii::trim;

// Each line's bytes, as newsRowHeight counts them and the painter draws them.
std::vector<std::string_view> headlineLines(std::string_view title, double width) {
    std::vector<std::string_view> lines;
    std::string_view rest = trim(title);
    const double w = std::max(width - headlineTextInset, minHeadlineWidth);
    while (!rest.empty()) {
        const std::size_t n = headlineLine(rest, w);
        lines.push_back(trim(rest.substr(0, n)));
        rest.remove_prefix(std::min(n, rest.size()));
        const std::size_t next = rest.find_first_not_of(" \t\r\n");
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next);
    }
    return lines;
}

double sumOfRows(const State& state, double width) {
    if (!state.feed) return 0;
    double total = 0;
    for (const std::uint64_t row : state.filteredRows)
        if (row < state.feed->items.size()) total += newsRowHeight(state.feed->items[row].title, width);
    return total;
}

bool loading(const State& state) {
    return state.inFlight || state.pendingStage != market_panels::MonitorStage::none;
}

std::string dateText(std::int64_t date) {
    if (date < 1 || date > maxPublished) return "\u2014";
    const market_types::Date c = market_types::civilDate(date);
    return fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day);
}

std::string fixed(double value, int digits) { return fmt::format("{:.{}f}", value, digits); }

// Where the yield table sits at a size; the legend's height is measured again.
struct CurveGeometry {
    double legend = 0; // L
    double chartTop = 0;
    double chartHeight = 0;
    double tableTop = 0;
    double tableBottom = 0;
};

CurveGeometry curveGeometry(const State& state, double width, double height) {
    CurveGeometry g;
    g.legend = std::max(curveLegend(nullptr, state, width) - legendLine, 0.0);
    g.chartTop = g.legend + chartTopBelowLegend;
    g.chartHeight =
        std::clamp((height - g.legend - chartChrome) * chartShare, minChartHeight, maxChartHeight);
    g.tableTop = g.chartTop + g.chartHeight + tableGap;
    g.tableBottom = std::max(g.tableTop, height - tableBottomInset);
    return g;
}

// Where a tenor sits along the chart's x axis.
double tenorX(double plotWidth, std::size_t i) {
    return plotLeft + plotWidth * static_cast<double>(i) / lastTenor;
}

void emptyMessage(ui::Context& context, const State& state, double width) {
    std::string_view message = "No headlines for this security right now.";
    if (loading(state)) {
        message = "Loading headlines\u2026";
    } else if (state.offline) {
        message = "News is unavailable offline.";
    } else if (state.failed) {
        message = "Headlines could not be loaded.";
    } else if (!state.filter.empty() && state.feed && !state.feed->items.empty()) {
        message = "No headlines match this filter.";
    }
    clipped(context, context.palette.secondaryText, message, bodyInset, emptyTop, width - bodyMargins,
            emptySize);
}

void drawNews(ui::Context& context, State& state, double width, double height, const Band& band) {
    const ui::Painter pen{context};
    const ui::theme::Palette& palette = context.palette;
    const bool filtered = !state.filter.empty();
    button(context, band, action_range::id(MonitorPanel::filterPrompt), bodyInset, toolbarTop,
           filterButtonWidth, "Filter\u2026", filtered);
    // A pane too narrow for both buttons keeps the filter's.
    if (width - scopeButtonRight >= bodyInset + filterButtonWidth + buttonGap)
        button(context, band, action_range::id(MonitorPanel::toggleGlobal), width - scopeButtonRight,
               toolbarTop, scopeButtonWidth, state.global ? "Ticker news" : "Top News", state.global);
    if (filtered) {
        clipped(context, palette.accent, state.filter, filterTextX, filterTextTop, width - filterTextReserve,
                filterTextSize);
        if (width > clearShownWidth)
            button(context, band, action_range::id(MonitorPanel::clearFilter), width - clearButtonRight,
                   toolbarTop, clearButtonWidth, "Clear", false);
    }

    state.pageSize =
        static_cast<std::uint64_t>(std::max(std::floor((height - newsChrome) / newsPageRow), 1.0));
    const std::size_t rowCount = state.feed ? state.filteredRows.size() : 0;
    state.visibleCount = 0;
    if (rowCount == 0) {
        state.pageIndex = 0;
        emptyMessage(context, state, width);
        return;
    }
    state.pageIndex = std::min<std::uint64_t>(state.pageIndex, (rowCount - 1) / state.pageSize);
    if (state.scrollOffset == 0 && state.pageIndex > 0 && !state.pendingScroll) {
        const std::size_t first = static_cast<std::size_t>(state.pageIndex * state.pageSize);
        double before = 0;
        for (std::size_t i = 0; i < std::min(first, rowCount); ++i)
            before += newsRowHeight(state.feed->items[state.filteredRows[i]].title, width);
        state.scrollOffset = std::min(static_cast<std::uint64_t>(before), maxScroll(state, width, height));
    }

    const double listBottom = height - newsListInset;
    // A compact body scrolls as a whole; its list does not scroll inside it.
    const double inner = band.bottom ? 0 : static_cast<double>(state.scrollOffset);
    pen.clip({listInset, newsListTop, width - listMargins, height - newsChrome});
    double top = newsListTop - inner;
    for (const std::uint64_t index : state.filteredRows) {
        if (top >= listBottom) break;
        if (index >= state.feed->items.size()) continue;
        const market_content::NewsItem& item = state.feed->items[index];
        const std::vector<std::string_view> lines = headlineLines(item.title, width);
        const double rowHeight =
            lines.empty() ? emptyHeadlineHeight
                          : static_cast<double>(lines.size()) * headlineLineHeight + headlineChrome;
        const double bottom = top + rowHeight;
        const bool inBand =
            !band.bottom || (bottom - band.offset > headerBand && top - band.offset < *band.bottom);
        if (bottom > newsListTop && inBand) {
            pen.text(Font::mono, Weight::regular, palette.accent, ageText(state.panelClock, item.time), ageX,
                     top + ageTop, ageSize);
            for (std::size_t k = 0; k < lines.size(); ++k)
                pen.text(Font::sans, Weight::regular, palette.text, lines[k], headlineX,
                         top + headlineTop + headlineLineHeight * static_cast<double>(k), headlineSize);
            clipped(context, palette.secondaryText, item.publisher, headlineX,
                    top + publisherTop + headlineLineHeight * static_cast<double>(lines.size()),
                    width - headlineTextInset, publisherSize);
            pen.line(palette.separator, listInset, bottom - 1, width - listInset, bottom - 1, separatorWidth);
            if (state.visibleCount < maxRowControls) {
                const std::size_t k = state.visibleCount;
                const ui::ActionId id =
                    action_range::id(MonitorPanel::firstHeadline) + static_cast<ui::ActionId>(k);
                const double controlTop = std::max(top, newsListTop);
                control(context, band, id, listInset, controlTop, width - listMargins,
                        std::min(bottom, listBottom) - controlTop, item.title, false);
                const ui::draw::ControlTarget target =
                    ui::draw::controlTarget(context, ui::surface::workspace, id);
                kesto_control_menu(target.surface, target.action, R"(["Open in Browser","Copy Link"])");
                kesto_control_tip(target.surface, target.action,
                                  base::utf8::cutCopy(item.link, ui::maxDrawnTextBytes).c_str());
                state.visibleRows[k] = index;
                state.visibleCount = k + 1;
            }
        }
        top = bottom;
    }
    pen.unclip();
    if (!band.bottom)
        ui::draw::scrollbar(context, ui::ScrollbarKind::market, ui::Axis::vertical, palette.mutedText,
                            {width - scrollbarRight, newsListTop, scrollbarWidth, height - newsChrome},
                            static_cast<double>(state.scrollOffset),
                            static_cast<double>(maxScroll(state, width, height)), height - newsChrome);
}

// One curve's dots and the lines between consecutive present tenors.
void drawCurve(const ui::Painter& pen, const CurveRow& curve, Color32 color, double lineWidth,
               double plotWidth, double chartTop, double chartHeight, double lo, double hi) {
    const auto x = [&](std::size_t i) { return tenorX(plotWidth, i); };
    const auto y = [&](double v) { return chartTop + chartHeight - chartHeight * (v - lo) / (hi - lo); };
    for (std::size_t i = 0; i < tenorCount; ++i) {
        if (!curve.yields[i]) continue;
        if (i > 0 && curve.yields[i - 1])
            pen.line(color, x(i - 1), y(*curve.yields[i - 1]), x(i), y(*curve.yields[i]), lineWidth);
    }
    for (std::size_t i = 0; i < tenorCount; ++i)
        if (curve.yields[i])
            pen.fill(color,
                     {x(i) - dotRadius, y(*curve.yields[i]) - dotRadius, 2.0 * dotRadius, 2.0 * dotRadius},
                     dotRadius);
}

void drawSpreads(ui::Context& context, const State& state, double width, double height) {
    const Color32 color = context.palette.accent;
    const CurveRow& curve = state.currentCurve;
    const std::array<std::string, 3> spreads = {spreadText("2s10s", curve, tenor10y, tenor2y),
                                                spreadText("3m10y", curve, tenor10y, tenor3m),
                                                spreadText("5s30s", curve, tenor30y, tenor5y)};
    const double half = width / 2.0;
    if (width < narrowSpreadsWidth) {
        // Two on the first line, the third below them.
        const auto& [first, second, third] = spreads;
        clipped(context, color, first, bodyInset, height - spreadsFirstRaise, half - firstSpreadReserve,
                narrowSpreadSize);
        clipped(context, color, second, half + secondSpreadOffset, height - spreadsFirstRaise,
                half - secondSpreadReserve, narrowSpreadSize);
        clipped(context, color, third, bodyInset, height - spreadsSecondRaise, width - bodyMargins,
                narrowSpreadSize);
        return;
    }
    const double column = (width - bodyMargins) / static_cast<double>(spreads.size());
    for (std::size_t i = 0; i < spreads.size(); ++i)
        clipped(context, color, spreads[i], bodyInset + column * static_cast<double>(i),
                height - spreadsRaise, column, spreadSize);
}

void drawCurves(ui::Context& context, State& state, double width, double height, const Band& band) {
    if (!state.curveData) return;
    const ui::Painter pen{context};
    const ui::theme::Palette& palette = context.palette;
    button(context, band, action_range::id(MonitorPanel::monthAgo), bodyInset, toolbarTop,
           comparisonButtonWidth, "1M ago", state.showMonthAgo);
    button(context, band, action_range::id(MonitorPanel::yearAgo), yearAgoButtonX, toolbarTop,
           comparisonButtonWidth, "1Y ago", state.showYearAgo);
    curveLegend(&context, state, width);

    const bool month = state.showMonthAgo && state.monthAgoCurve;
    const bool year = state.showYearAgo && state.yearAgoCurve;
    std::optional<double> low;
    std::optional<double> high;
    const auto cover = [&](const CurveRow& row) {
        for (const std::optional<double>& v : row.yields) {
            if (!v) continue;
            low = low ? std::min(*low, *v) : *v;
            high = high ? std::max(*high, *v) : *v;
        }
    };
    cover(state.currentCurve);
    if (month) cover(*state.monthAgoCurve);
    if (year) cover(*state.yearAgoCurve);
    if (!low) return;

    const CurveGeometry g = curveGeometry(state, width, height);
    const double plotWidth = std::max(width - plotChrome, minPlotWidth);
    const double pad = std::max((*high - *low) * yieldPadShare, minYieldPad);
    const double lo = *low - pad;
    const double hi = *high + pad;
    for (int k = 0; k <= gridSteps; ++k) {
        const double y = g.chartTop + g.chartHeight * k / gridSteps;
        pen.line(palette.subtleFill, plotLeft, y, plotLeft + plotWidth, y, ui::metrics::hairline);
        pen.textRight(Font::mono, Weight::regular, palette.mutedText,
                      fixed(hi - (hi - lo) * k / gridSteps, axisDigits), axisLabelRight, y - axisLabelRaise,
                      axisLabelSize);
    }
    if (year)
        drawCurve(pen, *state.yearAgoCurve, palette.mutedText, yearAgoLineWidth, plotWidth, g.chartTop,
                  g.chartHeight, lo, hi);
    if (month)
        drawCurve(pen, *state.monthAgoCurve, palette.positive, monthAgoLineWidth, plotWidth, g.chartTop,
                  g.chartHeight, lo, hi);
    drawCurve(pen, state.currentCurve, palette.accent, currentLineWidth, plotWidth, g.chartTop, g.chartHeight,
              lo, hi);
    const auto label = [&](std::size_t i) {
        pen.text(Font::mono, Weight::regular, palette.mutedText, market_content::yieldTenors[i].label,
                 tenorX(plotWidth, i) - tenorLabelShift, g.chartTop + g.chartHeight + tenorLabelGap,
                 tenorLabelSize);
    };
    if (width > allTenorsWidth) {
        for (std::size_t i = 0; i < tenorCount; ++i) label(i);
    } else {
        for (const std::size_t i : narrowTenors) label(i);
    }

    pen.fill(palette.subtleFill,
             {listInset, g.tableTop - tableHeadHeight, width - listMargins, tableHeadHeight}, tableRadius);
    const bool narrow = width < shortHeadsWidth;
    const bool changes = width >= minChangeColumnsWidth;
    const double yieldRight = changes ? width * yieldColumnShare : width - tableRightInset;
    const double monthRight = width * monthChangeShare;
    const double yearRight = width - tableRightInset;
    const double headTop = g.tableTop - tableHeadRaise;
    pen.text(Font::mono, Weight::medium, palette.accent, "TENOR", tableTextX, headTop, tableHeadSize);
    pen.textRight(Font::mono, Weight::medium, palette.accent, "YIELD", yieldRight, headTop, tableHeadSize);
    if (changes) {
        pen.textRight(Font::mono, Weight::medium, palette.accent, narrow ? "1M(bp)" : "1M CHG(bp)",
                      monthRight, headTop, tableHeadSize);
        pen.textRight(Font::mono, Weight::medium, palette.accent, narrow ? "1Y(bp)" : "1Y CHG(bp)", yearRight,
                      headTop, tableHeadSize);
    }

    pen.clip({listInset, g.tableTop, width - listMargins, g.tableBottom - g.tableTop});
    const double inner = band.bottom ? 0 : static_cast<double>(state.scrollOffset);
    for (std::size_t i = 0; i < tenorCount; ++i) {
        const double y = g.tableTop + tableRowHeight * static_cast<double>(i) - inner;
        if (y < g.tableTop || y + tableRowHeight > g.tableBottom) continue;
        if (band.bottom && (y - band.offset < headerBand || y - band.offset + tableRowHeight > *band.bottom))
            continue;
        const Rect row{listInset, y, width - listMargins, tableRowHeight};
        if (i == state.selectedTenor) pen.fill(palette.accentTint, row, tableRadius);
        const std::string_view tenor = market_content::yieldTenors[i].label;
        const double textTop = y + rowTextTop;
        pen.text(Font::mono, Weight::regular, palette.text, tenor, tableTextX, textTop, rowTextSize);
        const std::optional<double> current = state.currentCurve.yields[i];
        if (current) {
            pen.textRight(Font::mono, Weight::regular, palette.text, fixed(*current, yieldDigits), yieldRight,
                          textTop, rowTextSize);
        } else {
            pen.text(Font::mono, Weight::regular, palette.mutedText, "\u2014", yieldRight - missingYieldShift,
                     textTop, rowTextSize);
        }
        const auto yieldOf = [&](const std::optional<CurveRow>& row) {
            return row ? row->yields[i] : std::optional<double>{};
        };
        if (changes) {
            pen.textRight(Font::mono, Weight::regular, palette.secondaryText,
                          bpText(current, yieldOf(state.monthAgoCurve)), monthRight, textTop, rowTextSize);
            pen.textRight(Font::mono, Weight::regular, palette.secondaryText,
                          bpText(current, yieldOf(state.yearAgoCurve)), yearRight, textTop, rowTextSize);
        }
        const double top = std::max(y, g.tableTop);
        control(context, band, action_range::id(MonitorPanel::firstTenor) + static_cast<ui::ActionId>(i),
                listInset, top, row.w, std::min(y + tableRowHeight, g.tableBottom) - top,
                "Select US" + std::string{tenor} + " yield", i == state.selectedTenor);
    }
    pen.unclip();
    if (!band.bottom)
        ui::draw::scrollbar(context, ui::ScrollbarKind::market, ui::Axis::vertical, palette.mutedText,
                            {width - scrollbarRight, g.tableTop, scrollbarWidth, g.tableBottom - g.tableTop},
                            static_cast<double>(state.scrollOffset),
                            static_cast<double>(maxScroll(state, width, height)), g.tableBottom - g.tableTop);
    drawSpreads(context, state, width, height);
}

} // namespace

void drawBody(ui::Context& context, State& state, double width, double height, Band band) {
    if (!(width > 0) || !(height > 0)) return;
    state.bodyWidth = width;
    state.bodyHeight = height;
    if (state.curveView) {
        drawCurves(context, state, width, height, band);
    } else {
        drawNews(context, state, width, height, band);
    }
}

std::size_t headlineLine(std::string_view text, double width) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view segment = text.substr(0, end);
    const double w = std::max(width, 1.0);
    const auto fits = [&](std::size_t bytes) {
        return textWidth(segment.substr(0, bytes), Font::sans, Weight::regular, headlineSize) <= w;
    };
    // Bisection over character boundaries: `low` always fits.
    std::size_t low = 0;
    std::size_t high = std::min(segment.size(), ui::maxDrawnTextBytes);
    high = base::utf8::cut(segment, high).size();
    while (low < high) {
        const std::size_t middle = base::utf8::cut(segment, low + (high - low + 1) / 2).size();
        if (middle <= low) {
            // The next character does not fit between low and middle: step over it whole.
            std::size_t next = low + 1;
            while (next < high && base::utf8::continuation(segment[next])) ++next;
            if (fits(next)) {
                low = next;
            } else {
                high = low;
            }
            continue;
        }
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
            high = base::utf8::cut(segment, high).size();
        }
    }
    if (low == 0 && !segment.empty()) {
        std::size_t one = 1;
        while (one < segment.size() && base::utf8::continuation(segment[one])) ++one;
        return one;
    }
    if (low < segment.size()) {
        const std::size_t space = segment.substr(0, low).find_last_of(" \t");
        if (space != std::string_view::npos && space > 0) return space;
    }
    return low;
}

double newsRowHeight(std::string_view title, double width) {
    const std::size_t lines = headlineLines(title, width).size();
    if (lines == 0) return emptyHeadlineHeight;
    return static_cast<double>(lines) * headlineLineHeight + headlineChrome;
}

std::uint64_t maxScroll(const State& state, double width, double height) {
    if (!std::isfinite(width + height) || width < minScrollWidth || height < minScrollHeight) return 0;
    if (state.curveView) {
        if (height < curveCompactBelow(state, width))
            return static_cast<std::uint64_t>(std::max(curveCompactHeight - height, 0.0));
        const CurveGeometry g = curveGeometry(state, width, height);
        const double rows = tableRowHeight * static_cast<double>(tenorCount);
        return static_cast<std::uint64_t>(
            std::clamp(std::ceil(rows - (g.tableBottom - g.tableTop)), 0.0, maxOffset));
    }
    const double rows = sumOfRows(state, width);
    if (height < compactNewsHeight)
        return static_cast<std::uint64_t>(
            std::max(std::max(rows + newsChrome, compactNewsHeight) - height, 0.0));
    return static_cast<std::uint64_t>(std::clamp(std::ceil(rows - (height - newsChrome)), 0.0, maxOffset));
}

double curveCompactBelow(const State& state, double width) {
    const double legend = std::max(curveLegend(nullptr, state, width) - legendLine, 0.0);
    return std::max(legend + compactCurveChrome, minCompactCurve);
}

double curveLegend(ui::Context* context, const State& state, double width) {
    if (!state.curveData) return legendLine;
    struct Item {
        std::string text;
        Color32 color;
    };
    const ui::theme::Palette palette = context ? context->palette : ui::theme::darkPalette;
    std::vector<Item> items;
    items.push_back({"Current " + dateText(state.currentCurve.date), palette.accent});
    const auto comparison = [](const std::string& label, const std::optional<CurveRow>& row) {
        return label + " " + (row ? dateText(row->date) : std::string{"n/a"});
    };
    if (state.showMonthAgo) items.push_back({comparison("1M", state.monthAgoCurve), palette.positive});
    if (state.showYearAgo) items.push_back({comparison("1Y", state.yearAgoCurve), palette.mutedText});
    double x = bodyInset;
    double y = legendTop;
    for (const Item& item : items) {
        const double itemWidth =
            textWidth(item.text, Font::mono, Weight::regular, legendSize) + legendTextGap;
        if (x > bodyInset && x + itemWidth > width - bodyInset) {
            x = bodyInset;
            y += legendLine;
        }
        if (context) {
            const ui::Painter pen{*context};
            pen.fill(item.color, {x, y + legendSwatchTop, legendSwatchSize, legendSwatchSize},
                     legendSwatchRadius);
            pen.text(Font::mono, Weight::regular, item.color, item.text, x + legendTextGap, y, legendSize);
        }
        x += itemWidth + legendItemGap;
    }
    return y - legendTop + legendLine;
}

std::string bpText(std::optional<double> value, std::optional<double> comparison) {
    if (!value || !comparison) return "n/a";
    const double d = (*value - *comparison) * basisPointsPerPercent;
    return (d < 0 ? "-" : "+") + fixed(std::fabs(d), basisPointDigits);
}

std::string spreadText(std::string_view name, const CurveRow& curve, std::size_t longTenor,
                       std::size_t shortTenor) {
    const std::optional<double> a = longTenor < tenorCount ? curve.yields[longTenor] : std::nullopt;
    const std::optional<double> b = shortTenor < tenorCount ? curve.yields[shortTenor] : std::nullopt;
    if (!a || !b) return std::string{name} + " n/a";
    return std::string{name} + " " + bpText(a, b) + "bp";
}

std::string ageText(std::int64_t clock, std::int64_t published) {
    if (published < 1 || published > maxPublished) return "\u2014";
    const std::int64_t age = std::max<std::int64_t>(clock - published, 0);
    if (age < secondsPerHour) return std::to_string(age / secondsPerMinute) + "m";
    if (age < secondsPerDay) return std::to_string(age / secondsPerHour) + "h";
    const market_types::Date c = market_types::civilDate(published);
    return fmt::format("{} {:02}", months[c.month - 1], c.day);
}

void button(ui::Context& context, const Band& band, ui::ActionId action, double x, double y, double width,
            std::string_view label, bool selected) {
    constexpr double height = 25;
    if (band.bottom && (y - band.offset < headerBand || y - band.offset + height > *band.bottom)) return;
    const double offset = ui::draw::buttonFace(
        context, action, selected ? ui::draw::ButtonState::selected : ui::draw::ButtonState::normal,
        {x, y, width, height});
    ui::Painter{context}.text(Font::sans, selected ? Weight::semibold : Weight::regular,
                              selected ? context.palette.accent : context.palette.text, label,
                              x + buttonLabelInset, y + buttonLabelTop + offset, buttonLabelSize);
    control(context, band, action, x, y, width, height, label, selected);
}

void control(ui::Context& context, const Band& band, ui::ActionId action, double x, double y, double width,
             double height, std::string_view label, bool selected) {
    if (!(width > 0) || !(height > 0)) return;
    double top = y;
    double bottom = y + height;
    if (band.bottom) {
        // Controls are placed in the pane, where the scrolled body shows between the header band
        // and the visible bottom.
        top = std::max(y - band.offset, headerBand);
        bottom = std::min(y - band.offset + height, *band.bottom);
    }
    if (!(bottom > top)) return;
    ui::draw::button(context, ui::surface::workspace, action, label,
                     selected ? ui::style::selected : ui::style::none, {x, top, width, bottom - top});
}

void clipped(ui::Context& context, Color32 color, std::string_view text, double x, double y, double width,
             double size) {
    if (!(width > 0)) return;
    const ui::Painter pen{context};
    pen.clip({x, y, width, size + clipDescent});
    pen.text(Font::sans, Weight::regular, color, text, x, y, size);
    pen.unclip();
}

void monoClipped(ui::Context& context, Weight weight, Color32 color, std::string_view text, double y,
                 double width, double size) {
    if (!(width > 0)) return;
    const ui::Painter pen{context};
    pen.clip({bodyInset, y, width, size + clipDescent});
    pen.text(Font::mono, weight, color, text, bodyInset, y, size);
    pen.unclip();
}

} // namespace market::market_panel_draw
