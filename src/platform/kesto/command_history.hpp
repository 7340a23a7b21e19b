// The command history: the command texts the user ran, newest first, kept in the preferences
// store under "commandHistory" so that Up and Down in the command bar find them after a restart.
// Texts that look as if they carry a credential are never kept.
#pragma once

#include <QString>

#include <cstddef>
#include <vector>

namespace kesto::command_history {

inline constexpr std::size_t maxEntries = 100;
inline constexpr qsizetype maxEntryUnits = 256;

// The stored list, cleaned: texts of 1 to 256 UTF-16 units, at most 100.
std::vector<QString> CommandHistory();

// Records a command that ran (kesto_history_record without the C boundary).
void Record(const QString& command);

} // namespace kesto::command_history
