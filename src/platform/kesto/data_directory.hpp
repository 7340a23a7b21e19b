// The owner-only data directory: $QIV_KESTO_DATA_DIR, else $XDG_DATA_HOME/qiv-dral (by default
// ~/.local/share/qiv-dral). It is created with mode 0700 and used only while it is a real
// directory of the current user without group or other permissions.
#pragma once

#include "base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kesto::data_directory {

inline constexpr std::string_view folderName = "qiv-dral";
inline constexpr std::size_t maxNameCharacters = 128;

// The environment the location is chosen from; null members are unset variables.
struct Environment {
    const char* dataDir = nullptr;     // QIV_KESTO_DATA_DIR
    const char* xdgDataHome = nullptr; // XDG_DATA_HOME
    const char* home = nullptr;        // HOME
};

// A file name inside the directory: 1 to 128 characters of UTF-8, one path component, neither
// "." nor "..", without backslashes or control characters. `InvalidPath` otherwise.
base::Result<void> checkName(std::string_view name);

// The directory's path. A set, non-empty QIV_KESTO_DATA_DIR must be absolute (`InvalidPath`);
// a relative XDG_DATA_HOME is ignored, as the base directory rules say.
base::Result<std::filesystem::path> location(const Environment& environment);

// Creates the directory and any missing parents with mode 0700, then checks it without following
// links. `DataDirectoryUnavailable` when it cannot be made or is not safe to use; a looser mode
// is refused, never changed.
base::Result<void> prepare(const std::filesystem::path& directory);

// The path of `name` inside the prepared directory.
base::Result<std::string> filePath(std::string_view name, const Environment& environment);

} // namespace kesto::data_directory
