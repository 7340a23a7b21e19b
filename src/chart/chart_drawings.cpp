#include "chart/chart_drawings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart::chart_drawings {

double indexAt(std::span<const Bar> bars, std::int64_t time, std::int64_t intervalSeconds) {
    if (bars.empty()) return 0;
    const double interval = static_cast<double>(std::max<std::int64_t>(intervalSeconds, 1));
    if (time < bars.front().time) return static_cast<double>(time - bars.front().time) / interval;
    if (time > bars.back().time)
        return static_cast<double>(time - bars.back().time) / interval + static_cast<double>(bars.size() - 1);
    const auto after = std::ranges::upper_bound(bars, time, {}, &Bar::time);
    return static_cast<double>(after - bars.begin() - 1);
}

double hitDistance(const Placed& placed, ScreenPoint pointer) {
    const ScreenPoint a = placed.a;
    const ScreenPoint b = placed.b;
    switch (placed.tool) {
    case DrawTool::trend: {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = dx * dx + dy * dy;
        const double t =
            length == 0 ? 0
                        : std::clamp(((pointer.x - a.x) * dx + (pointer.y - a.y) * dy) / length, 0.0, 1.0);
        return std::hypot(a.x + t * dx - pointer.x, a.y + t * dy - pointer.y);
    }
    case DrawTool::horizontal:
        return std::fabs(a.y - pointer.y);
    case DrawTool::vertical:
        return std::fabs(a.x - pointer.x);
    case DrawTool::fib: {
        // The nearest of the level segments from a's x to b's x.
        double nearest = std::numeric_limits<double>::infinity();
        const double left = std::min(a.x, b.x);
        const double right = std::max(a.x, b.x);
        for (const double y : placed.levelY) {
            const double x = std::clamp(pointer.x, left, right);
            nearest = std::min(nearest, std::hypot(x - pointer.x, y - pointer.y));
        }
        return nearest;
    }
    case DrawTool::none:
        break;
    }
    return std::numeric_limits<double>::infinity();
}

} // namespace chart::chart_drawings
