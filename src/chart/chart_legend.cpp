#include "chart/chart_legend.hpp"

#include "base/utf8.hpp"
#include "chart/study_draw.hpp"
#include "platform/kesto.h"
#include "ui/draw.hpp"

#include <algorithm>
#include <cmath>

namespace chart::chart_legend {
namespace {

using canvas::Face;
using ui::Weight;

constexpr std::size_t panelEntry = 1;
constexpr std::size_t textEntry = 2;
constexpr std::size_t secondaryText = 3;
constexpr std::size_t accentEntry = 5;
constexpr std::size_t positiveEntry = 6;
constexpr std::size_t negativeEntry = 7;
constexpr std::size_t separatorEntry = 8;
constexpr std::size_t accentTint = 10;
constexpr double tokenSize = 10;
constexpr double studySize = 9;
constexpr double headerTextSize = 11;
constexpr std::size_t maxSecurityToken = 256;
constexpr std::size_t maxStudyLabel = 512;
constexpr std::size_t maxSegmentLabel = 64;
constexpr double studyLeft = 25;

int decimalsFor(const chart::State& state, double value) {
    if (state.priceDecimals) return std::min<int>(*state.priceDecimals, 8);
    const double size = std::fabs(value);
    return size >= 1 ? 2 : size >= 0.01 ? 4 : 6;
}

// Draws a label on its background, both clipped to the room left on its line.
void backedText(const chart_frame::Frame& frame, Color32 color, std::string_view text, double x, double y,
                double clipWidth, double size) {
    const auto& c = frame.canvas;
    const double height = c.textHeight(Weight::regular, Face::mono, size);
    const double width = c.textWidth(Weight::regular, Face::mono, text, size);
    c.clip(x, y - 1, clipWidth, height + 2);
    c.rect(canvas::entry(frame.palette, panelEntry), x - 2, y - 1,
           std::max(std::min(clipWidth + 2, width + 4), 1.0), height + 2, 1);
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
    if (size >= 1e9) return canvas::fixed(volume / 1e9, 2) + "B";
    if (size >= 1e6) return canvas::fixed(volume / 1e6, 2) + "M";
    if (size >= 1e3) return canvas::fixed(volume / 1e3, 1) + "K";
    return canvas::fixed(volume, 0);
}

void legendToken(const chart_frame::Frame& frame, LegendFlow& flow, Color32 color, std::string_view text,
                 double originX, double originY) {
    const auto& c = frame.canvas;
    const double width = c.textWidth(Weight::regular, Face::mono, text, tokenSize) +
                         c.textWidth(Weight::regular, Face::mono, " ", tokenSize);
    const double limit = flow.available - 4;
    const auto reserve = [&] { return flow.row < 2 ? flow.reserved : 0.0; };
    const auto room = [&] { return std::max(limit - reserve(), 6.0); };
    if (flow.cursor > 5 && flow.cursor + width > room()) {
        flow.cursor = 5;
        ++flow.row;
    }
    if (flow.row <= 1 && flow.reserved > 0 && width > room() - 5) {
        flow.row = 2;
        flow.cursor = 5;
    }
    const double x = originX + flow.cursor;
    const double y = originY + static_cast<double>(flow.row) * flow.rowHeight + 3;
    backedText(frame, color, text, x, y, std::max(room() - flow.cursor, 1.0), tokenSize);
    flow.cursor += width;
}

void paintLegend(const chart_frame::Frame& frame, const chart::State& state,
                 std::optional<double> comparisonFactor) {
    const auto& c = frame.canvas;
    const auto& palette = frame.palette;
    LegendFlow flow{frame.plotWidth, std::max(state.legendReservedWidth, 0.0),
                    std::ceil(c.textHeight(Weight::regular, Face::mono, tokenSize)) + 3};
    const double originX = chart::plotLeft;
    const double originY = frame.plotTop;
    c.clip(chart::plotLeft + 4, frame.plotTop + 1, std::max(frame.plotWidth - 8, 1.0),
           std::max(frame.priceHeight - 2, 1.0));

    const std::string_view keyPart =
        std::string_view{state.securityKey}.substr(0, state.securityKey.find(' '));
    if (!keyPart.empty()) {
        std::string token{keyPart};
        if (!state.securityName.empty() && keyPart.size() + 1 + state.securityName.size() <= maxSecurityToken)
            token += " " + state.securityName;
        legendToken(frame, flow, canvas::entry(palette, accentEntry), token, originX, originY);
    }

    const Bar& bar = frame.bars[frame.legendBar];
    const double reference = frame.legendBar > 0 ? frame.bars[frame.legendBar - 1].close : bar.open;
    const double change = bar.close - reference;
    const double percent = reference != 0 ? change / reference * 100 : 0;
    const Color32 tone = canvas::entry(palette, change >= 0 ? positiveEntry : negativeEntry);
    legendToken(frame, flow, tone, "O" + priceText(state, bar.open), originX, originY);
    legendToken(frame, flow, tone, "H" + priceText(state, bar.high), originX, originY);
    legendToken(frame, flow, tone, "L" + priceText(state, bar.low), originX, originY);
    legendToken(frame, flow, tone, "C" + priceText(state, bar.close), originX, originY);
    legendToken(frame, flow, tone, (change >= 0 ? "+" : "") + priceText(state, change), originX, originY);
    legendToken(frame, flow, tone,
                "(" + std::string{percent >= 0 ? "+" : ""} + canvas::fixed(percent, 2) + "%)", originX,
                originY);
    legendToken(frame, flow, canvas::entry(palette, secondaryText), "Vol " + volumeText(bar.volume), originX,
                originY);

    // Study labels, size 9, on lines below the token rows.
    const double studyHeight = c.textHeight(Weight::regular, Face::mono, studySize);
    const double lineHeight = std::ceil(studyHeight) + 3;
    const double reservedBottom = frame.plotTop + 2 * flow.rowHeight;
    double x = studyLeft;
    double y = frame.plotTop + flow.rowHeight * static_cast<double>(flow.row + 1) + 4;
    bool drew = false;
    const auto limitAt = [&](double lineY) {
        const double r = lineY < reservedBottom ? flow.reserved : 0.0;
        return chart::plotLeft + std::max(frame.plotWidth - 4 - r, 6.0);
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
                text += " L " + canvas::fixed(point.lower, 2) + " M " + canvas::fixed(point.value, 2) +
                        " U " + canvas::fixed(point.upper, 2);
            } else if (std::isnan(point.value)) {
                text += " …";
            } else {
                const std::string value = priceText(state, point.value);
                if (text.size() + 1 + value.size() <= maxStudyLabel) text += " " + value;
            }
            const double width = c.textWidth(Weight::regular, Face::mono, text, studySize) +
                                 c.textWidth(Weight::regular, Face::mono, "  ", studySize);
            if (x > studyLeft && x + width > limitAt(y)) {
                const double belowReserve = frame.plotTop + 3 + 2 * flow.rowHeight;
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
        if (flow.reserved > 0) row = std::max(row, frame.plotTop + 3 + 2 * flow.rowHeight);
        backedText(frame, canvas::entry(palette, negativeEntry),
                   study_draw::comparisonLabel(frame, state, comparisonFactor), studyLeft, row,
                   std::max(frame.plotWidth - 10, 1.0), studySize);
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
            widths[i++] = (std::isfinite(measured) && measured >= 0 ? measured : 0) + 12;
        }
    }
    return widths;
}

HeaderLayout layout(const HeaderWidths& widths, std::size_t tabCount, bool wantsSegments,
                    double headerWidth) {
    double total = 50;
    for (const double w : widths) total += w;
    const double available = std::max(headerWidth - 60, 4.0);
    const double tabs = static_cast<double>(std::max<std::size_t>(std::min<std::size_t>(tabCount, 3), 1));
    const double rest = available - total;
    const double space = rest - 10;
    const bool fit = wantsSegments && space >= tabs * 120;
    return {fit ? space : available, rest, fit};
}

double segments(ui::Context& context, ui::ActionId base, std::span<const std::string_view> labels,
                std::span<const double> widths, std::size_t selected, double x, double y, double height) {
    const canvas::Canvas c{context.verticalScale};
    const auto& palette = context.palette;
    double total = 4;
    for (const double w : widths) total += w;
    c.rect(canvas::entry(palette, 0), x, y, total, height, 4);
    c.stroke(canvas::entry(palette, separatorEntry), x, y, total, height, 4, 0.6);
    if (labels.size() != widths.size()) return x + total;

    double at = x + 2;
    for (std::size_t j = 0; j < labels.size(); ++j) {
        const double w = widths[j];
        const bool isSelected = j == selected;
        if (isSelected)
            c.rect(canvas::entry(palette, accentTint), at, y + 2, w, std::max(height - 4, 1.0), 3);
        if (j > 0 && j != selected + 1 && !isSelected)
            c.line(canvas::entry(palette, separatorEntry), at, y + 5, at, y + height - 5, 0.6);
        const ui::Rect rect{at, y, w, height};
        const ui::ControlPlacement placed =
            ui::draw::placement(context, ui::surface::workspace, base + static_cast<ui::ActionId>(j), rect);
        const ui::HoverPoint& hover = context.hover;
        const bool hovered = hover.valid && placed.visible && hover.surface == placed.surface &&
                             hover.x >= placed.rect.x && hover.x < placed.rect.x + placed.rect.w &&
                             hover.y >= placed.rect.y && hover.y < placed.rect.y + placed.rect.h;
        const std::string_view label = base::utf8::cut(labels[j], maxSegmentLabel);
        c.text(Weight::regular, Face::proportional,
               canvas::entry(palette, isSelected || hovered ? textEntry : secondaryText), label, at + 6,
               y + (height - 14) / 2, headerTextSize);
        ui::draw::kesto_control(context, ui::surface::workspace, base + static_cast<ui::ActionId>(j), label,
                                isSelected ? ui::style::selected : ui::style::none, rect);
        at += w;
    }
    return x + total;
}

} // namespace chart::chart_legend
