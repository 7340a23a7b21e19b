// Native UI automation: the snapshot of the native parts of the interface that the core does not
// draw (command bar, palette, focused text field, windows, about panel, quitting) and the one
// operation an agent performs on them. Every state carries a revision that changes whenever any
// part of it changes; operations that act on what the agent must have seen require it.
#pragma once

#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <string_view>

class QLineEdit;

namespace kesto::automation {

inline constexpr std::size_t maxOperationBytes = 64;
inline constexpr std::size_t maxTextBytes = 4096;
inline constexpr std::size_t maxRevisionDigits = 20;
inline constexpr int paletteDisplayRows = 60;

// The next value of a revision counter: wraps to 1, never 0.
constexpr std::uint64_t NextRevision(std::uint64_t value) { return value == UINT64_MAX ? 1 : value + 1; }

// What an operation takes. Texts: none, a plain text, or the window frame's JSON.
enum class TextRule { none, text, frame };
enum class Group { state, editor, command, palette, window, app };

struct Operation {
    std::string_view name;
    Group group;
    TextRule text = TextRule::none;
    bool index = false;
    bool revision = false;
};
// The operation of that name, or null.
const Operation* FindOperation(std::string_view name);

// A text an agent may hand in: at most 4096 bytes of UTF-8 without control characters (below 32,
// 127 to 159, U+2028, U+2029).
bool ValidUIText(std::string_view text);
// 1 to 20 decimal digits.
bool ValidRevisionText(std::string_view text);

// The frame of window.set_frame: origin of the window frame (screen points, y upward) and content
// size. None unless exactly the four numeric keys within range.
struct WindowFrame {
    double x = 0, y = 0, width = 0, height = 0;
};
std::optional<WindowFrame> ParseWindowFrame(std::string_view json);

// Set by app.quit; stays set until the application ends.
extern bool nativeUIQuitPending;

// The focused text field as the agent sees it, advancing its content revision when its identity
// changed; none when no field qualifies. `editor` receives the field.
std::optional<QJsonObject> OwnedEditorState(QLineEdit** editor = nullptr);
// The whole state with its revision.
QJsonObject NativeUIState();

} // namespace kesto::automation
