#include "ui/icons.hpp"

#include "boundary/kesto.h"

#include <array>
#include <cmath>
#include <numbers>

namespace ui::icons {
namespace {

// The sidebar panel inside the window glyph is the colour at this share of its alpha.
constexpr double panelAlphaShare = 0.35;
// The refresh arc runs clockwise from its start, leaving a gap at the top right for the arrow.
constexpr double refreshRadius = 5.5, refreshLineWidth = 1.5, refreshStartDegrees = -60,
                 refreshSweepDegrees = 300, arrowLength = 3.2, arrowSpreadDegrees = 40;
constexpr int refreshSegments = 20;
constexpr double quarterTurnDegrees = 90, halfTurnDegrees = 180;
// The centre of the 16-point square, on both axes.
constexpr double glyphCentre = 8;

// The shapes of each glyph, as offsets from its square's top-left corner, with their corner radii.
constexpr Rect windowOutline{1.5, 2.5, 13, 11};
constexpr double windowCorner = 2.5, panelTop = 3, panelWidth = 3, panelHeight = 10, panelCorner = 1.5,
                 panelLeft = 2, panelRight = 11, dividerLeft = 5, dividerRight = 10;
// The bell: its dome is drawn whole and clipped at the rim.
constexpr Rect dome{4.5, 3.5, 7, 12}, rim{2, 11, 12, 1}, bellTop{7, 1.5, 2, 1.5}, clapper{6, 13, 4, 1.5};
constexpr double domeClipHeight = 11, domeCorner = 3.5, bellPartCorner = 0.75;
// The stopwatch.
constexpr Rect dial{2.5, 3.5, 10, 10}, crown{6, 1, 3, 1}, stem{7, 2, 1, 1.5}, minuteHand{7, 5, 1, 4},
    secondHand{7, 8, 3, 1};
constexpr double dialCorner = 5;
// The button marks: round dots two points wide with their centres four apart, and the caret's rows,
// each a point narrower on either side than the one above.
constexpr double dotSize = 2, dotPitch = 4, caretRowHeight = 1;

constexpr double radians(double degrees) { return degrees * std::numbers::pi / halfTurnDegrees; }

// A shape of a glyph whose square's top-left corner is (x, y).
void fill(Color32 color, double x, double y, Rect shape, double corner) {
    ::kesto_rect(color, x + shape.x, y + shape.y, shape.w, shape.h, corner);
}
void outline(Color32 color, double x, double y, Rect shape, double corner) {
    ::kesto_stroke(color, x + shape.x, y + shape.y, shape.w, shape.h, corner, 1);
}

// Each glyph draws on the 16-point square whose top-left corner is (x, y), whole points.
void sidebar(Color32 color, double x, double y, bool onRight) {
    outline(color, x, y, windowOutline, windowCorner);
    const double divider = onRight ? dividerRight : dividerLeft;
    const double panel = onRight ? panelRight : panelLeft;
    ::kesto_rect(fade(color, panelAlphaShare), x + panel, y + panelTop, panelWidth, panelHeight, panelCorner);
    ::kesto_rect(color, x + divider, y + panelTop, 1, panelHeight, 0);
}

void sidebarLeft(Color32 color, double x, double y) { sidebar(color, x, y, false); }
void sidebarRight(Color32 color, double x, double y) { sidebar(color, x, y, true); }

void refresh(Color32 color, double x, double y) {
    const double cx = x + glyphCentre;
    const double cy = y + glyphCentre;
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
    const double heading = end + quarterTurnDegrees;
    for (const double side : {-arrowSpreadDegrees, arrowSpreadDegrees}) {
        const double back = radians(heading + halfTurnDegrees + side);
        ::kesto_line(color, tip[0], tip[1], tip[0] + arrowLength * std::cos(back),
                     tip[1] + arrowLength * std::sin(back), refreshLineWidth);
    }
}

void alerts(Color32 color, double x, double y) {
    // The dome: a rounded outline whose lower half is clipped away, standing on the rim.
    ::kesto_clip(x, y, iconSize, domeClipHeight);
    outline(color, x, y, dome, domeCorner);
    ::kesto_unclip();
    fill(color, x, y, rim, 0);
    fill(color, x, y, bellTop, bellPartCorner);
    fill(color, x, y, clapper, bellPartCorner);
}

void frameTiming(Color32 color, double x, double y) {
    // A stopwatch: dial centred at (7.5, 8.5), crown on top, hands on whole points.
    outline(color, x, y, dial, dialCorner);
    fill(color, x, y, crown, 0);
    fill(color, x, y, stem, 0);
    fill(color, x, y, minuteHand, 0);
    fill(color, x, y, secondHand, 0);
}

using Glyph = void (*)(Color32, double, double);
constexpr std::array glyphs = std::to_array<Glyph>({sidebarLeft, sidebarRight, refresh, alerts, frameTiming});

} // namespace

std::optional<Icon> fromNumber(std::uint8_t number) {
    if (number >= glyphs.size()) return std::nullopt;
    return static_cast<Icon>(number);
}

void draw(const Context& context, Icon icon, Color32 color, Rect box) {
    const auto index = static_cast<std::size_t>(icon);
    if (index >= glyphs.size()) return;
    const double s = context.verticalScale;
    const double x = std::round(box.x + (box.w - iconSize) / 2.0);
    const double y = std::round(box.y * s + (box.h * s - iconSize) / 2.0);
    glyphs[index](color, x, y);
}

void moreDots(Color32 color, double x, double y) {
    const double top = std::round(y - dotSize / 2.0);
    for (const double offset : {-dotPitch, 0.0, dotPitch})
        ::kesto_rect(color, std::round(x + offset - dotSize / 2.0), top, dotSize, dotSize, dotSize / 2.0);
}

void downCaret(Color32 color, double x, double y) {
    // Each row is inset from both sides by as much as it lies below the first.
    for (double inset = 0; inset < downCaretHeight; inset += caretRowHeight)
        ::kesto_rect(color, x + inset, y + inset, downCaretWidth - inset - inset, caretRowHeight, 0);
}

} // namespace ui::icons
