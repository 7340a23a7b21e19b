// The two texts made from the user settings: the stored settings file (read back at start-up) and
// the shortcut list the native key routing installs.
#pragma once

#include "settings/preferences.hpp"

#include <string>
#include <string_view>

namespace settings::user_settings {

// The settings text, pretty-printed: {"version":1,"appearance":{…},"panels":{…},"hotkeys":[…]}
// with all actions in order, an unbound one with the chord "". `InvalidChord` when a bound chord
// has no text.
Result<std::string> write(const Prefs& prefs);

// The built-in defaults overlaid with what the text names. A missing group or member keeps its
// default; "hotkeys" lists only the actions it changes. Any error rejects the whole text:
// the JSON reader's errors, `UnsupportedVersion`, `MissingField`, `DuplicateAction`, the chord
// errors and those of `Prefs::validate`.
Result<Prefs> read(std::string_view text);

// [{"command":…,"key":…,"modifiers":…},…] for the bound actions in order, compact.
std::string shortcutList(const Prefs& prefs);

} // namespace settings::user_settings
