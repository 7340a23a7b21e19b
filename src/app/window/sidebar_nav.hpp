// The icon buttons of the header toolbar: a 26 × 22 point button with an icon and a hover
// highlight that eases in and out, each button with its own animation state. Also which of the
// sidebar's navigation rows the focused pane stands for.
#pragma once

#include "app/input/actions.hpp"
#include "ui/types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace app {
struct App;
}

namespace app::sidebar_nav {

// The icon buttons besides the sidebar toggle take ids from firstIconButton + 1 on.
inline constexpr ui::ActionId firstIconButton = actions::range::chrome.first;
inline constexpr std::size_t animatedButtons = 8;

struct HoverAnimation {
    // 0 at rest to 1 fully lit.
    double level = 0;
    // Media-clock seconds of the last frame that moved the level; 0 before the first.
    double at = 0;
};

struct State {
    // By the button's id minus firstIconButton; the sidebar toggle is 0.
    std::array<HoverAnimation, animatedButtons> hover{};
};

enum class Active { no, yes };

// Draws the button at (x, y) in layout units and declares it on the header surface with the
// label, selected while active. The id is 402 or above 3500.
void iconButton(App& app, ui::ActionId action, std::uint8_t icon, std::string_view label, Active active,
                double x, double y);

// The sidebar navigation row of the focused pane's kind (and, for a portfolio pane, its view);
// the catalog's size when no row opens such a pane, so that none is selected.
std::uint32_t selectedSidebarNav(App& app);

} // namespace app::sidebar_nav
