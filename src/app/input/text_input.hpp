// Edits of the native text inputs, routed to the field's owner: the two inline renames (a tab's
// title, a sidebar layout's name) and the fields of panes and the settings window, where typing
// focuses the field's pane.
#pragma once

#include "ui/types.hpp"

#include <cstddef>
#include <string_view>

namespace app {
struct App;
}

namespace app::text_input {

// Longer texts are refused ("Input is too long"); the renames take their first this many bytes.
inline constexpr std::size_t maxInputBytes = 16384;

inline constexpr std::string_view tooLong = "Input is too long";
inline constexpr std::string_view layoutNameTaken = "A layout with this name already exists";
inline constexpr std::string_view layoutNameInvalid = "Name is too long or contains unsupported characters";
inline constexpr std::string_view tabNameInvalid = "Tab name must be valid text under 96 bytes";

// One edit: the field's whole text.
void input(App& app, ui::ActionId action, std::string_view text);
// An inline rename ended: cancelled for Escape, else a commit.
void inputEnd(App& app, ui::ActionId action, bool cancelled);
// Return in the field.
void inputSubmit(App& app, ui::ActionId action);
// Delivers every pending native edit and keeps the pane that had the focus.
void commitInputs(App& app);

} // namespace app::text_input
