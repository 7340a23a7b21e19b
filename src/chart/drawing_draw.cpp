// Painting drawings: trendlines with their handles, price levels with their price tag, time
// markers and Fibonacci retracements with labels that sit above their lines and never overlap.
#include "chart/chart_draw.hpp"
#include "chart/chart_legend.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace chart::chart_draw {
namespace {

using canvas::Face;
using chart_drawings::fibLevels;
using ui::Weight;

constexpr std::size_t panelEntry = 1;
constexpr std::size_t textEntry = 2;
constexpr std::size_t accentEntry = 5;
constexpr double labelSize = 9;

// A Fibonacci label is this many widths of an "M" tall, plus its padding, and the seven share no
// more than the plot's height.
constexpr double labelEms = 2.2;
constexpr double labelPadding = 2;
constexpr double labelRows = 7;
constexpr double minLabelScale = 0.1;
constexpr int levelDigits = 3;
// Horizontally a label starts past the drawing's left end, clear of the price axis' end of the
// plot, and shrinks to fit inside its margins.
constexpr double labelOffset = 4;
constexpr double labelMinX = 23;
constexpr double labelRightGap = 3;
constexpr double labelMargins = 8;
constexpr double labelRadius = 1;

constexpr double lineWidth = 1.2;
constexpr double selectedLineWidth = 2.0;
// The square handles on a selected trendline's ends.
constexpr double handleSize = 6;
// A price level's tag sits above its line at the plot's right end.
constexpr double priceTagInset = 5;
constexpr double priceTagRise = 13;
constexpr double priceTagSize = 9;

void paintFibLabels(const chart_frame::Frame& frame, const chart::State& state,
                    const chart_drawings::Placed& placed, const chart_drawings::Drawing& drawing,
                    Color32 color) {
    const auto& c = frame.canvas;
    const double bottom = frame.priceBottom();
    const double m = c.textWidth(Weight::regular, Face::mono, "M", labelSize);
    const double full = std::isfinite(m) && m > 0 ? m * labelEms + labelPadding : labelPadding;
    const double height = std::max(std::min(full, frame.scale.extent / labelRows), 1.0);
    const double size =
        labelSize *
        std::min(std::max(height - labelPadding, minLabelScale) / std::max(m * labelEms, 1.0), 1.0);

    // Tops for all seven labels from top to bottom, each above its line and below the previous.
    std::array<std::size_t, fibLevels.size()> order;
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return placed.levelY[i]; });
    std::array<double, fibLevels.size()> tops{};
    double previous = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < order.size(); ++k) {
        const double wanted = std::clamp(placed.levelY[order[k]] - height - labelPadding, frame.plotTop,
                                         std::max(frame.plotTop, bottom - height));
        double top = std::max(previous + height, wanted);
        if (k + 1 == order.size()) top = std::min(top, bottom - height);
        tops[order[k]] = top;
        previous = top;
    }

    const double left = std::min(placed.a.x, placed.b.x);
    for (std::size_t i = 0; i < fibLevels.size(); ++i) {
        const double y = placed.levelY[i];
        if (y < frame.plotTop || y > bottom) continue;
        const double price = drawing.b.price + fibLevels[i] * (drawing.a.price - drawing.b.price);
        const std::string text =
            canvas::fixed(fibLevels[i], levelDigits) + "  " + chart_legend::priceText(state, price);
        const double measured = c.textWidth(Weight::regular, Face::mono, text, size);
        const double fit =
            measured > 0 ? std::min(std::max(frame.plotWidth - labelMargins, 1.0) / measured, 1.0) : 1.0;
        const double width = measured * fit;
        const double x = std::clamp(left + labelOffset, labelMinX,
                                    std::max(labelMinX, frame.plotRight() - width - labelRightGap));
        c.rect(canvas::entry(frame.palette, panelEntry), x - labelPadding, tops[i],
               width + 2.0 * labelPadding, height, labelRadius);
        c.text(Weight::regular, Face::mono, color, text, x, tops[i] + 1, size * fit);
    }
}

} // namespace

void paintDrawing(const chart_frame::Frame& frame, const chart::State& state,
                  const chart_drawings::Drawing& drawing, bool selected) {
    const auto& c = frame.canvas;
    const Color32 color = canvas::entry(frame.palette, selected ? textEntry : accentEntry);
    const double width = selected ? selectedLineWidth : lineWidth;
    const chart_drawings::Placed placed = state.place(drawing);
    switch (drawing.tool) {
    case DrawTool::trend:
        c.line(color, placed.a.x, placed.a.y, placed.b.x, placed.b.y, width);
        if (selected) {
            constexpr double half = handleSize * 0.5;
            for (const auto& end : {placed.a, placed.b})
                c.rect(color, end.x - half, end.y - half, handleSize, handleSize, half);
        }
        return;
    case DrawTool::horizontal:
        c.line(color, chart::plotLeft, placed.a.y, frame.plotRight(), placed.a.y, width);
        chart_legend::paintPrice(frame, state, Weight::regular, color, chart_legend::Align::right,
                                 frame.plotRight() - priceTagInset, placed.a.y - priceTagRise, priceTagSize,
                                 drawing.a.price);
        return;
    case DrawTool::vertical:
        c.line(color, placed.a.x, frame.plotTop, placed.a.x, frame.priceBottom(), width);
        return;
    case DrawTool::fib: {
        const double left = std::min(placed.a.x, placed.b.x);
        const double right = std::max(placed.a.x, placed.b.x);
        for (const double y : placed.levelY) c.line(color, left, y, right, y, width);
        paintFibLabels(frame, state, placed, drawing, color);
        return;
    }
    case DrawTool::none:
        return;
    }
}

} // namespace chart::chart_draw
