#include "ui/icons.hpp"

#include "boundary/kesto.h"

#include <array>
#include <cmath>
#include <numbers>

namespace ui::icons {
namespace {

// The sidebar panel inside the window glyph is the colour at this share of its alpha.
constexpr double panelAlphaShare = 0.35;
constexpr double refreshRadius = 5.5;
constexpr double refreshLineWidth = 1.5;
constexpr int refreshSegments = 20;
// The arc runs clockwise from startDegrees, leaving a gap at the top right for the arrow.
constexpr double refreshStartDegrees = -60;
constexpr double refreshSweepDegrees = 300;
constexpr double arrowLength = 3.2;
constexpr double arrowSpreadDegrees = 40;

constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180; }

Color32 withAlphaShare(Color32 color, double share) {
    const auto alpha = static_cast<Color32>(std::lround((color & 0xFF) * share));
    return (color & 0xFFFFFF00) | alpha;
}

// Each glyph draws on the 16-point square whose top-left corner is (x, y), whole points.
void sidebar(Color32 color, double x, double y, bool onRight) {
    ::kesto_stroke(color, x + 1.5, y + 2.5, 13, 11, 2.5, 1);
    const double divider = onRight ? 10 : 5;
    const double panel = onRight ? 11 : 2;
    ::kesto_rect(withAlphaShare(color, panelAlphaShare), x + panel, y + 3, 3, 10, 1.5);
    ::kesto_rect(color, x + divider, y + 3, 1, 10, 0);
}

void sidebarLeft(Color32 color, double x, double y) { sidebar(color, x, y, false); }
void sidebarRight(Color32 color, double x, double y) { sidebar(color, x, y, true); }

void refresh(Color32 color, double x, double y) {
    const double cx = x + 8;
    const double cy = y + 8;
    auto point = [&](double degrees) {
        return std::array{cx + refreshRadius * std::cos(radians(degrees)),
                          cy + refreshRadius * std::sin(radians(degrees))};
    };
    const double step = refreshSweepDegrees / refreshSegments;
    for (int i = 0; i < refreshSegments; ++i) {
        const auto from = point(refreshStartDegrees + step * i);
        const auto to = point(refreshStartDegrees + step * (i + 1));
        ::kesto_line(color, from[0], from[1], to[0], to[1], refreshLineWidth);
    }
    // The arrowhead at the end of the arc, pointing along it (clockwise on screen).
    const double end = refreshStartDegrees + refreshSweepDegrees;
    const auto tip = point(end);
    const double heading = end + 90;
    for (const double side : {-arrowSpreadDegrees, arrowSpreadDegrees}) {
        const double back = radians(heading + 180 + side);
        ::kesto_line(color, tip[0], tip[1], tip[0] + arrowLength * std::cos(back),
                     tip[1] + arrowLength * std::sin(back), refreshLineWidth);
    }
}

void alerts(Color32 color, double x, double y) {
    // The dome: a rounded outline whose lower half is clipped away, standing on the rim.
    ::kesto_clip(x, y, 16, 11);
    ::kesto_stroke(color, x + 4.5, y + 3.5, 7, 12, 3.5, 1);
    ::kesto_unclip();
    ::kesto_rect(color, x + 2, y + 11, 12, 1, 0);
    ::kesto_rect(color, x + 7, y + 1.5, 2, 1.5, 0.75);
    ::kesto_rect(color, x + 6, y + 13, 4, 1.5, 0.75);
}

void frameTiming(Color32 color, double x, double y) {
    // A stopwatch: dial centred at (7.5, 8.5), crown on top, hands on whole points.
    ::kesto_stroke(color, x + 2.5, y + 3.5, 10, 10, 5, 1);
    ::kesto_rect(color, x + 6, y + 1, 3, 1, 0);
    ::kesto_rect(color, x + 7, y + 2, 1, 1.5, 0);
    ::kesto_rect(color, x + 7, y + 5, 1, 4, 0);
    ::kesto_rect(color, x + 7, y + 8, 3, 1, 0);
}

using Glyph = void (*)(Color32, double, double);
constexpr std::array<Glyph, 5> glyphs{sidebarLeft, sidebarRight, refresh, alerts, frameTiming};

} // namespace

std::optional<Icon> fromNumber(std::uint8_t number) {
    if (number >= glyphs.size()) return std::nullopt;
    return static_cast<Icon>(number);
}

void draw(const Context& context, Icon icon, Color32 color, Rect box) {
    const auto index = static_cast<std::size_t>(icon);
    if (index >= glyphs.size()) return;
    const double s = context.verticalScale;
    const double x = std::round(box.x + (box.w - iconSize) / 2);
    const double y = std::round(box.y * s + (box.h * s - iconSize) / 2);
    glyphs[index](color, x, y);
}

} // namespace ui::icons
