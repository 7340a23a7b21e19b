// What the settings window's own controls do to the user settings: the choices and switches of
// the appearance and panel-defaults sections, and the shortcut editor's restore, clear and reset
// buttons (the help view's editor shares them); and the settings fields an agent or a prompt sets
// by name.
#pragma once

#include "base/result.hpp"
#include "settings/preferences.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace settings::preferences_ui {

inline constexpr std::size_t maxFilterBytes = 191;

struct Outcome {
    Result<void> result;
    // The id is one of these controls.
    bool handled = false;
    // The settings changed and the native layer should be given them.
    bool applied = false;
};

// A settings control by its local id. Ids the application handles itself (font scale, layout
// theme, agent prompt, shortcut capture) are not handled here.
Outcome action(Prefs& prefs, ui::ActionId local);

// The filter box of a shortcut editor (8170): `InvalidQuery` for a text over 191 bytes, not UTF-8
// or holding a NUL byte; other ids are not handled (false).
Result<bool> input(std::string& filter, ui::ActionId local, std::string_view text);

// "settings.font_scale", "settings.shortcut" (an action's tag name, "=" and a chord, or a bare
// chord for `selected`; empty or "none" unbinds) and "settings.shortcut_filter". The settings
// change only when the changed copy is valid. `UnknownField`, `UnknownShortcutAction`,
// `ReservedShortcut`, `InvalidQuery`, and the errors of parsing and validation.
Result<void> field(Prefs& prefs, std::string& filter, Action selected, std::string_view name,
                   std::string_view value);

} // namespace settings::preferences_ui
