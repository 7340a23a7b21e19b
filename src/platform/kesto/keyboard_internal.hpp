// What the keyboard routing's own files share: the capture's key handling and the menus' key
// equivalents, both tried by the key filter.
#pragma once

#include "platform/kesto/keyboard.hpp"

class QWidget;

namespace kesto::keyboard {

// A key while a capture runs: true when the capture consumed it (recorded a chord, ended on
// Escape, or waits for a key with a name); false when the capture ended and routing goes on.
bool CaptureKey(const QWidget* window, const KeyPress& key);

// Runs the first menu item whose key equivalent matches; true when it ran. Items that act on the
// focused view (Cut, Copy, Paste, Select All) leave the key to that view.
bool PerformMenuKeyEquivalent(const KeyPress& key, bool textEditing);

} // namespace kesto::keyboard
