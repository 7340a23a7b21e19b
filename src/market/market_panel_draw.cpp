#include "market/market_panel_draw.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/frame.hpp"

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
using ui::Weight;

constexpr double headlineSize = 13;
constexpr double headlineLineHeight = 17;
constexpr double headlineChrome = 22;
constexpr double headlineTextInset = 92;
constexpr double minHeadlineWidth = 80;
constexpr double emptyHeadlineHeight = 39;
constexpr double newsPageRow = 66;
constexpr double legendTop = 112;
constexpr double legendLine = 14;
constexpr double legendSize = 9;
constexpr double compactNewsHeight = 300;
constexpr double maxOffset = 1000000;
constexpr double minChangeColumnsWidth = 240;
constexpr std::int64_t maxPublished = 253402300799;
constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The tenors labelled under a narrow chart: 1M, 6M, 2Y, 5Y, 10Y and 30Y.
constexpr std::array<std::size_t, 6> narrowTenors = {0, 2, 4, 6, 8, 10};

struct Civil {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
};

// Days since 1970 to a proleptic Gregorian date.
Civil civil(std::int64_t seconds) {
    const std::int64_t z = (seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400) + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

std::string terminated(std::string_view text) { return base::utf8::cutCopy(text, ui::maxDrawnTextBytes); }

double textWidth(std::string_view text, bool mono, Weight weight, double size) {
    const std::string owned = terminated(text);
    return kesto_text_width(static_cast<std::int32_t>(weight), mono ? 1 : 0, owned.c_str(), size);
}

// Drawing in layout units.
struct Pen {
    ui::Context& context;
    double s = context.verticalScale;
    const ui::theme::Palette& palette = context.palette;

    void fill(Color32 color, double x, double y, double w, double h, double radius = 0) const {
        kesto_rect(color, x, y * s, w, h * s, radius);
    }
    void line(Color32 color, double x1, double y1, double x2, double y2, double width) const {
        kesto_line(color, x1, y1 * s, x2, y2 * s, width);
    }
    void text(Weight weight, bool mono, Color32 color, std::string_view text, double x, double y,
              double size) const {
        const std::string owned = terminated(text);
        kesto_text(static_cast<std::int32_t>(weight), mono ? 1 : 0, color, owned.c_str(), x, y * s, size);
    }
    void rightText(Weight weight, Color32 color, std::string_view text, double right, double y,
                   double size) const {
        this->text(weight, true, color, text, right - textWidth(text, true, weight, size), y, size);
    }
    void clip(double x, double y, double w, double h) const { kesto_clip(x, y * s, w, h * s); }
};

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
    const Civil c = civil(date);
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
    g.chartTop = g.legend + 137;
    g.chartHeight = std::clamp((height - g.legend - 230) * 0.42, 30.0, 300.0);
    g.tableTop = g.legend + 137 + g.chartHeight + 46;
    g.tableBottom = std::max(g.tableTop, height - 62);
    return g;
}

void emptyMessage(const Pen& pen, const State& state, double width) {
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
    clipped(pen.context, pen.palette.secondaryText, message, 16, 130, width - 32, 12);
}

void drawNews(const Pen& pen, State& state, double width, double height, const Band& band) {
    ui::Context& context = pen.context;
    const ui::theme::Palette& palette = pen.palette;
    const bool filtered = !state.filter.empty();
    button(context, band, action_range::id(MonitorPanel::filterPrompt), 16, 77, 54, "Filter\u2026", filtered);
    // A pane too narrow for both buttons keeps the filter's.
    if (width - 113 >= 16 + 54 + 8)
        button(context, band, action_range::id(MonitorPanel::toggleGlobal), width - 113, 77, 97,
               state.global ? "Ticker news" : "Top News", state.global);
    if (filtered) {
        clipped(context, palette.accent, state.filter, 79, 84, width - 249, 10);
        if (width > 380)
            button(context, band, action_range::id(MonitorPanel::clearFilter), width - 170, 77, 49, "Clear",
                   false);
    }

    state.pageSize =
        static_cast<std::uint64_t>(std::max(std::floor((height - newsChrome) / newsPageRow), 1.0));
    const std::size_t rowCount = state.feed ? state.filteredRows.size() : 0;
    state.visibleCount = 0;
    if (rowCount == 0) {
        state.pageIndex = 0;
        emptyMessage(pen, state, width);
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
    pen.clip(14, newsListTop, width - 28, height - newsChrome);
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
            pen.text(Weight::regular, true, palette.accent, ageText(state.panelClock, item.time), 20, top + 4,
                     11);
            for (std::size_t k = 0; k < lines.size(); ++k)
                pen.text(Weight::regular, false, palette.text, lines[k], 74,
                         top + 3 + headlineLineHeight * static_cast<double>(k), headlineSize);
            clipped(context, palette.secondaryText, item.publisher, 74,
                    top + 4 + headlineLineHeight * static_cast<double>(lines.size()),
                    width - headlineTextInset, 10.5);
            pen.line(palette.separator, 14, bottom - 1, width - 14, bottom - 1, 0.7);
            if (state.visibleCount < maxRowControls) {
                const std::size_t k = state.visibleCount;
                const ui::ActionId id =
                    action_range::id(MonitorPanel::firstHeadline) + static_cast<ui::ActionId>(k);
                const double controlTop = std::max(top, newsListTop);
                control(context, band, id, 14, controlTop, width - 28,
                        std::min(bottom, listBottom) - controlTop, item.title, false);
                const ui::draw::ControlTarget target =
                    ui::draw::controlTarget(context, ui::surface::workspace, id);
                kesto_control_menu(target.surface, target.action, R"(["Open in Browser","Copy Link"])");
                kesto_control_tip(target.surface, target.action, terminated(item.link).c_str());
                state.visibleRows[k] = index;
                state.visibleCount = k + 1;
            }
        }
        top = bottom;
    }
    kesto_unclip();
    if (!band.bottom)
        ui::draw::scrollbar(context, ui::ScrollbarKind::market, ui::Axis::vertical, palette.mutedText,
                            {width - 11, newsListTop, 10, height - newsChrome},
                            static_cast<double>(state.scrollOffset),
                            static_cast<double>(maxScroll(state, width, height)), height - newsChrome);
}

// One curve's dots and the lines between consecutive present tenors.
void drawCurve(const Pen& pen, const CurveRow& curve, Color32 color, double lineWidth, double plotWidth,
               double chartTop, double chartHeight, double lo, double hi) {
    const auto x = [&](std::size_t i) { return 48 + plotWidth * static_cast<double>(i) / 10; };
    const auto y = [&](double v) { return chartTop + chartHeight - chartHeight * (v - lo) / (hi - lo); };
    for (std::size_t i = 0; i < tenorCount; ++i) {
        if (!curve.yields[i]) continue;
        if (i > 0 && curve.yields[i - 1])
            pen.line(color, x(i - 1), y(*curve.yields[i - 1]), x(i), y(*curve.yields[i]), lineWidth);
    }
    for (std::size_t i = 0; i < tenorCount; ++i)
        if (curve.yields[i]) pen.fill(color, x(i) - 2.5, y(*curve.yields[i]) - 2.5, 5, 5, 2.5);
}

void drawSpreads(const Pen& pen, const State& state, double width, double height) {
    const Color32 color = pen.palette.accent;
    const CurveRow& curve = state.currentCurve;
    const std::array<std::string, 3> spreads = {spreadText("2s10s", curve, 8, 4),
                                                spreadText("3m10y", curve, 8, 1),
                                                spreadText("5s30s", curve, 10, 6)};
    if (width < 480) {
        clipped(pen.context, color, spreads[0], 16, height - 57, width / 2 - 24, 9);
        clipped(pen.context, color, spreads[1], width / 2 + 4, height - 57, width / 2 - 20, 9);
        clipped(pen.context, color, spreads[2], 16, height - 38, width - 32, 9);
        return;
    }
    const double column = (width - 32) / 3;
    for (std::size_t i = 0; i < spreads.size(); ++i)
        clipped(pen.context, color, spreads[i], 16 + column * static_cast<double>(i), height - 40, column,
                10);
}

void drawCurves(const Pen& pen, State& state, double width, double height, const Band& band) {
    if (!state.curveData) return;
    ui::Context& context = pen.context;
    const ui::theme::Palette& palette = pen.palette;
    button(context, band, action_range::id(MonitorPanel::monthAgo), 16, 77, 83, "1M ago", state.showMonthAgo);
    button(context, band, action_range::id(MonitorPanel::yearAgo), 106, 77, 83, "1Y ago", state.showYearAgo);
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
    const double plotWidth = std::max(width - 80, 100.0);
    const double pad = std::max((*high - *low) * 0.14, 0.1);
    const double lo = *low - pad;
    const double hi = *high + pad;
    for (int k = 0; k <= 4; ++k) {
        const double y = g.chartTop + g.chartHeight * k / 4;
        pen.line(palette.subtleFill, 48, y, 48 + plotWidth, y, 0.6);
        pen.rightText(Weight::regular, palette.mutedText, fixed(hi - (hi - lo) * k / 4, 2), 40, y - 5, 9);
    }
    if (year)
        drawCurve(pen, *state.yearAgoCurve, palette.mutedText, 1, plotWidth, g.chartTop, g.chartHeight, lo,
                  hi);
    if (month)
        drawCurve(pen, *state.monthAgoCurve, palette.positive, 1.2, plotWidth, g.chartTop, g.chartHeight, lo,
                  hi);
    drawCurve(pen, state.currentCurve, palette.accent, 2, plotWidth, g.chartTop, g.chartHeight, lo, hi);
    const auto label = [&](std::size_t i) {
        pen.text(Weight::regular, true, palette.mutedText, market_content::yieldTenors[i].label,
                 48 + plotWidth * static_cast<double>(i) / 10 - 9, g.chartTop + g.chartHeight + 10, 9);
    };
    if (width > 650) {
        for (std::size_t i = 0; i < tenorCount; ++i) label(i);
    } else {
        for (const std::size_t i : narrowTenors) label(i);
    }

    pen.fill(palette.subtleFill, 14, g.tableTop - 20, width - 28, 20, 3);
    const bool narrow = width < 380;
    // Below this width the change columns would run into the yields: only the yields are shown.
    const bool changes = width >= minChangeColumnsWidth;
    const double yieldRight = changes ? width * 0.37 : width - 18;
    pen.text(Weight::medium, true, palette.accent, "TENOR", 18, g.tableTop - 15, 9);
    pen.rightText(Weight::medium, palette.accent, "YIELD", yieldRight, g.tableTop - 15, 9);
    if (changes) {
        pen.rightText(Weight::medium, palette.accent, narrow ? "1M(bp)" : "1M CHG(bp)", width * 0.66,
                      g.tableTop - 15, 9);
        pen.rightText(Weight::medium, palette.accent, narrow ? "1Y(bp)" : "1Y CHG(bp)", width - 18,
                      g.tableTop - 15, 9);
    }

    pen.clip(14, g.tableTop, width - 28, g.tableBottom - g.tableTop);
    const double inner = band.bottom ? 0 : static_cast<double>(state.scrollOffset);
    for (std::size_t i = 0; i < tenorCount; ++i) {
        const double y = g.tableTop + tableRowHeight * static_cast<double>(i) - inner;
        if (y < g.tableTop || y + tableRowHeight > g.tableBottom) continue;
        if (band.bottom && (y - band.offset < headerBand || y - band.offset + tableRowHeight > *band.bottom))
            continue;
        if (i == state.selectedTenor) pen.fill(palette.accentTint, 14, y, width - 28, tableRowHeight, 3);
        const std::string_view tenor = market_content::yieldTenors[i].label;
        pen.text(Weight::regular, true, palette.text, tenor, 18, y + 5, 11);
        const std::optional<double> current = state.currentCurve.yields[i];
        if (current) {
            pen.rightText(Weight::regular, palette.text, fixed(*current, 3), yieldRight, y + 5, 11);
        } else {
            pen.text(Weight::regular, true, palette.mutedText, "\u2014", yieldRight - 7, y + 5, 11);
        }
        const auto yieldOf = [&](const std::optional<CurveRow>& row) {
            return row ? row->yields[i] : std::optional<double>{};
        };
        if (changes) {
            pen.rightText(Weight::regular, palette.secondaryText,
                          bpText(current, yieldOf(state.monthAgoCurve)), width * 0.66, y + 5, 11);
            pen.rightText(Weight::regular, palette.secondaryText,
                          bpText(current, yieldOf(state.yearAgoCurve)), width - 18, y + 5, 11);
        }
        const double top = std::max(y, g.tableTop);
        control(context, band, action_range::id(MonitorPanel::firstTenor) + static_cast<ui::ActionId>(i), 14,
                top, width - 28, std::min(y + tableRowHeight, g.tableBottom) - top,
                "Select US" + std::string{tenor} + " yield", i == state.selectedTenor);
    }
    kesto_unclip();
    if (!band.bottom)
        ui::draw::scrollbar(context, ui::ScrollbarKind::market, ui::Axis::vertical, palette.mutedText,
                            {width - 11, g.tableTop, 10, g.tableBottom - g.tableTop},
                            static_cast<double>(state.scrollOffset),
                            static_cast<double>(maxScroll(state, width, height)), g.tableBottom - g.tableTop);
    drawSpreads(pen, state, width, height);
}

} // namespace

void drawBody(ui::Context& context, State& state, double width, double height, Band band) {
    if (!(width > 0) || !(height > 0)) return;
    state.bodyWidth = width;
    state.bodyHeight = height;
    const Pen pen{context};
    if (state.curveView) {
        drawCurves(pen, state, width, height, band);
    } else {
        drawNews(pen, state, width, height, band);
    }
}

std::size_t headlineLine(std::string_view text, double width) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view segment = text.substr(0, end);
    const double w = std::max(width, 1.0);
    const auto fits = [&](std::size_t bytes) {
        return textWidth(segment.substr(0, bytes), false, Weight::regular, headlineSize) <= w;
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
            while (next < high && (static_cast<unsigned char>(segment[next]) & 0xC0) == 0x80) ++next;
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
        while (one < segment.size() && (static_cast<unsigned char>(segment[one]) & 0xC0) == 0x80) ++one;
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
    if (!std::isfinite(width + height) || width < 200 || height < 180) return 0;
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
    return std::max(legend + 297, 300.0);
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
    double x = 16;
    double y = legendTop;
    for (const Item& item : items) {
        const double itemWidth = textWidth(item.text, true, Weight::regular, legendSize) + 8;
        if (x > 16 && x + itemWidth > width - 16) {
            x = 16;
            y += legendLine;
        }
        if (context) {
            const Pen pen{*context};
            pen.fill(item.color, x, y + 3, 5, 5, 1);
            pen.text(Weight::regular, true, item.color, item.text, x + 8, y, legendSize);
        }
        x += itemWidth + 12;
    }
    return y - legendTop + legendLine;
}

std::string bpText(std::optional<double> value, std::optional<double> comparison) {
    if (!value || !comparison) return "n/a";
    const double d = (*value - *comparison) * 100;
    return (d < 0 ? "-" : "+") + fixed(std::fabs(d), 1);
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
    if (age <= 3599) return std::to_string(age / 60) + "m";
    if (age < 86400) return std::to_string(age / 3600) + "h";
    const Civil c = civil(published);
    return fmt::format("{} {:02}", months[c.month - 1], c.day);
}

void button(ui::Context& context, const Band& band, ui::ActionId action, double x, double y, double width,
            std::string_view label, bool selected) {
    constexpr double height = 25;
    if (band.bottom && (y - band.offset < headerBand || y - band.offset + height > *band.bottom)) return;
    const double offset = ui::draw::buttonFace(
        context, action, selected ? ui::draw::ButtonState::selected : ui::draw::ButtonState::normal,
        {x, y, width, height});
    const Pen pen{context};
    pen.text(selected ? Weight::semibold : Weight::regular, false,
             selected ? pen.palette.accent : pen.palette.text, label, x + 7, y + 6 + offset, 10);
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
    const Pen pen{context};
    pen.clip(x, y, width, size + 5);
    pen.text(Weight::regular, false, color, text, x, y, size);
    kesto_unclip();
}

void monoClipped(ui::Context& context, Weight weight, Color32 color, std::string_view text, double y,
                 double width, double size) {
    if (!(width > 0)) return;
    const Pen pen{context};
    pen.clip(16, y, width, size + 5);
    pen.text(weight, true, color, text, 16, y, size);
    kesto_unclip();
}

} // namespace market::market_panel_draw
