#include "platform/kesto/crypto_state.hpp"

#include "base/files.hpp"
#include "boundary/kesto.h"
#include "platform/kesto/crypto_keys.hpp"
#include "platform/kesto/instance_lock.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kesto::crypto_state {

using base::Error;
using base::fail;
using base::Result;

namespace {

// Names tried for the aside copy when one of that second exists already.
constexpr int maxAsideNames = 100;
// Temporary names tried when one is left over from an interrupted write.
constexpr int tempCreateAttempts = 8;

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

FileIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// Whether the first write of the process may replace what is at `path` without keeping it.
Result<bool> replaceable(const std::filesystem::path& path, const Guard& guard) {
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        return fail(Error::IoFailure);
    }
    const bool ownFile = S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    if (ownFile && info.st_size == 0) return true;
    return ownFile && guard.loaded && guard.read == identityOf(info);
}

long long unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The state file's path in the data directory, or none when the directory refuses it.
std::optional<std::filesystem::path> StatePath() {
    const char* path =
        kesto_data_path(crypto_keys::DataFileName(fileBase, crypto_keys::ProcessSuite()).c_str());
    if (path == nullptr) return std::nullopt;
    return std::filesystem::path{path};
}

Guard& processGuard() {
    static Guard guard;
    return guard;
}

} // namespace

std::uint64_t Read(const std::filesystem::path& path, char* buffer, std::size_t capacity, Guard& guard) {
    guard.read.reset();
    guard.loaded = false;
    if (buffer == nullptr || capacity == 0) return 0;
    // Non-blocking, so a pipe put in the file's place cannot stall the open.
    const base::files::Fd fd{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    // Only a missing file is a first run; one that is there but cannot be opened (a link, no
    // permission) may hold orders still to reconcile.
    if (!fd) return errno == ENOENT ? 0 : unusable;
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        static_cast<std::uint64_t>(info.st_size) >= capacity) {
        return unusable;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd.get(), buffer + filled, size - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return unusable;
        filled += static_cast<std::size_t>(got);
    }
    buffer[size] = '\0';
    if (size > 0) guard.read = identityOf(info);
    return size;
}

Result<std::filesystem::path> SetAside(const std::filesystem::path& path, long long unixSeconds) {
    const std::filesystem::path folder = path.parent_path();
    const base::files::Fd directory{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!directory) return fail(Error::FileRename);
    const std::string name = path.filename().string();
    for (int attempt = 0; attempt < maxAsideNames; ++attempt) {
        std::string aside = name + ".rejected-" + std::to_string(unixSeconds);
        if (attempt > 0) aside += "-" + std::to_string(attempt);
        if (::renameat2(directory.get(), name.c_str(), directory.get(), aside.c_str(), RENAME_NOREPLACE) !=
            0) {
            if (errno == EEXIST) continue;
            return fail(Error::FileRename);
        }
        // Only this user's own files can be narrowed; the folder is owner-only either way.
        struct stat info{};
        if (::fstatat(directory.get(), aside.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            (void)::fchmodat(directory.get(), aside.c_str(), 0600, 0);
        }
        if (::fsync(directory.get()) != 0) return fail(Error::FileSync);
        return folder / aside;
    }
    return fail(Error::FileRename);
}

Result<void> Write(const std::filesystem::path& path, std::string_view text, Guard& guard,
                   long long unixSeconds) {
    if (!guard.written && !TRY(replaceable(path, guard))) {
        const std::filesystem::path kept = TRY(SetAside(path, unixSeconds));
        std::fprintf(stderr, "qiv crypto state: kept the file that was not loaded as %s\n", kept.c_str());
    }
    const std::string prefix = path.filename().string() + ".tmp.";
    TRY(base::files::writeAtomic(path, text, {.tempPrefix = prefix, .createAttempts = tempCreateAttempts}));
    guard.written = true;
    return {};
}

} // namespace kesto::crypto_state

namespace state = kesto::crypto_state;

extern "C" uint64_t kesto_crypto_state_read(char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) return 0;
    const auto path = state::StatePath();
    if (!path) return 0;
    return state::Read(*path, buffer, capacity, state::processGuard());
}

extern "C" int32_t kesto_crypto_state_loaded(void) {
    state::Guard& guard = state::processGuard();
    guard.loaded = guard.read.has_value();
    return guard.loaded ? 1 : 0;
}

extern "C" const char* kesto_crypto_state_path(void) {
    static std::string shown;
    const auto path = state::StatePath();
    if (!path) return nullptr;
    shown = path->string();
    return shown.c_str();
}

extern "C" int32_t kesto_crypto_state_set_aside(char* out, size_t capacity) {
    if (out == nullptr || capacity == 0 || !kesto::instance_lock::held()) return 0;
    const auto path = state::StatePath();
    if (!path) return 0;
    std::string kept;
    struct stat info{};
    if (::lstat(path->c_str(), &info) == 0) {
        const auto aside = state::SetAside(*path, state::unixNow());
        if (!aside) return 0;
        kept = aside->string();
        std::fprintf(stderr, "qiv crypto state: kept the file that was not loaded as %s\n", kept.c_str());
    } else if (errno != ENOENT) {
        return 0;
    }
    if (kept.size() >= capacity) return 0;
    std::memcpy(out, kept.c_str(), kept.size() + 1);
    return 1;
}

extern "C" int32_t kesto_crypto_state_write(const char* json) {
    // Only the process that holds the data directory may replace the journal.
    if (json == nullptr || !kesto::instance_lock::held()) return 0;
    const std::string_view text{json, ::strnlen(json, state::maxStateBytes + 1)};
    if (text.size() > state::maxStateBytes) return 0;
    const auto path = state::StatePath();
    if (!path) return 0;
    return state::Write(*path, text, state::processGuard(), state::unixNow()) ? 1 : 0;
}
