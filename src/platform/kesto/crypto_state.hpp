// The crypto controller's state file, "crypto-v1.json" in the data directory ("crypto-v1.json-
// <suite>" for a preferences suite). The controller owns its JSON; this layer reads its bytes
// without following links and replaces them atomically.
//
// The file holds the wallet owners and the journal of orders still to reconcile, so a file the
// controller could not load must not vanish under its next save. The rule lives in the write,
// where it cannot be skipped: the first write of a process replaces only a missing or empty file,
// or the very file (same inode, size and times) whose bytes the controller read and then declared
// loaded with kesto_crypto_state_loaded. Anything else in its place (a file that failed to load,
// could not be opened, is a link, a directory or another user's) is first moved aside to
// "<name>.rejected-<unix seconds>" in the owner-only data directory, made owner-only when it is
// a file of this user; when that move fails nothing is written. Later writes replace the file.
#pragma once

#include "base/result.hpp"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kesto::crypto_state {

inline constexpr std::string_view fileBase = "crypto-v1.json";
inline constexpr std::size_t maxStateBytes = 1'048'576;
// kesto_crypto_state_read's answer for a file that is there but cannot be used: all ones, the -1
// of the unsigned result.
inline constexpr std::uint64_t unusable = UINT64_MAX;

// What tells one file from its replacement.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What the process knows of the file before its first write.
struct Guard {
    // The file of the last read that returned bytes.
    std::optional<FileIdentity> read;
    // The controller loaded those bytes.
    bool loaded = false;
    // A write has replaced the file in this process.
    bool written = false;
};

// kesto_crypto_state_read on a path: bytes read with a NUL after them, 0 for no file or an empty
// one, `unusable` for anything but a regular file of this user below `capacity` bytes (a link,
// one that cannot be opened), or a failed read.
std::uint64_t Read(const std::filesystem::path& path, char* buffer, std::size_t capacity, Guard& guard);

// Replaces the file by the rule above. `FileRename` when the file in the way could not be moved
// aside; the atomic write's own failures otherwise.
base::Result<void> Write(const std::filesystem::path& path, std::string_view text, Guard& guard,
                         long long unixSeconds);

// Moves whatever is at `path` aside, never over another entry; answers the new path.
base::Result<std::filesystem::path> SetAside(const std::filesystem::path& path, long long unixSeconds);

} // namespace kesto::crypto_state
