// One running qiv per set of files. A process claims its data directory and its preferences
// suite before it reads or writes either, by an exclusive advisory lock on a file in each place,
// and holds both for the rest of its life. The kernel drops the locks with the process, so one
// left by a killed process never blocks the next start.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kesto::instance_lock {

// The lock file in the data directory; one per directory, whatever the suite.
inline constexpr std::string_view dataLockName = "qiv.lock";
// The preferences suite's lock file sits beside its file, named after it.
inline constexpr std::string_view preferencesLockSuffix = ".lock";

enum class Claim { taken, busy, unusable };

// Opens (creating, owner-only) the lock file at `path` and takes its lock without waiting. The
// descriptor stays open for the process's life once taken; it is closed on exec, so no program
// started from here keeps the lock.
Claim claim(const std::filesystem::path& path);

// Whether this process holds both of its claims; markHeld records that it does.
bool held();
void markHeld();

} // namespace kesto::instance_lock
