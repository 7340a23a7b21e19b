// Pointer input of a chart pane: scroll zooms and pans, drags pan the plot, zoom the time axis and
// stretch the price axis, double-clicks reset, clicks place and select drawings.
#include "chart/chart.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace chart::chart {
namespace {

constexpr double clickRadiusSquared = 36; // points²
constexpr double scrollZoomRate = 0.025;
constexpr double timeDragRate = -0.005;
constexpr double priceDragRate = -0.01;
constexpr double maxScrollExponent = 0.7;
constexpr double maxPriceExponent = 0.3;

double squaredDistance(double x0, double y0, double x1, double y1) {
    return (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
}

} // namespace

chart_drawings::Placed State::place(const chart_drawings::Drawing& drawing) const {
    const std::span<const Bar> view = barView();
    const double w = width();
    const auto x = [&](const DrawingPoint& point) {
        const double index = chart_drawings::indexAt(view, point.ts, intervalSeconds);
        return plotLeft + w * (index - first + 0.5) / visible;
    };
    chart_drawings::Placed placed{
        drawing.tool, {x(drawing.a), scale.y(drawing.a.price)}, {x(drawing.b), scale.y(drawing.b.price)}};
    for (std::size_t i = 0; i < chart_drawings::fibLevels.size(); ++i) {
        const double level = chart_drawings::fibLevels[i];
        placed.levelY[i] = scale.y(drawing.b.price + level * (drawing.a.price - drawing.b.price));
    }
    return placed;
}

void State::pointer(ui::PointerKind kind, double x, double y, double dx, double dy) {
    scale.origin = topInset;
    hoverX = x;
    hoverY = y;
    const Zone zone = zoneAt(x, y);
    hoverInPlot = zone == Zone::plot;

    if (kind == ui::PointerKind::move) return;
    if (kind == ui::PointerKind::leave) {
        hoverInPlot = false;
        return;
    }
    if (kind == ui::PointerKind::scroll || kind == ui::PointerKind::drag || kind == ui::PointerKind::press) {
        animation = {};
        smoothedScale = {};
    }

    switch (kind) {
    case ui::PointerKind::scroll: {
        if (zone == Zone::none) return;
        const double factor =
            std::exp(std::clamp(scrollZoomRate * dy, -maxScrollExponent, maxScrollExponent));
        zoomAt(factor, std::clamp((x - plotLeft) / plotWidth, 0.0, 1.0));
        if (dx != 0 && plotWidth > 0) panNow(-dx / plotWidth * visible);
        return;
    }
    case ui::PointerKind::press:
        dragMode = static_cast<DragMode>(zone);
        press = zone == Zone::plot ? PressRecord{x, y, false, true} : PressRecord{};
        return;
    case ui::PointerKind::drag: {
        if (press.active && !press.moved)
            press.moved = squaredDistance(press.x, press.y, x, y) > clickRadiusSquared;
        const DragMode mode = dragMode != DragMode::none ? dragMode : static_cast<DragMode>(zone);
        switch (mode) {
        case DragMode::timeAxis:
            zoomAt(std::exp(std::clamp(timeDragRate * dx, -maxScrollExponent, maxScrollExponent)), 1.0);
            return;
        case DragMode::priceAxis: {
            fitAll = false;
            initialFitPending = false;
            rangeFit.reset();
            Scale stretched = manualScale.value_or(scale);
            stretched.stretch(std::exp(std::clamp(priceDragRate * dy, -maxPriceExponent, maxPriceExponent)));
            manualScale = stretched;
            return;
        }
        case DragMode::plot:
            if (pendingTool != DrawTool::none || !(plotWidth > 0)) return;
            panNow(-dx / plotWidth * visible);
            if (manualScale) {
                manualScale->extent = scale.extent;
                manualScale->pan(dy);
            }
            return;
        case DragMode::none:
            return;
        }
        return;
    }
    case ui::PointerKind::release: {
        const bool click = press.active && !press.moved &&
                           squaredDistance(press.x, press.y, x, y) <= clickRadiusSquared &&
                           zone == Zone::plot;
        press = {};
        dragMode = DragMode::none;
        if (!click) return;
        if (pendingTool != DrawTool::none) {
            const std::optional<DrawingPoint> point = anchor();
            if (!point) return;
            chart_drawings::Drawing drawing{pendingTool, *point, *point};
            if (firstPoint) {
                drawing.a = *firstPoint;
            } else if (pendingTool == DrawTool::trend || pendingTool == DrawTool::fib) {
                firstPoint = point;
                return;
            }
            try {
                drawings.push_back(drawing);
            } catch (const std::bad_alloc&) {
                calculationUnavailable = true;
                return;
            }
            pendingTool = DrawTool::none;
            firstPoint.reset();
            selection.reset();
            return;
        }
        selection.reset();
        for (std::size_t i = 0; i < drawings.size(); ++i) {
            if (chart_drawings::hitDistance(place(drawings[i]), {x, y}) < chart_drawings::hitRadius) {
                selection = i;
                return;
            }
        }
        return;
    }
    case ui::PointerKind::doubleClick:
        press = {};
        if (zone == Zone::priceAxis) {
            manualScale.reset();
        } else if (zone == Zone::plot && pendingTool != DrawTool::none) {
            dragMode = DragMode::plot;
            press = {x, y, false, true};
        } else if (zone == Zone::timeAxis || zone == Zone::plot) {
            reset();
        }
        return;
    case ui::PointerKind::move:
    case ui::PointerKind::leave:
        return;
    }
}

void State::deleteSelected() {
    if (!selection) return;
    const std::size_t index = *selection;
    selection.reset();
    if (index < drawings.size()) drawings.erase(drawings.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace chart::chart
