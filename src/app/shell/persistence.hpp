// Saving what outlives the process to the preferences store, reading it back at start-up, and
// pushing the user settings to the native layer.
#pragma once

#include "base/result.hpp"
#include "settings/preferences.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::persistence {

inline constexpr const char* viewStateKey = "workspace";
inline constexpr const char* userSettingsKey = "user-settings";
// Longest stored texts accepted at start-up.
inline constexpr std::size_t maxViewStateBytes = 1'048'576;
inline constexpr std::size_t maxUserSettingsBytes = 131'071;

inline constexpr const char* workspaceKey = "dock-workspace";
// The stored workspace is read back only up to this size; a larger one lives in the layouts
// folder alone.
inline constexpr std::size_t maxStoredWorkspaceBytes = 1'048'575;

// The workspace texts last written, so that saving after every action writes only what changed.
struct WorkspaceCopies {
    std::optional<std::string> preference;
    std::optional<std::string> currentFile;
};

// Everything: the user settings, the registry file, the view state and the workspace. Failures
// go to the status notice; a failed registry write stops the rest.
void savePreferences(App& app);
// The workspace document to the preference "dock-workspace" and to the layouts folder's current
// file, each only when its text changed; nothing before start-up has restored the workspace.
base::Result<void> saveWorkspace(App& app);
// The user settings, when they validate. A store failure goes to the status notice.
void saveUserPreferences(App& app);

// Theme, sidebar side, density, fonts, translucency and shortcuts to the native layer. A data
// font that cannot be loaded is reported in the status notice and the system's monospaced font
// is used instead; the remaining steps still run. Errors: those of Prefs::validate.
base::Result<void> applyUserPreferences(App& app);

// The UiVerticalScale of a density: 0.82 compact, 1.0 regular, 1.2 comfortable.
double verticalScale(settings::Density density);

// A core preference as the store holds it.
struct Stored {
    enum class State { absent, tooLong, changed, read };
    State state = State::absent;
    // The whole stored text when read, also when too long.
    std::string text;
};
Stored readStored(const char* key, std::size_t maxBytes);

// Keeps a copy of a stored text that failed to load in the data directory ("<key>.rejected-<unix
// seconds>"), so that the next save does not destroy it. A failed copy goes to the status notice.
void keepRejected(App& app, std::string_view key, std::string_view text);

// Reads the view state and the user settings at start-up; see the start-up sequence.
void readViewState(App& app);
void readUserSettings(App& app);

} // namespace app::persistence
