// Key codes, key names, chord texts and the shortcut list's reader.
#include "base/ascii.hpp"
#include "platform/kesto/keyboard.hpp"

#include "json/value.hpp"

#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kesto::keyboard {
namespace {

constexpr std::size_t maxListBytes = 65'536;
constexpr std::size_t maxBindings = 128;
constexpr qsizetype maxCommandUnits = 256;
constexpr std::int64_t maxKey = 65'535;
constexpr std::int64_t maxModifiers = 15;

// Keys that type the character shown in the second column with Shift on the common layout: a
// Shift chord is stored with the key's own character, so Shift+1 is "1".
constexpr std::array<std::pair<char16_t, char16_t>, 21> shiftedCharacters{{
    {u'~', u'`'}, {u'!', u'1'},  {u'@', u'2'}, {u'#', u'3'},  {u'$', u'4'}, {u'%', u'5'}, {u'^', u'6'},
    {u'&', u'7'}, {u'*', u'8'},  {u'(', u'9'}, {u')', u'0'},  {u'_', u'-'}, {u'+', u'='}, {u'{', u'['},
    {u'}', u']'}, {u'|', u'\\'}, {u':', u';'}, {u'"', u'\''}, {u'<', u','}, {u'>', u'.'}, {u'?', u'/'},
}};

struct QtKeyCode {
    int qtKey;
    char16_t code;
};
constexpr QtKeyCode qtKeyCodes[] = {
    {Qt::Key_Tab, key::tab},
    {Qt::Key_Backtab, key::tab},
    {Qt::Key_Return, key::enter},
    {Qt::Key_Enter, key::enter},
    {Qt::Key_Escape, key::escape},
    {Qt::Key_Space, key::space},
    {Qt::Key_Backspace, key::backspace},
    {Qt::Key_Delete, key::forwardDelete},
    {Qt::Key_Insert, key::insert},
    {Qt::Key_Up, key::up},
    {Qt::Key_Down, key::down},
    {Qt::Key_Left, key::left},
    {Qt::Key_Right, key::right},
    {Qt::Key_Home, key::home},
    {Qt::Key_End, key::end},
    {Qt::Key_PageUp, key::pageUp},
    {Qt::Key_PageDown, key::pageDown},
};

constexpr int modifierKeys[] = {
    Qt::Key_Shift,    Qt::Key_Control, Qt::Key_Meta,        Qt::Key_Alt,     Qt::Key_AltGr,
    Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_ScrollLock,  Qt::Key_Super_L, Qt::Key_Super_R,
    Qt::Key_Hyper_L,  Qt::Key_Hyper_R, Qt::Key_Mode_switch,
};

// A number of the list that is finite and integral, within 0..maximum.
std::optional<std::int64_t> WholeNumber(const json::Value* value, std::int64_t maximum) {
    if (value == nullptr) return std::nullopt;
    std::int64_t number = 0;
    if (const std::int64_t* integer = value->asInteger()) {
        number = *integer;
    } else if (const double* floating = value->asFloat()) {
        if (!std::isfinite(*floating) || std::trunc(*floating) != *floating) return std::nullopt;
        if (*floating < 0 || *floating > static_cast<double>(maximum)) return std::nullopt;
        number = static_cast<std::int64_t>(*floating);
    } else {
        return std::nullopt;
    }
    if (number < 0 || number > maximum) return std::nullopt;
    return number;
}

// The printable keys and Tab, Return and Escape: these may not take the reserved chords.
bool CharacterKey(char16_t code) {
    return (code >= key::space && code <= key::backspace) || code == key::tab || code == key::enter ||
           code == key::escape;
}

bool AllowedKey(char16_t code) {
    if (code >= u'A' && code <= u'Z') return false;
    if (CharacterKey(code)) return true;
    if (code >= key::up && code <= key::f24) return true;
    return code == key::forwardDelete || code == key::home || code == key::end || code == key::pageUp ||
           code == key::pageDown;
}

// Cmd+Q, Cmd+X, Cmd+C, Cmd+V, Cmd+A, Cmd+M, Cmd+Shift+S and Cmd+Ctrl+F stay with the system.
bool ReservedChord(char16_t code, unsigned modifiers) {
    if (!CharacterKey(code)) return false;
    switch (modifiers) {
    case command:
        return code == u'q' || code == u'x' || code == u'c' || code == u'v' || code == u'a' || code == u'm';
    case command | shift:
        return code == u's';
    case command | control:
        return code == u'f';
    default:
        return false;
    }
}

std::optional<Binding> ReadBinding(const json::Value& element) {
    if (!element.isObject()) return std::nullopt;
    const json::Value* command = element.find("command");
    if (command == nullptr || !command->isString()) return std::nullopt;
    const QString text = QString::fromStdString(*command->asString());
    if (text.isEmpty() || text.size() > maxCommandUnits || HasControlCharacter(text)) return std::nullopt;
    const auto code = WholeNumber(element.find("key"), maxKey);
    const auto modifiers = WholeNumber(element.find("modifiers"), maxModifiers);
    if (!code || !modifiers) return std::nullopt;
    Binding binding{*command->asString(), static_cast<char16_t>(*code), static_cast<unsigned>(*modifiers)};
    if (!AllowedKey(binding.key) || ReservedChord(binding.key, binding.modifiers)) return std::nullopt;
    return binding;
}

char16_t Unshifted(char16_t character) {
    const auto found = std::ranges::find(shiftedCharacters, character, &std::pair<char16_t, char16_t>::first);
    return found == shiftedCharacters.end() ? character : found->second;
}

} // namespace

bool HasControlCharacter(const QString& text) {
    return std::ranges::any_of(text, [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Other_Format;
    });
}

std::optional<std::vector<Binding>> ParseShortcutList(std::string_view json) {
    if (json.size() > maxListBytes) return std::nullopt;
    auto parsed = json::parse(json);
    if (!parsed) return std::nullopt;
    const json::Array* elements = parsed->asArray();
    if (elements == nullptr || elements->size() > maxBindings) return std::nullopt;
    std::vector<Binding> bindings;
    bindings.reserve(elements->size());
    for (const json::Value& element : *elements) {
        auto binding = ReadBinding(element);
        if (!binding) return std::nullopt;
        const bool taken = std::ranges::any_of(bindings, [&binding](const Binding& earlier) {
            return earlier.key == binding->key && earlier.modifiers == binding->modifiers;
        });
        if (taken) return std::nullopt;
        bindings.push_back(std::move(*binding));
    }
    return bindings;
}

std::optional<std::string> ShortcutKeyName(char16_t code) {
    if (std::optional<std::string> name = key::name(code)) return name;
    if (key::printable(code)) {
        const char character = static_cast<char>(code);
        return std::string(1, base::ascii::upper(character));
    }
    return std::nullopt;
}

std::string ChordText(unsigned modifiers, std::string_view keyName) {
    std::string text;
    if (modifiers & control) text += "Ctrl+";
    if (modifiers & command) text += "Cmd+";
    if (modifiers & option) text += "Alt+";
    if (modifiers & shift) text += "Shift+";
    return text + std::string{keyName};
}

QString KeysToPress(char16_t code, unsigned modifiers) {
    QString keyText;
    if (code > 32 && code <= 126) {
        keyText = QString(QChar(code)).toUpper();
    } else if (const auto name = ShortcutKeyName(code)) {
        keyText = QString::fromStdString(*name);
    } else {
        return {};
    }
    QString text;
    if (modifiers & control) text += QStringLiteral("Super+");
    if (modifiers & command) text += QStringLiteral("Ctrl+");
    if (modifiers & option) text += QStringLiteral("Alt+");
    if (modifiers & shift) text += QStringLiteral("Shift+");
    return text + keyText;
}

bool ModifierOnly(const QKeyEvent& event) {
    return std::ranges::find(modifierKeys, event.key()) != std::end(modifierKeys);
}

KeyPress ReadKey(const QKeyEvent& event) {
    KeyPress press;
    const Qt::KeyboardModifiers held = event.modifiers();
    if (held & Qt::ShiftModifier) press.modifiers |= shift;
    if (held & Qt::MetaModifier) press.modifiers |= control;
    if (held & Qt::AltModifier) press.modifiers |= option;
    if (held & Qt::ControlModifier) press.modifiers |= command;
    press.text = event.text();
    press.qtKey = event.key();

    const int qtKey = event.key();
    for (const QtKeyCode& entry : qtKeyCodes) {
        if (entry.qtKey == qtKey) {
            press.code = entry.code;
            return press;
        }
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        press.code = static_cast<char16_t>(key::f1 + (qtKey - Qt::Key_F1));
    } else if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        press.code = static_cast<char16_t>(u'a' + (qtKey - Qt::Key_A));
    } else if (qtKey > 32 && qtKey <= 126) {
        const auto character = static_cast<char16_t>(qtKey);
        const bool keypad = held & Qt::KeypadModifier;
        press.code = (press.modifiers & shift) && !keypad ? Unshifted(character) : character;
    } else if (qtKey > 126 && qtKey <= 0xFFFF) {
        press.code = QChar(static_cast<char16_t>(qtKey)).toLower().unicode();
    } else if (!press.text.isEmpty() && press.text.front().isPrint()) {
        press.code = press.text.front().toLower().unicode();
    }
    return press;
}

} // namespace kesto::keyboard
