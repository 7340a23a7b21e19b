// The command bar: the header toolbar's command field with its GO button, the command draft, the
// history browsing of Up and Down, the suggestion list under the field, and the focus moves into
// the bar and back to the surface that had the keyboard before.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace kesto::command_bar {

// Sends a command text to the core's executor unless a confirmation is open.
void RunCommand(std::string_view command);

// The last known text of the command field (empty when there is none yet).
const std::string& CommandDraft();

// True when surface 2's command field exists, lies in the view's window, and has the keyboard.
bool CommandEditorFocused(const QWidget* view);

// Activates `commandSurface` again and gives its window and canvas the keyboard.
void RestoreCommandTarget();
// The window in which keyboard actions take place now.
QWidget* ContextWindow();

// After typing started the draft from elsewhere: leaves history browsing, puts the caret at the
// end and refreshes the suggestion list.
void ContinueTypedDraft();

// ---- Suggestions ---------------------------------------------------------------------------------

// One suggestion row as the bar keeps it.
struct SuggestionRow {
    QString label;
    QString command;
    QString detail;
    // Present only when the core sent them as texts; the list shows rows that have all three.
    std::optional<QString> key;
    std::optional<QString> name;
    std::optional<QString> assetClass;
    bool listed() const { return key && name && assetClass; }
    bool operator==(const SuggestionRow&) const = default;
};
// Reads the core's suggestion JSON: at most 60 valid rows, the first of each command (case
// ignored) kept. Anything but an array gives none.
std::vector<SuggestionRow> ReadSuggestionRows(std::string_view json);
// Asks the core for the rows of a draft.
std::vector<SuggestionRow> SuggestionRows(const QString& draft);

// Closes the suggestion list.
void CloseSuggestions();

// The command field of surface 2, or null before the core declared it.
QWidget* CommandField();

} // namespace kesto::command_bar
