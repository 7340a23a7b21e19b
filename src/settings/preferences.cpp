#include "settings/preferences.hpp"

#include "settings/shortcut_catalogue.hpp"

#include "base/ascii.hpp"

#include <boost/describe/enum_to_string.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace settings {
namespace {

constexpr std::size_t maxChordText = 96;

struct ModifierWord {
    std::string_view word;
    std::uint8_t bit;
};

constexpr ModifierWord modifierWords[] = {
    {"cmd", modifier::cmd},    {"command", modifier::cmd},  {"\u2318", modifier::cmd},
    {"ctrl", modifier::ctrl},  {"control", modifier::ctrl}, {"\u2303", modifier::ctrl},
    {"alt", modifier::alt},    {"option", modifier::alt},   {"opt", modifier::alt},
    {"\u2325", modifier::alt}, {"shift", modifier::shift},  {"\u21e7", modifier::shift},
};

// The order in which a chord's text names its modifiers.
constexpr ModifierWord formatOrder[] = {
    {"Ctrl+", modifier::ctrl}, {"Cmd+", modifier::cmd}, {"Alt+", modifier::alt}, {"Shift+", modifier::shift}};

// The same modifiers named by the keys that carry them here.
constexpr ModifierWord keyCapOrder[] = {{"Ctrl+", modifier::cmd},
                                        {"Super+", modifier::ctrl},
                                        {"Alt+", modifier::alt},
                                        {"Shift+", modifier::shift}};

constexpr bool capital(std::uint16_t code) { return code >= 'A' && code <= 'Z'; }
using base::ascii::equalsIgnoringCase;
using base::ascii::lower;

std::string_view trim(std::string_view part) { return base::ascii::trim(part, base::ascii::spaceOrTab); }

std::optional<std::uint8_t> modifierBit(std::string_view part) {
    for (const ModifierWord& m : modifierWords)
        if (equalsIgnoringCase(part, m.word)) return m.bit;
    return std::nullopt;
}

std::optional<std::uint16_t> keyCode(std::string_view part) {
    if (part.size() == 1 && key::printable(static_cast<unsigned char>(part[0])) && part[0] != '+')
        return static_cast<std::uint16_t>(lower(part[0]));
    for (const key::NamedKey& k : key::namedKeys)
        if (equalsIgnoringCase(part, k.name)) return k.code;
    if (part.size() >= 2 && part.size() <= 3 && lower(part[0]) == 'f') {
        int n = 0;
        const auto [end, error] = std::from_chars(part.data() + 1, part.data() + part.size(), n);
        if (error == std::errc{} && end == part.data() + part.size() && n >= 1 && n <= key::functionKeys)
            return key::function(n);
    }
    return std::nullopt;
}

} // namespace

Result<std::string> keyName(std::uint16_t code) {
    if (std::optional<std::string> name = key::name(code)) return std::move(*name);
    if (!key::printable(code) || capital(code)) return base::fail(Error::InvalidChord);
    const char c = static_cast<char>(code);
    return std::string(1, base::ascii::upper(c));
}

Result<Chord> Chord::parse(std::string_view text) {
    if (text.empty() || text.size() > maxChordText) return base::fail(Error::InvalidChord);
    Chord chord;
    bool haveKey = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t plus = std::min(text.find('+', start), text.size());
        const std::string_view part = trim(text.substr(start, plus - start));
        start = plus + 1;
        if (part.empty()) return base::fail(Error::InvalidChord);
        if (const auto bit = modifierBit(part)) {
            if (chord.modifiers & *bit) return base::fail(Error::InvalidChord);
            chord.modifiers |= *bit;
            continue;
        }
        const auto code = keyCode(part);
        if (!code || haveKey) return base::fail(Error::InvalidChord);
        chord.key = *code;
        haveKey = true;
    }
    if (!haveKey) return base::fail(Error::InvalidChord);
    return chord;
}

Result<std::string> Chord::format() const {
    std::string text;
    for (const ModifierWord& m : formatOrder)
        if (modifiers & m.bit) text += m.word;
    text += TRY(keyName(key));
    return text;
}

Result<std::string> Chord::keyCapText() const {
    std::string text;
    for (const ModifierWord& m : keyCapOrder)
        if (modifiers & m.bit) text += m.word;
    text += TRY(keyName(key));
    return text;
}

bool reserved(Chord chord) {
    switch (chord.modifiers) {
    case modifier::cmd:
        return chord.key < 128 &&
               std::string_view{"acmqvx"}.find(static_cast<char>(chord.key)) != std::string_view::npos;
    case modifier::cmd | modifier::shift:
        return chord.key == 's';
    case modifier::cmd | modifier::ctrl:
        return chord.key == 'f';
    default:
        return false;
    }
}

std::string_view actionName(Action action) {
    const char* name = boost::describe::enum_to_string(action, nullptr);
    return name ? name : "";
}

Bindings defaultBindings() {
    Bindings bindings{};
    for (const ShortcutRow& row : shortcutCatalogue) bindings[index(row.action)] = {row.defaultChord, true};
    return bindings;
}

namespace {

// A chord a slot may hold: its key has a name and the system does not keep it.
Result<void> checkBindable(Chord chord) {
    TRY(keyName(chord.key));
    if (reserved(chord)) return base::fail(Error::ReservedShortcut);
    return {};
}

} // namespace

Result<void> Prefs::validate() const {
    const double scale = appearance.font_scale;
    if (!std::isfinite(scale) || scale < minFontScale || scale > maxFontScale)
        return base::fail(Error::InvalidFontScale);
    if (std::find(bookDepths.begin(), bookDepths.end(), panels.book_depth) == bookDepths.end())
        return base::fail(Error::InvalidBookDepth);
    for (std::size_t i = 0; i < actionCount; ++i) {
        if (!bindings[i].bound) continue;
        TRY(checkBindable(bindings[i].chord));
        for (std::size_t lower = 0; lower < i; ++lower)
            if (bindings[lower].bound && bindings[lower].chord == bindings[i].chord)
                return base::fail(Error::ShortcutCollision);
    }
    return {};
}

Result<std::optional<Action>> Prefs::bind(Action action, Chord chord) {
    TRY(checkBindable(chord));
    std::optional<Action> displaced;
    for (std::size_t i = 0; i < actionCount; ++i) {
        if (i == index(action) || !bindings[i].bound || bindings[i].chord != chord) continue;
        bindings[i] = {};
        displaced = static_cast<Action>(i);
    }
    bindings[index(action)] = {chord, true};
    return displaced;
}

} // namespace settings
