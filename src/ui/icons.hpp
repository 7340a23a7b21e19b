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
    sidebarLeft = 0,   // window with the sidebar on the left
    sidebarRight = 1,  // window with the sidebar on the right
    refresh = 2,       // circular arrow
    alerts = 3,        // bell
    frameTiming = 4,   // stopwatch
};

inline constexpr double iconSize = 16;

std::optional<Icon> fromNumber(std::uint8_t number);

// Draws the icon centred in the box (layout units), its 16-point square snapped to whole points.
void draw(const Context& context, Icon icon, Color32 color, Rect box);

} // namespace ui::icons
