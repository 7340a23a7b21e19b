// The shortcut capture control of the shortcut editors: an action's chord drawn as a row of key
// caps, "Unbound" without one, and a pulsing "Type shortcut…" while the native layer records a
// new chord for it. The face is drawn every frame; a native control behind it takes the click.
#pragma once

#include "ui/context.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace settings::shortcut_ui {

inline constexpr std::size_t maxChips = 8;
inline constexpr std::string_view capturingText = "Type shortcut…";
inline constexpr std::string_view unboundText = "Unbound";

struct Chip {
    std::string text;
    double width = 0;
    int line = 0;
};

// The key caps of one control, split at "+" and wrapped to the control's width.
struct Layout {
    std::array<Chip, maxChips> chips;
    std::size_t count = 0;
    // Summed chip widths per line with the gaps between them, points.
    std::array<double, maxChips> lineWidths{};
    int lines = 1;
};

Layout layout(std::string_view text, double width);

// The key-cap height in points: max(ceil(mono 11.5 text height) + 10, 28).
double chipHeight();
// The control's height for that layout, in layout units of the vertical scale.
double height(const Layout& layout, double verticalScale);

// The text cut with "…" so that it fits maxWidth (monospace, 11.5); empty when nothing fits.
std::string fit(std::string_view text, double maxWidth);

struct Placement {
    double x = 0;
    // Top of the control in layout units of the drawing origin.
    double y = 0;
    double width = 0;
    // The band of the body that is on screen, layout units.
    double visibleTop = 0;
    double visibleBottom = 0;
    // Above 0 adds a "Change shortcut" button of that width to the right.
    double buttonWidth = 0;
};

// Draws the control and declares it under the local id (the pane's PaneActionId inside a pane).
// `shortcut` is the key-cap text of the chord, or "Unbound".
void draw(ui::Context& context, ui::ActionId local, std::string_view shortcut, bool capturing,
          const Placement& at);

} // namespace settings::shortcut_ui
