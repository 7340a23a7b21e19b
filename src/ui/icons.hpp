// The toolbar's icons, drawn from rectangles and lines on a 16-point grid whose edges fall on whole
// and half points, so they stay crisp at 1x and 2x.
#pragma once

#include "ui/context.hpp"
#include "ui/types.hpp"

#include <cstdint>
#include <optional>

namespace ui::icons {

// By icon number.
enum class Icon : std::uint8_t {
    sidebarLeft = 0,  // window with the sidebar on the left
    sidebarRight = 1, // window with the sidebar on the right
    refresh = 2,      // circular arrow
    alerts = 3,       // bell
    frameTiming = 4,  // stopwatch
};

inline constexpr double iconSize = 16;

std::optional<Icon> fromNumber(std::uint8_t number);

// Draws the icon centred in the box (layout units), its 16-point square snapped to whole points.
void draw(const Context& context, Icon icon, Color32 color, Rect box);

// Marks for buttons, drawn rather than set as characters that the interface font lacks: a character
// from a fallback font costs the first frame that shows it a font look-up for each size. Both take
// native points (layout y already scaled) and fall on whole points.
inline constexpr double downCaretWidth = 7, downCaretHeight = 4;

// Three dots in a row centred on (x, y): a button that offers more.
void moreDots(Color32 color, double x, double y);

// A small solid triangle pointing down, its top-left corner at (x, y): a button that opens a list.
void downCaret(Color32 color, double x, double y);

} // namespace ui::icons
