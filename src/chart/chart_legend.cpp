#include "chart/chart_legend.hpp"

#include "base/percent.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "chart/study_draw.hpp"
#include "ui/draw.hpp"
#include "ui/metrics.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace chart::chart_legend {
namespace {

using canvas::Face;
using ui::Weight;

constexpr std::size_t panelEntry = 1, textEntry = 2, secondaryText = 3, accentEntry = 5, positiveEntry = 6,
                      negativeEntry = 7, separatorEntry = 8, accentTint = 10;
constexpr double tokenSize = 10, studySize = 9, headerTextSize = 11;
constexpr std::size_t maxSecurityToken = 256, maxStudyLabel = 512, maxSegmentLabel = 64;
constexpr double studyLeft = 25;
// Price decimals: at most what a setting may ask, else by the size of the value.
constexpr int maxPriceDecimals = 8, wholeDecimals = 2, centDecimals = 4, fineDecimals = 6;
constexpr double centValue = 0.01, thousand = 1e3, million = 1e6, billion = 1e9;
constexpr int volumeDecimals = 2;
using base::percent;
constexpr int percentDecimals = 2;
// A label's background reaches this far past its text on each side.
constexpr double backingBleed = 2;
// Token rows: the first token's indent, the least room on a row, the gap between rows and the
// rows a reserved width shortens.
constexpr double tokenIndent = 5, minRowRoom = 6.0, rowGap = 3;
constexpr std::size_t reservedRows = 2;
constexpr double plotInset = 4, comparisonInset = 10;
// The order in which tokens give way, 1 first.
constexpr int volumeGivesWay = 1, percentGivesWay = 2, changeGivesWay = 3, openGivesWay = 4, highGivesWay = 5,
              lowGivesWay = 6, nameGivesWay = 7;
// The chart header: a label's padding, the fixed parts, the least width a tab keeps, and the
// segment rows' padding, corners, divider inset and text.
constexpr double headerLabelPadding = 12, headerFixedWidth = 50, headerMargin = 60, minHeaderRoom = 4.0;
constexpr std::size_t maxTabsKept = 3;
constexpr double headerGap = 10, minTabWidth = 120, segmentsPadding = 4, segmentsCorner = 4, segmentInset = 2,
                 selectedCorner = 3, dividerInset = 5, segmentTextLeft = 6, segmentTextHeight = 14;

int decimalsFor(const chart::State& state, double value) {
    if (state.priceDecimals) return std::min<int>(*state.priceDecimals, maxPriceDecimals);
    const double size = std::fabs(value);
    return size >= 1 ? wholeDecimals : size >= centValue ? centDecimals : fineDecimals;
}

// Draws a label on its background, both clipped to the room left on its line.
void backedText(const chart_frame::Frame& frame, Color32 color, std::string_view text, double x, double y,
                double clipWidth, double size) {
    const auto& c = frame.canvas;
    const double height = c.textHeight(Weight::regular, Face::mono, size);
    const double width = c.textWidth(Weight::regular, Face::mono, text, size);
    c.clip(x, y - 1, clipWidth, height + 2.0);
    c.rect(canvas::entry(frame.palette, panelEntry), x - backingBleed, y - 1,
           std::max(std::min(clipWidth + backingBleed, width + 2.0 * backingBleed), 1.0), height + 2.0, 1);
    c.text(Weight::regular, Face::mono, color, text, x, y, size);
    c.unclip();
}

} // namespace

std::string priceText(const chart::State& state, double value) {
    return canvas::fixed(value, decimalsFor(state, value));
}

void paintPrice(const chart_frame::Frame& frame, const chart::State& state, Weight weight, Color32 color,
                Align align, double x, double y, double size, double value) {
    const std::string text = priceText(state, value);
    const double left =
        align == Align::right ? x - frame.canvas.textWidth(weight, Face::mono, text, size) : x;
    frame.canvas.text(weight, Face::mono, color, text, left, y, size);
}

std::string volumeText(double volume) {
    const double size = std::fabs(volume);
    if (size >= billion) return canvas::fixed(volume / billion, volumeDecimals) + "B";
    if (size >= million) return canvas::fixed(volume / million, volumeDecimals) + "M";
    if (size >= thousand) return canvas::fixed(volume / thousand, 1) + "K";
    return canvas::fixed(volume, 0);
}

namespace {

double tokenWidth(const chart_frame::Frame& frame, std::string_view text) {
    const auto& c = frame.canvas;
    return c.textWidth(Weight::regular, Face::mono, text, tokenSize) +
           c.textWidth(Weight::regular, Face::mono, " ", tokenSize);
}

// Moves the flow to where a token of this width goes, and returns the room left on its row.
double placeToken(LegendFlow& flow, double width) {
    const double limit = flow.available - plotInset;
    const auto reserve = [&] { return flow.row < reservedRows ? flow.reserved : 0.0; };
    const auto room = [&] { return std::max(limit - reserve(), minRowRoom); };
    if (flow.cursor > tokenIndent && flow.cursor + width > room()) {
        flow.cursor = tokenIndent;
        ++flow.row;
    }
    if (flow.row <= 1 && flow.reserved > 0 && width > room() - tokenIndent) {
        flow.row = reservedRows;
        flow.cursor = tokenIndent;
    }
    return room();
}

struct Token {
    Color32 color;
    std::string text;
    // The order in which tokens give way on a narrow plot, 1 first; 0 always stays.
    int givesWay = 0;
    // What a token that gives way leaves in its place; none leaves nothing.
    std::string shorter;
};

// Leaves out tokens, in their giving-way order, until the rest fit the rows a legend may take:
// two, or three beside a reserved width. A narrow plot so keeps the security and the close
// rather than piling every figure into a column over the bars.
void giveWay(const chart_frame::Frame& frame, const LegendFlow& start, std::vector<Token>& tokens) {
    const std::size_t lastRow = start.reserved > 0 ? reservedRows : 1;
    const auto fits = [&] {
        LegendFlow flow = start;
        for (const Token& token : tokens) {
            const double width = tokenWidth(frame, token.text);
            placeToken(flow, width);
            if (flow.row > lastRow) return false;
            flow.cursor += width;
        }
        return true;
    };
    for (int order = 1; !fits(); ++order) {
        const auto found = std::ranges::find(tokens, order, &Token::givesWay);
        if (found == tokens.end()) return;
        if (found->shorter.empty()) {
            tokens.erase(found);
        } else {
            found->text = std::move(found->shorter);
            found->shorter.clear();
            found->givesWay = 0;
        }
    }
}

} // namespace

void legendToken(const chart_frame::Frame& frame, LegendFlow& flow, Color32 color, std::string_view text,
                 double originX, double originY) {
    const double width = tokenWidth(frame, text);
    const double room = placeToken(flow, width);
    const double x = originX + flow.cursor;
    const double y = originY + static_cast<double>(flow.row) * flow.rowHeight + rowGap;
    backedText(frame, color, text, x, y, std::max(room - flow.cursor, 1.0), tokenSize);
    flow.cursor += width;
}

void paintLegend(const chart_frame::Frame& frame, const chart::State& state,
                 std::optional<double> comparisonFactor) {
    const auto& c = frame.canvas;
    const auto& palette = frame.palette;
    LegendFlow flow{frame.plotWidth, std::max(state.legendReservedWidth, 0.0),
                    std::ceil(c.textHeight(Weight::regular, Face::mono, tokenSize)) + rowGap};
    const double originX = chart::plotLeft;
    const double originY = frame.plotTop;
    c.clip(chart::plotLeft + plotInset, frame.plotTop + 1, std::max(frame.plotWidth - 2.0 * plotInset, 1.0),
           std::max(frame.priceHeight - 2.0, 1.0));

    // Giving way: the volume, the percent change, the change, the open, high and low, then the
    // security's name after its key.
    std::vector<Token> tokens;
    const std::string_view keyPart =
        std::string_view{state.securityKey}.substr(0, state.securityKey.find(' '));
    const Color32 accent = canvas::entry(palette, accentEntry);
    if (!keyPart.empty()) {
        if (!state.securityName.empty() &&
            keyPart.size() + 1 + state.securityName.size() <= maxSecurityToken) {
            tokens.push_back({accent, std::string{keyPart} + " " + state.securityName, nameGivesWay,
                              std::string{keyPart}});
        } else {
            tokens.push_back({accent, std::string{keyPart}});
        }
    }

    const Bar& bar = frame.bars[frame.legendBar];
    const double reference = frame.legendBar > 0 ? frame.bars[frame.legendBar - 1].close : bar.open;
    const double change = bar.close - reference;
    const double percentChange = reference != 0 ? change / reference * percent : 0;
    const Color32 tone = canvas::entry(palette, change >= 0 ? positiveEntry : negativeEntry);
    tokens.push_back({tone, "O" + priceText(state, bar.open), openGivesWay});
    tokens.push_back({tone, "H" + priceText(state, bar.high), highGivesWay});
    tokens.push_back({tone, "L" + priceText(state, bar.low), lowGivesWay});
    tokens.push_back({tone, "C" + priceText(state, bar.close)});
    tokens.push_back({tone, (change >= 0 ? "+" : "") + priceText(state, change), changeGivesWay});
    tokens.push_back({tone,
                      "(" + std::string{percentChange >= 0 ? "+" : ""} +
                          canvas::fixed(percentChange, percentDecimals) + "%)",
                      percentGivesWay});
    tokens.push_back(
        {canvas::entry(palette, secondaryText), "Vol " + volumeText(bar.volume), volumeGivesWay});
    giveWay(frame, flow, tokens);
    for (const Token& token : tokens) legendToken(frame, flow, token.color, token.text, originX, originY);

    // Study labels, size 9, on lines below the token rows.
    const double studyHeight = c.textHeight(Weight::regular, Face::mono, studySize);
    const double lineHeight = std::ceil(studyHeight) + rowGap;
    const double reservedBottom = frame.plotTop + 2.0 * flow.rowHeight;
    double x = studyLeft;
    double y = frame.plotTop + flow.rowHeight * static_cast<double>(flow.row + 1) + plotInset;
    bool drew = false;
    const auto limitAt = [&](double lineY) {
        const double r = lineY < reservedBottom ? flow.reserved : 0.0;
        return chart::plotLeft + std::max(frame.plotWidth - plotInset - r, minRowRoom);
    };
    if (state.studyCache.valid) {
        const chart_studies::List& list = state.studyCache.studies;
        const std::size_t bars = state.studyCache.bars;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const chart_studies::Spec& spec = list[k];
            if (std::holds_alternative<chart_studies::Rsi>(spec) ||
                std::holds_alternative<chart_studies::Macd>(spec))
                continue;
            const study_values::StudyPoint point = frame.legendBar < bars
                                                       ? state.studyCache.points[k * bars + frame.legendBar]
                                                       : study_values::StudyPoint{};
            std::string text = chart_studies::label(spec);
            if (std::holds_alternative<chart_studies::Bollinger>(spec) && std::isfinite(point.upper)) {
                text += " L " + canvas::fixed(point.lower, wholeDecimals) + " M " +
                        canvas::fixed(point.value, wholeDecimals) + " U " +
                        canvas::fixed(point.upper, wholeDecimals);
            } else if (std::isnan(point.value)) {
                text += " …";
            } else {
                const std::string value = priceText(state, point.value);
                if (text.size() + 1 + value.size() <= maxStudyLabel) text += " " + value;
            }
            const double width = c.textWidth(Weight::regular, Face::mono, text, studySize) +
                                 c.textWidth(Weight::regular, Face::mono, "  ", studySize);
            if (x > studyLeft && x + width > limitAt(y)) {
                const double belowReserve = frame.plotTop + rowGap + 2.0 * flow.rowHeight;
                y = y < belowReserve && width > limitAt(y) - studyLeft ? belowReserve : y + lineHeight;
                x = studyLeft;
            }
            backedText(frame, study_draw::studyColor(palette, k), text, x, y, std::max(limitAt(y) - x, 1.0),
                       studySize);
            x += width;
            drew = true;
        }
    }

    if (!state.comparisonSymbol.empty()) {
        double row = drew ? y + lineHeight : y;
        if (flow.reserved > 0) row = std::max(row, frame.plotTop + rowGap + 2.0 * flow.rowHeight);
        backedText(frame, canvas::entry(palette, negativeEntry),
                   study_draw::comparisonLabel(frame, state, comparisonFactor), studyLeft, row,
                   std::max(frame.plotWidth - comparisonInset, 1.0), studySize);
    }
    c.unclip();
}

HeaderWidths refreshMeasurements() {
    HeaderWidths widths{};
    std::size_t i = 0;
    for (const auto labels :
         {std::span<const std::string_view>{intervalLabels}, std::span<const std::string_view>{typeLabels}}) {
        for (const std::string_view label : labels) {
            const std::string text{label};
            const double measured = kesto_text_width(0, 0, text.c_str(), headerTextSize);
            widths[i++] = (std::isfinite(measured) && measured >= 0 ? measured : 0) + headerLabelPadding;
        }
    }
    return widths;
}

HeaderLayout layout(const HeaderWidths& widths, std::size_t tabCount, bool wantsSegments,
                    double headerWidth) {
    double total = headerFixedWidth;
    for (const double w : widths) total += w;
    const double available = std::max(headerWidth - headerMargin, minHeaderRoom);
    const double tabs =
        static_cast<double>(std::max<std::size_t>(std::min<std::size_t>(tabCount, maxTabsKept), 1));
    const double rest = available - total;
    const double space = rest - headerGap;
    const bool fit = wantsSegments && space >= tabs * minTabWidth;
    return {fit ? space : available, rest, fit};
}

double segments(ui::Context& context, ui::ActionId base, std::span<const std::string_view> labels,
                std::span<const double> widths, std::size_t selected, double x, double y, double height) {
    const canvas::Canvas c{context.verticalScale};
    const auto& palette = context.palette;
    double total = segmentsPadding;
    for (const double w : widths) total += w;
    c.rect(canvas::entry(palette, 0), x, y, total, height, segmentsCorner);
    c.stroke(canvas::entry(palette, separatorEntry), x, y, total, height, segmentsCorner,
             ui::metrics::hairline);
    if (labels.size() != widths.size()) return x + total;

    double at = x + segmentInset;
    for (std::size_t j = 0; j < labels.size(); ++j) {
        const double w = widths[j];
        const bool isSelected = j == selected;
        if (isSelected)
            c.rect(canvas::entry(palette, accentTint), at, y + segmentInset, w,
                   std::max(height - 2.0 * segmentInset, 1.0), selectedCorner);
        if (j > 0 && j != selected + 1 && !isSelected)
            c.line(canvas::entry(palette, separatorEntry), at, y + dividerInset, at,
                   y + height - dividerInset, ui::metrics::hairline);
        const ui::Rect rect{at, y, w, height};
        const ui::ControlPlacement placed =
            ui::draw::placement(context, ui::surface::workspace, base + static_cast<ui::ActionId>(j), rect);
        const ui::HoverPoint& hover = context.hover;
        const bool hovered = hover.valid && placed.visible && hover.surface == placed.surface &&
                             hover.x >= placed.rect.x && hover.x < placed.rect.x + placed.rect.w &&
                             hover.y >= placed.rect.y && hover.y < placed.rect.y + placed.rect.h;
        const std::string_view label = base::utf8::cut(labels[j], maxSegmentLabel);
        c.text(Weight::regular, Face::proportional,
               canvas::entry(palette, isSelected || hovered ? textEntry : secondaryText), label,
               at + segmentTextLeft, y + (height - segmentTextHeight) / 2.0, headerTextSize);
        ui::draw::button(context, ui::surface::workspace, base + static_cast<ui::ActionId>(j), label,
                         isSelected ? ui::style::selected : ui::style::none, rect);
        at += w;
    }
    return x + total;
}

} // namespace chart::chart_legend
