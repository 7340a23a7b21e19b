// The command palette's model: its items and what choosing one does (the target), the settings
// sections, the recently chosen items that survive restarts, the rows handed to the native
// palette window, and the fuzzy score that ranks items against typed words.
#pragma once

#include "base/result.hpp"
#include "market/securities.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace command::palette {

using base::Error;
using base::Result;
using market::securities::Registry;

// Tag names: "command", "ticker", "panel", "layout", "theme", "settings", "action".
enum class Kind : std::uint8_t { command, ticker, panel, layout, theme, settings, action };

// The settings window's sections, in the palette's order; the window's column has its own
// (settings::window_ui::Section) and takes the texts from here.
enum class Section : std::uint8_t { appearance, hotkeys, panels, layouts, wallets, trading, agents };
inline constexpr std::size_t sectionCount = 7;

struct SectionText {
    std::string_view tag;         // "hotkeys"
    std::string_view query;       // what the settings pane's query holds: "hotkeys"; "" for appearance
    std::string_view label;       // "Shortcuts"
    std::string_view description; // "Rebind keyboard shortcuts"
};
const SectionText& text(Section section);
// The settings pane's query word of a section; the settings view and the executor use the same.
inline std::string_view query(Section section) { return text(section).query; }

// The appearance mode: dark or light, as the user settings hold it.
enum class ThemeMode : std::uint8_t { dark, light };

// A value of the shortcut actions' enumeration (53 actions, in the shortcut catalogue's order).
// The settings library, above this one, names them.
using ActionNumber = std::uint8_t;

struct RunTarget {
    std::string command; // a command text for the executor
    bool operator==(const RunTarget&) const = default;
};
struct ActionTarget {
    ActionNumber action; // runs that action's catalogue command
    bool operator==(const ActionTarget&) const = default;
};
struct SettingsTarget {
    Section section;
    bool operator==(const SettingsTarget&) const = default;
};
struct LayoutTarget {
    std::string name; // a stored layout
    bool operator==(const LayoutTarget&) const = default;
};
struct ThemeTarget {
    ThemeMode mode;
    bool operator==(const ThemeTarget&) const = default;
};
// A security itself, never its market key as a command text: a key such as LINK, W or POL would
// be read back as a function word. Choosing it opens the security's chart.
struct SecurityTarget {
    std::size_t index; // in the security registry
    bool operator==(const SecurityTarget&) const = default;
};

// What choosing an item does. Two targets are equal when they are of the same kind and their
// values are equal (texts byte for byte): the identity by which items are de-duplicated.
// Tag names, in this order: "run", "action", "settings", "layout", "theme", "security".
using Target =
    std::variant<RunTarget, ActionTarget, SettingsTarget, LayoutTarget, ThemeTarget, SecurityTarget>;

struct Item {
    std::string title;    // the row's label
    std::string subtitle; // the row's detail
    std::string keywords; // extra search words, separated by spaces
    Target target;
    Kind kind = Kind::command;
    std::optional<ActionNumber> hotkey; // the action whose key chord is shown beside the item

    bool operator==(const Item&) const = default;
};

std::string_view tagName(Kind kind);
std::string_view tagName(const Target& target);

// The ticker item of a registry record: its market key, its name, the given keywords, and the
// security as its target. None for a record without a venue contract or beyond the registry.
std::optional<Item> tickerItem(const Registry& registry, std::size_t index, std::string_view keywords);

// ---- Recents -------------------------------------------------------------------------------

inline constexpr std::size_t maxRecents = 10;
// The largest recents document read, and the bound on each of its texts.
inline constexpr std::size_t maxRecentsDocumentBytes = 1 << 20;
inline constexpr std::size_t maxRecentTextBytes = 4096;

// The recently chosen items, newest first, at most 10, no two with equal targets.
class Recents {
public:
    // Puts the item first, dropping an older item with an equal target and the eleventh.
    // `OutOfMemory` leaves the list as it was.
    Result<void> record(const Item& item);

    const std::vector<Item>& items() const { return items_; }

private:
    std::vector<Item> items_;
};

// What the recents document needs of the libraries above this one: the shortcut actions' tag
// names (by ActionNumber) and the rule for stored layout names.
struct RecentsVocabulary {
    std::span<const std::string_view> actionTags;
    std::function<bool(std::string_view)> validLayoutName;
};

// The preference's value: a compact array of {kind, title, subtitle, keywords, hotkey, target},
// newest first. A security target is written as its registry key.
std::string writeRecents(const Recents& recents, const RecentsVocabulary& vocabulary,
                         const Registry& registry);

// Reads a stored document. One that is not of that shape gives no recents at all; an element
// with an over-long or malformed text, a bad layout name or an unknown security is skipped. The
// first 10 elements are recorded oldest first, so the stored order comes back.
Recents readRecents(std::string_view document, const RecentsVocabulary& vocabulary, const Registry& registry);

// ---- Rows for the native palette window ----------------------------------------------------

struct Row {
    std::string_view label;
    std::string_view detail;
    std::string_view command; // the text the target runs or stands for
    Kind kind = Kind::command;
    std::optional<std::string_view> hotkey; // the formatted chord; none when unbound
    std::uint64_t targetId = 0;
    bool recent = false;
};

// The compact JSON array of label, detail, command, kind, hotkey, target_id (a decimal string)
// and recent.
std::string writeRows(std::span<const Row> rows);

// ---- Fuzzy matching ------------------------------------------------------------------------

struct Match {
    std::int64_t score = 0;
    bool matched = false;
    bool operator==(const Match&) const = default;
};

enum class Lowered : bool { no, yes };

// The code points of UTF-8 text, lowercased when asked (U+0130 becoming i and U+0307, its full
// lowercase form). `InvalidUtf8`.
Result<std::u32string> scalarList(std::string_view text, Lowered lowered);

// How well the query's characters appear in order in the candidate: a point per character, more
// at word starts and in unbroken runs, less across gaps and after a late start, and a bonus when
// the candidate starts with the query. An empty query matches everything with score 0.
// `InvalidUtf8`.
Result<Match> fuzzy(std::string_view query, std::string_view candidate);

} // namespace command::palette
