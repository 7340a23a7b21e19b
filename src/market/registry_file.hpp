// registry.json: the securities stored after the built-ins, in registry order, as one compact
// JSON object:
//
//     {"version":1,"symbols":[{"key":"NEW","alias":"","contract":null,"name":"NEW",
//      "short_name":"NEW","class":"equity","group":"stocks","sample_level":1e2}]}
//
// Element members in that order; class and group are tag names. A file that fails to load is
// never written over: load reports the error and the caller stops.
#pragma once

#include "market/securities.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace market::registry_file {

using base::Error;
using base::Result;

inline constexpr std::string_view fileName = "registry.json";
// Temporary files are ".registry-" + process id + "-" + counter + ".tmp".
inline constexpr std::string_view tempPrefix = ".registry-";
inline constexpr std::size_t maxFileBytes = 16 << 20;

// The file text for the records from index 116 on.
std::string text(const securities::Registry& registry);

struct Loaded {
    securities::Registry registry;
    std::string text; // what is on disk, for save's comparison
};

// Reads and restores the file in the data directory. `NotFound` when there is none (the caller
// then imports the legacy preference); otherwise the reader's errors. Writes nothing.
Result<Loaded> load(int directoryFd);

// Writes the registry's file when its text differs from `knownText` (the text read at start-up
// or last written), after checking that the text reads back, and then remembers it. Nothing
// happens while the data directory is not open (a negative descriptor). Errors: the reader's,
// `OutOfMemory`, `FileCreate`, `FileWrite`, `FileSync`, `FileRename`; the file is unchanged
// after any of them.
Result<void> save(int directoryFd, const securities::Registry& registry, std::string& knownText);

// The two halves of save. `changedText`: the registry's text when it differs from `knownText`,
// checked to read back (the reader's errors, `OutOfMemory`); `write`: that text as the file (the
// writing errors of save, the file unchanged after any of them).
Result<std::optional<std::string>> changedText(const securities::Registry& registry,
                                               std::string_view knownText);
Result<void> write(int directoryFd, std::string_view text);

} // namespace market::registry_file
