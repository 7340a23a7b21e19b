// The owner-only data directory held open for the life of the process, and the whole-file read
// of the security registry inside it.
#pragma once

#include "base/files.hpp"
#include "base/result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace app::data_directory {

struct Opened {
    base::files::Fd fd;
    std::string path;
};

// Creates the folder with mode 0700 unless it exists, opens it without following a link and sets
// its mode to 0700 through the descriptor: `InvalidDirectory`, `DirectoryCreate`, `DirectoryOpen`,
// `DirectoryPermissions`.
base::Result<Opened> openOwnerDirectory(std::string_view path);

// The directory of a data file's path (as the native layer names it): `DataDirectoryUnavailable`
// for no path or one without a folder, then the errors of openOwnerDirectory.
base::Result<Opened> prepare(const char* dataFilePath);

// A file of the directory read whole, with no size cap; none when it does not exist. `FileOpen`,
// `NotRegularFile`, `FileTooLarge`, `FileRead`, and `FileChanged` when it ends before its stated
// size or grows past it.
base::Result<std::optional<std::string>> readWhole(int directoryFd, const char* name);

} // namespace app::data_directory
