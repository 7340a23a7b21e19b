// The layouts folder ("layouts" in the data directory, mode 0700): named layouts as workspace
// documents "<name>.json", the current workspace ".current.json", the name of the active layout
// ".active", and the export and import of layout files elsewhere. Files are read only when
// regular, not links and at most 4 MiB, and written atomically and owner-only.
#pragma once

#include "base/files.hpp"
#include "base/result.hpp"
#include "workspace/workspace.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workspace::layout_store {

inline constexpr std::string_view folderName = "layouts";
inline constexpr std::string_view currentFile = ".current.json";
inline constexpr std::string_view activeFile = ".active";
inline constexpr std::string_view extension = ".json";
inline constexpr std::size_t maxFileBytes = maxDocumentBytes;
inline constexpr std::size_t maxLayoutNameBytes = 90;

// Whether an export or import may replace a file that is already there (the user confirmed it).
enum class Overwrite { refuse, replace };

// The name trimmed of blanks, tabs and line ends: 1 to 90 bytes of UTF-8 without "/", ":", "\",
// control characters or DEL, neither starting nor ending with a dot (`InvalidName`).
Result<std::string> validateName(std::string_view text);

// A layout file's workspace. `NotFound` for an empty (or all white space) text; a document of the
// older format with a top-level "dock" key is `UnsupportedLayout`, and its file is left as it is.
Result<Workspace> parseDocument(std::string_view text);

// An export or import path: "~" or a leading "~/" stands for the home folder; the result must be
// absolute (`InvalidPath`).
Result<std::filesystem::path> expandPath(std::string_view text, const std::filesystem::path& home);

// Writes a document to a file outside the store; `AlreadyExists` when the file is there and
// overwrite is refuse.
Result<void> exportDocument(std::string_view document, const std::filesystem::path& target,
                            Overwrite overwrite);

// Writes a document to a new file under `home`, reached without following any link below it,
// never in place of an entry already there: `InvalidPath` outside home or through a link,
// `AlreadyExists` when the name is taken. What an agent may export.
Result<void> exportUnderHome(std::string_view document, const std::filesystem::path& target,
                             const std::filesystem::path& home);

struct Entry {
    std::string name;
    // The number of panes; none when the file does not load.
    std::optional<std::size_t> panes;
};

class Store {
public:
    // Creates the folder when missing and sets its mode to 0700. `InvalidDirectory` for an empty
    // path, `DirectoryCreate`, `DirectoryOpen` (a link is refused), `DirectoryPermissions`.
    static Result<Store> open(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return path_; }
    int descriptor() const { return fd_.get(); }

    // A regular file of the folder: `NotFound`, `NotRegularFile` (links too), `FileTooLarge`.
    Result<std::string> readAt(std::string_view fileName) const;
    Result<void> writeAt(std::string_view fileName, std::string_view bytes) const;

    // The named layouts, sorted by name; files whose names are no valid layout name are left out.
    Result<std::vector<Entry>> list() const;
    // The stored layout; the workspace takes the layout's name.
    Result<Workspace> load(std::string_view name) const;
    // Stores (or replaces) the named layout.
    Result<void> save(std::string_view name, const Workspace& workspace) const;
    Result<void> remove(std::string_view name) const;
    // `AlreadyExists` when the new name is taken; nothing is replaced.
    Result<void> rename(std::string_view from, std::string_view to) const;
    // Stores a copy under the name followed by " copy" (then " copy 2", " copy 3", …) and
    // returns the copy's name.
    Result<std::string> duplicate(std::string_view name) const;

    // Writes the current workspace: ".current.json", and when its name is a layout name also
    // that layout and ".active".
    Result<void> saveCurrent(const Workspace& workspace) const;
    // The name ".active" holds; none without the file.
    Result<std::optional<std::string>> active() const;

    // Copies a stored layout's file to the target.
    Result<void> exportLayout(std::string_view name, const std::filesystem::path& target,
                              Overwrite overwrite) const;
    // Checks a layout file and stores it under its file name (less ".json"); returns that name.
    Result<std::string> importLayout(const std::filesystem::path& source, Overwrite overwrite) const;

private:
    Store(std::filesystem::path path, base::files::Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    bool exists(std::string_view fileName) const;

    std::filesystem::path path_;
    base::files::Fd fd_;
};

} // namespace workspace::layout_store
