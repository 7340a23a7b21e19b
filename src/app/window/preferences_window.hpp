// The settings window: a window of its own whose content is the reserved settings pane, with the
// 238-point column of sections beside a scrolling body. Also where the settings controls' presses,
// the shortcut filter boxes and the wheel over the window arrive.
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::preferences_window {

struct State {
    bool open = false;
    // The settings pane, not the workspace's focused pane, is the one commands and keys act on.
    bool focused = false;
    // The body's last drawn content and visible heights, layout units; the offset is the
    // settings pane's own.
    double content = 0;
    double visible = 0;
    // The heights the Wallets and the Market data sections took when last drawn, in that order;
    // those sections only draw, so their measuring pass answers these.
    std::array<double, 2> drawnSections{};
    // The filter boxes of the settings window's and the help panes' shortcut editors.
    std::string shortcutFilter;
    std::string helpFilter;
};

// Opens (or brings forward) the settings window, marks it focused and binds its pane.
// `CouldNotOpenSettings` when the native window cannot be opened.
base::Result<void> show(App& app);

// Paints the settings window's surface and declares its controls, while the window is open.
void draw(App& app, double width, double height);

// The settings controls (8000 to 8452 that the dispatcher does not handle itself) and the
// layouts browser (9110 to 9755). None for other ids.
std::optional<base::Result<void>> action(App& app, ui::ActionId local);

// A text field of the settings window or of a help pane: the shortcut filters (8170) and the
// layouts browser's name and path fields. False for fields that are not these views'.
bool input(App& app, ui::PaneId owner, ui::ActionId local, std::string_view text);

// The agent's settings fields ("settings.font_scale", "settings.shortcut" for the selected
// shortcut row's action, "settings.shortcut_filter") and the layouts browser's ("layout.save_as",
// "layout.io_path", "layout.import_path"). `UnknownField` and the errors of the settings rules.
base::Result<void> setField(App& app, std::string_view field, std::string_view value);

// The wheel over the window, layout units.
void scroll(App& app, double dy);

// What a new pane takes from the panel defaults: a chart its type, interval and volume, an order
// book its depth.
void applyPanelDefaults(App& app, ui::PaneId id);

} // namespace app::preferences_window
