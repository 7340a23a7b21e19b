// The command palette: one floating search window over the current window that lists the core's
// rows for a query (commands, panels, tickers, layouts, themes, settings, actions; recent choices
// first) and runs the chosen row's target in the core.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

namespace kesto::palette {

// One palette row as the window keeps it.
struct PaletteRow {
    QString label;
    QString command;
    std::uint64_t targetId = 0;
    QString detail;
    // Copied only when sent as texts; a missing kind counts as "command".
    std::optional<QString> kind;
    std::optional<QString> hotkey;
    bool recent = false;
    QString kindOrCommand() const { return kind ? *kind : QStringLiteral("command"); }
    bool operator==(const PaletteRow&) const = default;
};

// Reads the core's palette JSON; none when it is not an array (the shown rows stay then). Rows
// that break a rule are skipped.
std::optional<std::vector<PaletteRow>> ReadPaletteRows(std::string_view json);
// The section title above a row: "Recent" above row 0 when it is recent, "All" above the first
// row that is not recent right after a recent one, and none elsewhere.
QString SectionForRow(const std::vector<PaletteRow>& rows, std::size_t row);
// The key caps of a hotkey text such as "Cmd+Shift+P": modifiers in Ctrl, Alt, Shift, Cmd order,
// then the key.
std::vector<QString> PaletteKeyTokens(const QString& hotkey);

bool PaletteVisible();
// The palette's window, or null before the first use.
QWidget* PaletteWindow();
// The rows the window shows now, with the target ids the core gave them.
std::vector<PaletteRow> ShownPaletteRows();
// Orders the palette out without moving the focus.
void HidePalette();
// Orders the palette out and gives the keyboard back to the command target.
void DismissPalette();
// The query becomes the selected row's command and the rows reload; false without a selection.
bool CompletePalette();

} // namespace kesto::palette
