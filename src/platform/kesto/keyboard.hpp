// Keyboard routing: the one application-wide key filter, the user's shortcut list, the bare chart
// keys, typing anywhere into the command bar, the menus' key equivalents and shortcut capture.
// Chords keep the stored meaning: Cmd is the Ctrl key here and Ctrl the Super key; key caps and
// menus show the key to press.
#pragma once

#include "boundary/key_codes.hpp"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QKeyEvent;
class QWidget;

namespace kesto::keyboard {

// Modifier bits of a chord as stored and as the core sends them.
enum Modifier : unsigned { shift = 1, control = 2, option = 4, command = 8 };
inline constexpr unsigned modifierMask = 15;
// Control, Option or Command: the modifiers that make a key a command rather than typing.
inline constexpr unsigned commandModifiers = control | option | command;

// One element of the installed shortcut list.
struct Binding {
    std::string command;
    char16_t key = 0;
    unsigned modifiers = 0;
    bool operator==(const Binding&) const = default;
};

// True when the text holds a control or format character (Unicode categories Cc and Cf).
bool HasControlCharacter(const QString& text);

// Reads a shortcut list; none when any rule is broken (the whole list is refused then).
std::optional<std::vector<Binding>> ParseShortcutList(std::string_view json);

// The name of a key code in chord texts ("K", "Enter", "ArrowUp", "F5"), none for a key without.
std::optional<std::string> ShortcutKeyName(char16_t code);
// "Ctrl+Cmd+Alt+Shift+" in that order for the modifiers held, then the key name.
std::string ChordText(unsigned modifiers, std::string_view keyName);
// The keys to press for a chord, as menus and tooltips show them: "Ctrl+Shift+P", "Super+Ctrl+F".
QString KeysToPress(char16_t code, unsigned modifiers);

// A key press as routing reads it.
struct KeyPress {
    // The key's own character without any modifier, lower-cased, or its function-key code; 0 for a
    // key with neither (a modifier alone, an unknown key).
    char16_t code = 0;
    // Shift, Control (the Super key), Option (Alt) and Command (the Ctrl key) held.
    unsigned modifiers = 0;
    // The characters the key types with its modifiers.
    QString text;
    // Qt's key, for the keys routing names by their position (Escape, arrows, Delete).
    int qtKey = 0;
};
KeyPress ReadKey(const QKeyEvent& event);
// A key press that only changes modifiers (Shift, Ctrl, Super, Alt, Caps Lock alone).
bool ModifierOnly(const QKeyEvent& event);

// Installs the application-wide key filter; the launch does, once the main window exists.
void InstallKeyFilter();

// ---- The installed list and the gates ----------------------------------------------------------

// None until the first list is installed.
const std::optional<std::vector<Binding>>& ShortcutBindings();
// The first binding for a command text, or null.
const Binding* BindingForCommand(std::string_view command);

// Whether a shortcut for `command` may run for this key now; `textEditing` when a text field has
// the keyboard in the key's window.
bool ShortcutKeyboardAllowed(std::string_view command, const KeyPress& key, bool textEditing);
// The gate of menu items: when the item is being performed by its key equivalent, the keyboard
// gate above decides; otherwise only an open confirmation refuses.
bool MenuShortcutAllowed(const QAction* item, std::string_view command);

// ---- Menus -------------------------------------------------------------------------------------

// A menu item's key equivalent and the command it runs, kept on the item. The menu sets these once
// when it builds the item; ApplyShortcutMenus changes the shown keys afterwards.
void DescribeMenuItem(QAction* item, const QString& title, char16_t key, unsigned modifiers,
                      std::optional<std::string> command, bool firstResponder);
// Changes the title of an item (and keeps its key text).
void SetMenuItemTitle(QAction* item, const QString& title);
// Re-applies the installed list to the items of a menu bar or menu and its submenus.
void ApplyShortcutMenus(QWidget* menu);
// Gives an item the key equivalent of the first binding for `command`; without one, nothing.
void SetMenuShortcut(QAction* item, std::string_view command);

// ---- Routes used by the canvas and the command bar ---------------------------------------------

// The bare chart keys (Escape, Delete, arrows, zoom keys) on a focused chart; true when acted.
bool PerformBareChartKey(const QKeyEvent& event);
// Starts or continues the command draft with a typed key; true when it took the key.
bool TypeAnywhere(const QKeyEvent& event, std::int32_t surface);
// Ends a running shortcut capture without recording anything.
void StopShortcutCapture();

} // namespace kesto::keyboard
