#include "settings/preference_actions.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "settings/help_draw.hpp"
#include "settings/shortcut_catalogue.hpp"
#include "settings/window_draw.hpp"

#include <charconv>
#include <cmath>
#include <optional>

namespace settings::preferences_ui {
namespace {

using action_range::SettingsWindow;
using base::Error;
using base::fail;

// A choice of `count` items starting at `first`, or none when the id is outside it.
std::optional<std::size_t> item(ui::ActionId local, ui::ActionId first, std::size_t count) {
    if (local < first || local >= first + static_cast<ui::ActionId>(count)) return std::nullopt;
    return static_cast<std::size_t>(local - first);
}

template <typename Enum>
bool choose(ui::ActionId local, ui::ActionId first, std::size_t count, Enum& value) {
    const std::optional<std::size_t> chosen = item(local, first, count);
    if (chosen) value = static_cast<Enum>(*chosen);
    return chosen.has_value();
}

// The settings an id changes, on the copy; false for an id that is not a setting's.
bool apply(Prefs& prefs, ui::ActionId local) {
    Appearance& a = prefs.appearance;
    Panels& d = prefs.panels;
    if (choose(local, action_range::id(SettingsWindow::firstDensity), 3, a.density) ||
        choose(local, action_range::id(SettingsWindow::firstInterfaceFont), 2, a.ui_font) ||
        choose(local, action_range::id(SettingsWindow::firstDataFont), 5, a.mono_font) ||
        choose(local, action_range::id(SettingsWindow::firstSidebarSide), 2, a.sidebar_side) ||
        choose(local, action_range::id(SettingsWindow::firstChartType), 4, d.chart_type) ||
        choose(local, action_range::id(SettingsWindow::firstInterval), 9, d.timeframe))
        return true;
    if (const std::optional<std::size_t> depth =
            item(local, action_range::id(SettingsWindow::firstBookDepth), bookDepths.size())) {
        d.book_depth = bookDepths[*depth];
        return true;
    }
    switch (local) {
    case action_range::id(SettingsWindow::vibrancy):
        a.vibrancy = !a.vibrancy;
        return true;
    case action_range::id(SettingsWindow::volume):
        d.show_volume = !d.show_volume;
        return true;
    case action_range::id(SettingsWindow::markers):
        d.congress_markers = !d.congress_markers;
        return true;
    case action_range::id(help_ui::Control::restoreDefaults):
        prefs.bindings = defaultBindings();
        return true;
    default:
        break;
    }
    if (const std::optional<std::size_t> row =
            item(local, action_range::id(help_ui::Control::firstClear), actionCount)) {
        prefs.bindings[*row] = {};
        return true;
    }
    if (const std::optional<std::size_t> row =
            item(local, action_range::id(help_ui::Control::firstReset), actionCount)) {
        const Chord chord = shortcutCatalogue[*row].defaultChord;
        // The default moves to its action, leaving whichever action held it unbound.
        return static_cast<bool>(prefs.bind(static_cast<Action>(*row), chord));
    }
    return false;
}

Result<void> store(Prefs& prefs, const Prefs& changed) {
    TRY(changed.validate());
    prefs = changed;
    return {};
}

using base::ascii::equalsIgnoringCase;

Result<void> setFontScale(Prefs& prefs, std::string_view value) {
    double scale = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
    if (error != std::errc{} || end != value.data() + value.size()) return fail(Error::InvalidCharacter);
    Prefs changed = prefs;
    changed.appearance.font_scale = scale;
    return store(prefs, changed);
}

constexpr std::size_t minActionName = 3;
constexpr std::size_t maxActionName = 15;

Result<Action> actionNamed(std::string_view name) {
    if (name.size() < minActionName || name.size() > maxActionName) return fail(Error::UnknownShortcutAction);
    for (std::size_t i = 0; i < actionCount; ++i)
        if (actionName(static_cast<Action>(i)) == name) return static_cast<Action>(i);
    return fail(Error::UnknownShortcutAction);
}

Result<void> setShortcut(Prefs& prefs, Action selected, std::string_view value) {
    Action action = selected;
    std::string_view chordText = value;
    // A value that is a chord as a whole ("Cmd+=") is one; otherwise it splits at its first "=".
    const std::size_t equals = value.find('=');
    if (equals != std::string_view::npos && !Chord::parse(value)) {
        action = TRY(actionNamed(value.substr(0, equals)));
        chordText = value.substr(equals + 1);
    }
    Prefs changed = prefs;
    if (chordText.empty() || equalsIgnoringCase(chordText, "none")) {
        changed.bindings[index(action)] = {};
        return store(prefs, changed);
    }
    const Chord chord = TRY(Chord::parse(chordText));
    TRY(keyName(chord.key));
    TRY(changed.bind(action, chord));
    return store(prefs, changed);
}

Result<void> setFilter(std::string& filter, std::string_view text) {
    if (text.size() > maxFilterBytes || !base::utf8::valid(text) || text.find('\0') != std::string_view::npos)
        return fail(Error::InvalidQuery);
    filter = text;
    return {};
}

} // namespace

Outcome action(Prefs& prefs, ui::ActionId local) {
    Prefs changed = prefs;
    if (!apply(changed, local)) return {{}, false, false};
    if (Result<void> stored = store(prefs, changed); !stored) return {std::move(stored), true, false};
    return {{}, true, true};
}

Result<bool> input(std::string& filter, ui::ActionId local, std::string_view text) {
    if (local != action_range::id(help_ui::Control::filter)) return false;
    TRY(setFilter(filter, text));
    return true;
}

Result<void> field(Prefs& prefs, std::string& filter, Action selected, std::string_view name,
                   std::string_view value) {
    if (name == "settings.font_scale") return setFontScale(prefs, value);
    if (name == "settings.shortcut") return setShortcut(prefs, selected, value);
    if (name == "settings.shortcut_filter") return setFilter(filter, value);
    return fail(Error::UnknownField);
}

} // namespace settings::preferences_ui
