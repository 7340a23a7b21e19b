// The key codes chords are stored with and cross the boundary in, and the names shortcut texts
// give them: one UTF-16 code unit, with the arrow, navigation and function keys in the platform's
// function-key area from 0xF700, so the native layer compares them with key events as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace key {

inline constexpr char16_t tab = 9;
inline constexpr char16_t enter = 13;
inline constexpr char16_t escape = 27;
inline constexpr char16_t space = 32;
inline constexpr char16_t backspace = 127;
inline constexpr char16_t up = 0xF700;
inline constexpr char16_t down = 0xF701;
inline constexpr char16_t left = 0xF702;
inline constexpr char16_t right = 0xF703;
inline constexpr char16_t f1 = 0xF704;
inline constexpr char16_t f24 = 0xF71B;
inline constexpr char16_t insert = 0xF727;
inline constexpr char16_t forwardDelete = 0xF728;
inline constexpr char16_t home = 0xF729;
inline constexpr char16_t end = 0xF72B;
inline constexpr char16_t pageUp = 0xF72C;
inline constexpr char16_t pageDown = 0xF72D;
// The function-key area: 512 codes from 0xF700.
inline constexpr char16_t functionArea = 0xF700;
inline constexpr char16_t functionAreaEnd = 0xF900;

inline constexpr int functionKeys = f24 - f1 + 1;
// F1 ... F24.
constexpr char16_t function(int n) { return static_cast<char16_t>(f1 + n - 1); }

// Visible ASCII, '!' to '~': the character keys a chord text writes as the character itself.
constexpr bool printable(char16_t code) { return code >= u'!' && code <= u'~'; }

struct NamedKey {
    char16_t code;
    std::string_view name;
};
// A chord's key is written by its name where it has one, never by its character: 44 is "Comma",
// never ",".
inline constexpr NamedKey namedKeys[] = {
    {tab, "Tab"},          {enter, "Enter"},         {escape, "Escape"},
    {space, "Space"},      {backspace, "Backspace"}, {forwardDelete, "Delete"},
    {up, "ArrowUp"},       {down, "ArrowDown"},      {left, "ArrowLeft"},
    {right, "ArrowRight"}, {home, "Home"},           {end, "End"},
    {pageUp, "PageUp"},    {pageDown, "PageDown"},   {u',', "Comma"},
    {u'.', "Period"},      {u'/', "Slash"},          {u'+', "Plus"},
    {u'-', "Minus"},
};

// The name of a named or function key ("Enter", "F5"); none for a character key.
inline std::optional<std::string> name(char16_t code) {
    for (const NamedKey& named : namedKeys)
        if (named.code == code) return std::string{named.name};
    if (code >= f1 && code <= f24) return "F" + std::to_string(code - f1 + 1);
    return std::nullopt;
}

} // namespace key
