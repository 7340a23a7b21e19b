// Owner-only files written atomically, and bounded reads of regular files.
//
// A write creates a temporary file beside the target exclusively, mode 0600, without following
// links; writes and syncs it; renames it over the target; then syncs the folder. Each write first
// removes the temporary files of its prefix that writers killed mid-write left in the folder, once
// their process no longer exists. A reader accepts only a regular file (never a symbolic link)
// within its size cap.
#pragma once

#include "base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace base::files {

// The names under which each stage of an atomic write fails.
struct WriteErrors {
    Error create = Error::IoFailure;
    Error write = Error::IoFailure;
    Error sync = Error::IoFailure;
    Error rename = Error::IoFailure;
    // Syncing the folder after the rename; Error::none leaves such a failure unreported, since
    // the new contents are in place by then.
    Error folderSync = Error::IoFailure;
};

struct WriteOptions {
    // The temporary file's name is prefix + process id + "-" + counter + ".tmp".
    std::string_view tempPrefix = ".qiv-";
    // Names to try when the temporary name exists already (left behind by a crashed writer);
    // every try takes the next counter value.
    int createAttempts = 1;
    WriteErrors errors = {};
    // When false the new file never takes the place of an entry already there (`AlreadyExists`).
    bool replace = true;
};

Result<void> writeAtomic(const std::filesystem::path& target, std::string_view bytes,
                         WriteOptions options = {});

// `NotFound` for a missing file, `NotRegularFile` for a link or anything but a regular file,
// `FileTooLarge` beyond maxBytes, `IoFailure` otherwise.
Result<std::string> readRegular(const std::filesystem::path& path, std::size_t maxBytes);

// The same, relative to an open directory.
Result<std::string> readRegularAt(int directoryFd, std::string_view name, std::size_t maxBytes);
Result<void> writeAtomicAt(int directoryFd, std::string_view name, std::string_view bytes,
                           WriteOptions options = {});

// Removes the temporary files of `prefix` that writers killed mid-write left in the folder. Only a
// process that no longer exists lost its file; a live one (this one too) may still rename it.
void removeStaleTemporaries(int directoryFd, std::string_view prefix);

// The counter value that the next temporary name takes (one process-wide counter for all
// prefixes), so that a stale file in its way can be laid down and seen to be skipped.
unsigned long long nextTempCounter();

// Keeps a copy of a file that failed to load beside it ("name.rejected-<unix seconds>"), so that
// the next save cannot destroy what the user had. Returns the copy's path.
Result<std::filesystem::path> keepRejectedCopy(const std::filesystem::path& path, std::string_view bytes,
                                               long long unixSeconds);

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

} // namespace base::files
