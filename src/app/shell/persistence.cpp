#include "app/shell/persistence.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/shell/view_state.hpp"
#include "boundary/kesto.h"
#include "market/registry_file.hpp"
#include "settings/user_settings.hpp"

#include <filesystem>

namespace app::persistence {
namespace {

using base::Error;

constexpr double compactScale = 0.82;
constexpr double regularScale = 1.0;
constexpr double comfortableScale = 1.2;

constexpr std::string_view workspaceNotSaved = "Could not save workspace preferences";
constexpr std::string_view settingsNotSaved = "Could not save settings";

} // namespace

double verticalScale(settings::Density density) {
    switch (density) {
    case settings::Density::compact:
        return compactScale;
    case settings::Density::comfortable:
        return comfortableScale;
    case settings::Density::regular:
        break;
    }
    return regularScale;
}

Stored readStored(const char* key, std::size_t maxBytes) {
    const std::size_t length = kesto_pref_read(key, nullptr, 0);
    if (length == 0) return {};
    // The whole value is read even when too long, so that a copy of it can be kept.
    std::string text(length + 1, '\0');
    const std::size_t again = kesto_pref_read(key, text.data(), text.size());
    if (again != length) return {Stored::State::changed, {}};
    text.resize(length);
    return {length > maxBytes ? Stored::State::tooLong : Stored::State::read, std::move(text)};
}

void keepRejected(App& app, std::string_view key, std::string_view text) {
    const DataDirectory& directory = app.storage.directory;
    if (!directory.open()) return;
    const std::filesystem::path path = std::filesystem::path{directory.path} / key;
    if (const auto kept = base::files::keepRejectedCopy(path, text, app.clock.unixSeconds()); !kept)
        app.status.show(kept.error());
}

void readViewState(App& app) {
    const Stored stored = readStored(viewStateKey, maxViewStateBytes);
    if (stored.state == Stored::State::absent || stored.state == Stored::State::changed) return;
    if (stored.state == Stored::State::tooLong) return keepRejected(app, viewStateKey, stored.text);
    const view_state::Outcome outcome = view_state::apply(app, stored.text);
    if (outcome.read == view_state::Read::applied) return;
    keepRejected(app, viewStateKey, stored.text);
    if (outcome.watchError != Error::none) app.status.show(outcome.watchError);
}

void readUserSettings(App& app) {
    const Stored stored = readStored(userSettingsKey, maxUserSettingsBytes);
    if (stored.state == Stored::State::absent || stored.state == Stored::State::changed) return;
    if (stored.state == Stored::State::tooLong) return keepRejected(app, userSettingsKey, stored.text);
    base::Result<settings::Prefs> read = settings::user_settings::read(stored.text);
    if (!read) {
        keepRejected(app, userSettingsKey, stored.text);
        app.status.show(read.error());
        return;
    }
    app.prefs = *read;
}

void saveUserPreferences(App& app) {
    settings::Appearance& appearance = app.prefs.appearance;
    appearance.mode = app.ui.palette.dark ? settings::ThemeMode::dark : settings::ThemeMode::light;
    appearance.sidebar_side =
        app.view.sidebarRight ? settings::SidebarSide::right : settings::SidebarSide::left;
    if (!app.prefs.validate()) return;
    const base::Result<std::string> text = settings::user_settings::write(app.prefs);
    if (!text) return;
    if (kesto_pref_write(userSettingsKey, text->c_str()) == 0) app.status.set(settingsNotSaved, true);
}

void savePreferences(App& app) {
    saveUserPreferences(app);
    if (const auto saved = security_lookup::saveSecurities(app); !saved) {
        app.status.show(saved.error());
        return;
    }
    const std::string state = view_state::write(app);
    if (kesto_pref_write(viewStateKey, state.c_str()) == 0) app.status.set(workspaceNotSaved, true);
    const base::Result<void> saved = saveWorkspace(app);
    // The store writes everything that changed in one go; a full disk shows here, not on a later
    // turn of the event loop where nobody would hear of it.
    if (kesto_pref_flush() == 0) app.status.set(settingsNotSaved, true);
    if (!saved) app.status.show(saved.error());
}

base::Result<void> saveWorkspace(App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!app.session.started || !ws) return {};
    pane_actions::syncFocused(app);
    chart_pane::syncDocuments(app);
    WorkspaceCopies& copies = app.workspaceCopies;

    std::string compact = TRY(ws->toJson());
    // Too large to be read back from the preference: the layouts folder alone keeps it, and the
    // stale copy goes so that it cannot come back at the next start.
    if (compact.size() > maxStoredWorkspaceBytes) compact.clear();
    if (copies.preference != compact) {
        if (kesto_pref_write(workspaceKey, compact.c_str()) == 0) return base::fail(Error::WriteFailed);
        copies.preference = std::move(compact);
    }

    if (!app.layouts.store) return {};
    std::string indented = TRY(ws->toJson(json::Layout::indented));
    if (copies.currentFile == indented) return {};
    TRY(app.layouts.store->saveCurrent(*ws));
    copies.currentFile = std::move(indented);
    // The named layout's file may be new.
    app.layouts.layout_browser.reload = true;
    return {};
}

base::Result<void> applyUserPreferences(App& app) {
    const settings::Prefs& prefs = app.prefs;
    const settings::Appearance& appearance = prefs.appearance;
    TRY(prefs.validate());

    const bool dark = appearance.mode == settings::ThemeMode::dark;
    app.ui.palette = dark ? ui::theme::darkPalette : ui::theme::lightPalette;
    kesto_set_theme(dark ? 1 : 0);
    app.view.sidebarRight = appearance.sidebar_side == settings::SidebarSide::right;
    app.ui.verticalScale = verticalScale(appearance.density);

    const auto uiFont = static_cast<std::uint32_t>(appearance.ui_font);
    if (kesto_set_fonts(uiFont, static_cast<std::uint32_t>(appearance.mono_font), appearance.font_scale) ==
        0) {
        // The choice stays in the settings: the font may be back at the next start.
        app.status.show(Error::FontUnavailable);
        kesto_set_fonts(uiFont, static_cast<std::uint32_t>(settings::MonoFont::system),
                        appearance.font_scale);
    }
    kesto_set_vibrancy(appearance.vibrancy ? 1 : 0);
    TRY(prefs.validate());

    const std::string shortcuts = settings::user_settings::shortcutList(prefs);
    if (kesto_set_shortcuts(shortcuts.c_str()) == 0) return base::fail(Error::InvalidNativeShortcuts);
    kesto_relayout();
    return {};
}

} // namespace app::persistence
