#include "settings/user_settings.hpp"

#include "settings/shortcut_catalogue.hpp"

#include "json/record.hpp"

#include <algorithm>
#include <bitset>
#include <vector>

namespace settings {

BOOST_DESCRIBE_STRUCT(Appearance, (), (mode, density, font_scale, ui_font, mono_font, vibrancy, sidebar_side))
BOOST_DESCRIBE_STRUCT(Panels, (), (chart_type, timeframe, show_volume, congress_markers, book_depth))

namespace user_settings {
namespace {

constexpr std::int64_t currentVersion = 1;

struct Hotkey {
    static constexpr std::string_view requiredMembers[] = {"action", "chord"};
    Action action = Action::Help;
    std::string chord;
};
BOOST_DESCRIBE_STRUCT(Hotkey, (), (action, chord))

struct Document {
    std::int64_t version = currentVersion;
    Appearance appearance;
    Panels panels;
    std::vector<Hotkey> hotkeys;
};
BOOST_DESCRIBE_STRUCT(Document, (), (version, appearance, panels, hotkeys))

struct Shortcut {
    std::string_view command;
    std::uint16_t key = 0;
    std::uint8_t modifiers = 0;
};
BOOST_DESCRIBE_STRUCT(Shortcut, (), (command, key, modifiers))

// Lists only the actions it names, in its own order; every other slot keeps its default.
Result<void> applyHotkeys(Prefs& prefs, const std::vector<Hotkey>& hotkeys) {
    std::bitset<actionCount> listed;
    std::vector<Chord> listedChords;
    for (const Hotkey& hotkey : hotkeys) {
        const std::size_t slot = index(hotkey.action);
        if (listed.test(slot)) return base::fail(Error::DuplicateAction);
        listed.set(slot);
        prefs.bindings[slot] = {};
        if (hotkey.chord.empty()) continue;

        const Chord chord = TRY(Chord::parse(hotkey.chord));
        TRY(keyName(chord.key));
        if (reserved(chord)) return base::fail(Error::ReservedShortcut);
        if (std::find(listedChords.begin(), listedChords.end(), chord) != listedChords.end())
            return base::fail(Error::ShortcutCollision);
        listedChords.push_back(chord);
        for (Binding& other : prefs.bindings)
            if (other.bound && other.chord == chord) other = {};
        prefs.bindings[slot] = {chord, true};
    }
    return {};
}

} // namespace

Result<std::string> write(const Prefs& prefs) {
    Document document{currentVersion, prefs.appearance, prefs.panels, {}};
    document.hotkeys.reserve(actionCount);
    for (const ShortcutRow& row : shortcutCatalogue) {
        const Binding& binding = prefs.binding(row.action);
        document.hotkeys.push_back({row.action, binding.bound ? TRY(binding.chord.format()) : std::string{}});
    }
    return json::writeRecordText(document, json::Layout::indented);
}

Result<Prefs> read(std::string_view text) {
    const json::Value value = TRY(json::parse(text));
    const json::Object* object = value.asObject();
    if (!object) return base::fail(Error::UnexpectedToken);
    if (object->hasDuplicateKeys()) return base::fail(Error::DuplicateField);
    if (const json::Value* version = object->find("version")) {
        const std::int64_t* number = version->asInteger();
        if (!number || *number != currentVersion) return base::fail(Error::UnsupportedVersion);
    }
    const Document document = TRY(json::readRecord<Document>(value));

    Prefs prefs;
    prefs.appearance = document.appearance;
    prefs.panels = document.panels;
    TRY(applyHotkeys(prefs, document.hotkeys));
    TRY(prefs.validate());
    return prefs;
}

std::string shortcutList(const Prefs& prefs) {
    std::vector<Shortcut> shortcuts;
    for (const ShortcutRow& row : shortcutCatalogue) {
        const Binding& binding = prefs.binding(row.action);
        if (binding.bound) shortcuts.push_back({row.command, binding.chord.key, binding.chord.modifiers});
    }
    return json::writeRecordText(shortcuts);
}

} // namespace user_settings
} // namespace settings
