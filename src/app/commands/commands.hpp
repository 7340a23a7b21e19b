// The command executor, the one place where command texts take effect, whoever sends them: the
// command bar, menus and buttons, context menus, panes and the agent. A few crypto words act before
// parsing; every other text is parsed in register mode, its panel opened, its security selected
// and its function applied. Also the core's half of the command bar: the toolbar draft with its
// hint, the suggestions under the field, and running a submitted line.
#pragma once

#include "base/result.hpp"
#include "command/command.hpp"
#include "settings/preferences.hpp"
#include "workspace/pane.hpp"
#include "workspace/tree.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::commands {

// The crypto pane's sub-view; the view choice offers the first five.
enum class CryptoView : std::uint8_t { summary, positions, orders, markets, activity, book };
inline constexpr std::size_t cryptoViewCount = 6;

struct State {
    // The text typed in the toolbar's command field, with its rejection state.
    command::Draft toolbarDraft;
    // The texts handed to the native layer, valid until the next call that returns them.
    std::string hint;
    std::string suggestions;
    CryptoView cryptoView = CryptoView::summary;
};

// Runs one command text. Failed commands change what they changed before failing, and are not
// recorded in the command history.
base::Result<void> execute(App& app, std::string_view text);

// What the Refresh action does for the bound panel.
base::Result<void> refreshCurrent(App& app);

// Selects a crypto market by venue contract, security key or alias, or else by contract name,
// switching to Hyperliquid for a security. `NoCryptoContract`, and the selection's errors.
base::Result<void> cryptoSelect(App& app, std::string_view text);

// Switches the crypto controller to Derive and opens the crypto pane's markets view on the option
// list. `ReconcilePendingOrderBeforeChangingVenue` while a Hyperliquid order awaits reconciliation.
base::Result<void> openOptions(App& app);

// "compact", "regular", "comfortable" (density), "mono", "sf" or "sans" (interface font), in any
// case; an unrecognised word changes nothing.
struct AppearanceWord {
    base::Result<void> result;
    bool recognised = false;
};
AppearanceWord themeAppearanceCommand(App& app, std::string_view args);

// The user settings' appearance mode, the native theme and the current palette together.
void setTheme(App& app, settings::ThemeMode mode);
// The palette follows the native theme, as after the menu bar's Dark and Light; the settings stay.
void syncTheme(App& app);
// Sets the density and pushes the settings to the native layer.
base::Result<void> setDensity(App& app, settings::Density density);

// Adds a pane of the panel a kind word names ("OB", "DEPTH" and "BOOK" alike) at the dock zone
// beside the focused pane, for the words after it: a security (for the congress panel a
// ticker pane for it), or the search query. The settings panel opens the settings window.
// `UnknownPanel`, `InvalidQuery`, and the errors of adding a pane.
base::Result<void> addPanelFor(App& app, std::string_view kindWord, std::string_view subject,
                               std::optional<std::size_t> security, workspace::DockZone zone);

// The LAYOUT command: a grid preset ("1", "2", "2H", "3", "4", "6"); SAVE [name], SAVEAS name,
// NEW [name], LOAD name, SLOT 1 to 9 (the stored layouts in the sidebar's order); RENAME [name],
// DUPLICATE or DUP [name], DELETE or DEL [name] (the current layout without a name); EXPORT [path]
// and IMPORT [path] ("~" is the home folder; without a path a file panel asks); FOLDER; THEME ON
// or OFF (the layout keeps the current theme, or none); any other text is a layout to switch to.
// A typed export or import path never replaces an existing file; only the save panel's own
// confirmation does.
base::Result<void> layoutCommand(App& app, std::string_view args);
// Copies a stored layout's file to the path, or without one into the Downloads folder; an
// existing file is never replaced (`AlreadyExists`).
base::Result<void> exportStoredLayout(App& app, std::string_view name, std::string_view path = {});

// A file in the user's Downloads folder, where exports start.
std::filesystem::path downloadsPath(std::string_view file);

// The registry index of the focused pane's symbol.
std::optional<std::size_t> focusedSecurity(App& app);

// ---- The command bar -------------------------------------------------------------------------

inline constexpr std::string_view commandTooLong = "Command too long";

// The study label a hint shows ("SMA 20"), from the chart's own study grammar.
base::Result<std::string> studyLabel(std::string_view tag, std::string_view args);

// A line submitted from the command bar, a menu or a shortcut: over 4096 bytes it only says
// "Command too long"; otherwise it is trimmed and run, and a failure's name becomes the status
// notice. Always asks for a redraw.
void search(App& app, std::string_view text);
// The command field's text changed: stored for the hint, with a redraw when anything changed.
void setDraft(App& app, std::string_view text);
// The hint for the draft, NUL-terminated; valid until the next call.
const char* hint(App& app);
// The suggestion rows for a draft as a NUL-terminated JSON array; valid until the next call.
const char* suggestions(App& app, std::string_view draft);
// Whether the text (at most 4096 bytes) opens an order ticket.
bool opensTicket(const App& app, std::string_view text);

} // namespace app::commands
