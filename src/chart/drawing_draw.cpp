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

void paintFibLabels(const chart_frame::Frame& frame, const chart::State& state,
                    const chart_drawings::Placed& placed, const chart_drawings::Drawing& drawing,
                    Color32 color) {
    const auto& c = frame.canvas;
    const double bottom = frame.priceBottom();
    const double m = c.textWidth(Weight::regular, Face::mono, "M", labelSize);
    const double full = std::isfinite(m) && m > 0 ? m * 2.2 + 2 : 2;
    const double height = std::max(std::min(full, frame.scale.extent / 7), 1.0);
    const double size = labelSize * std::min(std::max(height - 2, 0.1) / std::max(m * 2.2, 1.0), 1.0);

    // Tops for all seven labels from top to bottom, each above its line and below the previous.
    std::array<std::size_t, fibLevels.size()> order;
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return placed.levelY[i]; });
    std::array<double, fibLevels.size()> tops{};
    double previous = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < order.size(); ++k) {
        const double wanted = std::clamp(placed.levelY[order[k]] - height - 2, frame.plotTop,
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
            canvas::fixed(fibLevels[i], 3) + "  " + chart_legend::priceText(state, price);
        const double measured = c.textWidth(Weight::regular, Face::mono, text, size);
        const double fit = measured > 0 ? std::min(std::max(frame.plotWidth - 8, 1.0) / measured, 1.0) : 1.0;
        const double width = measured * fit;
        const double x = std::clamp(left + 4, 23.0, std::max(23.0, frame.plotRight() - width - 3));
        c.rect(canvas::entry(frame.palette, panelEntry), x - 2, tops[i], width + 4, height, 1);
        c.text(Weight::regular, Face::mono, color, text, x, tops[i] + 1, size * fit);
    }
}

} // namespace

void paintDrawing(const chart_frame::Frame& frame, const chart::State& state,
                  const chart_drawings::Drawing& drawing, bool selected) {
    const auto& c = frame.canvas;
    const Color32 color = canvas::entry(frame.palette, selected ? textEntry : accentEntry);
    const double width = selected ? 2.0 : 1.2;
    const chart_drawings::Placed placed = state.place(drawing);
    switch (drawing.tool) {
    case DrawTool::trend:
        c.line(color, placed.a.x, placed.a.y, placed.b.x, placed.b.y, width);
        if (selected) {
            for (const auto& end : {placed.a, placed.b}) c.rect(color, end.x - 3, end.y - 3, 6, 6, 3);
        }
        return;
    case DrawTool::horizontal:
        c.line(color, chart::plotLeft, placed.a.y, frame.plotRight(), placed.a.y, width);
        chart_legend::paintPrice(frame, state, Weight::regular, color, chart_legend::Align::right,
                                 frame.plotRight() - 5, placed.a.y - 13, 9, drawing.a.price);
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
