#include "base/files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace base::files {
namespace {

// One for the process, as the process id beside it in each temporary name is: every writer of the
// process, on any thread and in any folder, draws from it, so no two of them ever pick one name.
std::atomic<unsigned long long> tempCounter{0};

// A single path component: not empty, not "." or "..", without a slash or a NUL.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Writes in chunks of at most 1 MiB, so no single call exceeds what every kernel accepts.
Result<void> writeAll(int fd, std::string_view bytes) {
    constexpr std::size_t chunkBytes = 1 << 20;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), chunkBytes));
        if (written < 0 && errno == EINTR) continue;
        // A write that makes no progress would otherwise repeat forever.
        if (written <= 0) return fail(Error::IoFailure);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<std::string> readOpened(int fd, std::size_t maxBytes) {
    struct stat info{};
    if (::fstat(fd, &info) != 0) return fail(Error::IoFailure);
    if (!S_ISREG(info.st_mode)) return fail(Error::NotRegularFile);
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) return fail(Error::FileTooLarge);

    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (true) {
        if (filled == bytes.size()) bytes.resize(bytes.size() + 4096);
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(Error::IoFailure);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        // The file may grow while it is read; the cap still holds.
        if (filled > maxBytes) return fail(Error::FileTooLarge);
    }
    bytes.resize(filled);
    return bytes;
}

Result<std::string> openAndRead(int directoryFd, const char* path, std::size_t maxBytes) {
    Fd fd{::openat(directoryFd, path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (!fd) {
        if (errno == ENOENT) return fail(Error::NotFound);
        if (errno == ELOOP) return fail(Error::NotRegularFile);
        return fail(Error::IoFailure);
    }
    return readOpened(fd.get(), maxBytes);
}

std::string tempName(std::string_view prefix) {
    std::string name{prefix};
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(tempCounter.fetch_add(1) + 1);
    name += ".tmp";
    return name;
}

// The process id in a temporary name of `prefix` (prefix + pid + "-" + counter + ".tmp"), or
// nothing for any other name.
std::optional<pid_t> tempOwner(std::string_view name, std::string_view prefix) {
    constexpr std::string_view suffix = ".tmp";
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    name.remove_suffix(suffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view counter = name.substr(dash + 1);
    const auto allDigits = [](std::string_view digits) {
        return !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!allDigits(name.substr(0, dash)) || !allDigits(counter)) return std::nullopt;
    pid_t pid = 0;
    const auto [end, status] = std::from_chars(name.data(), name.data() + dash, pid);
    if (status != std::errc{} || pid <= 0) return std::nullopt;
    return pid;
}

bool processIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Result<void> writeAtomicAt(int directoryFd, std::string_view name, std::string_view bytes,
                           WriteOptions options) {
    if (!isPlainName(name)) return fail(Error::InvalidPath);
    const std::string target{name};
    const WriteErrors& errors = options.errors;

    removeStaleTemporaries(directoryFd, options.tempPrefix);
    std::string temporary;
    Fd fd;
    for (int attempt = 0; attempt < std::max(options.createAttempts, 1) && !fd; ++attempt) {
        temporary = tempName(options.tempPrefix);
        fd = Fd{::openat(directoryFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0600)};
        if (!fd && errno != EEXIST) break;
    }
    if (!fd) return fail(errors.create);
    auto discard = [&] { ::unlinkat(directoryFd, temporary.c_str(), 0); };
    if (!writeAll(fd.get(), bytes)) {
        discard();
        return fail(errors.write);
    }
    if (::fsync(fd.get()) != 0) {
        discard();
        return fail(errors.sync);
    }
    if (::close(fd.release()) != 0) {
        discard();
        return fail(errors.write);
    }
    const unsigned int flags = options.replace ? 0 : RENAME_NOREPLACE;
    if (::renameat2(directoryFd, temporary.c_str(), directoryFd, target.c_str(), flags) != 0) {
        const bool taken = errno == EEXIST;
        discard();
        return fail(taken ? Error::AlreadyExists : errors.rename);
    }
    if (::fsync(directoryFd) != 0 && errors.folderSync != Error::none) return fail(errors.folderSync);
    return {};
}

void removeStaleTemporaries(int directoryFd, std::string_view prefix) {
    const int listing = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(entries)) {
        const std::optional<pid_t> owner = tempOwner(entry->d_name, prefix);
        if (owner && *owner != ::getpid() && processIsGone(*owner)) stale.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    for (const std::string& name : stale) ::unlinkat(directoryFd, name.c_str(), 0);
}

unsigned long long nextTempCounter() { return tempCounter.load() + 1; }

Result<void> writeAtomic(const std::filesystem::path& target, std::string_view bytes, WriteOptions options) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    Fd directory{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!directory) return fail(Error::IoFailure);
    return writeAtomicAt(directory.get(), target.filename().native(), bytes, options);
}

Result<std::string> readRegular(const std::filesystem::path& path, std::size_t maxBytes) {
    return openAndRead(AT_FDCWD, path.c_str(), maxBytes);
}

Result<std::string> readRegularAt(int directoryFd, std::string_view name, std::size_t maxBytes) {
    if (!isPlainName(name)) return fail(Error::InvalidPath);
    return openAndRead(directoryFd, std::string{name}.c_str(), maxBytes);
}

Result<std::filesystem::path> keepRejectedCopy(const std::filesystem::path& path, std::string_view bytes,
                                               long long unixSeconds) {
    std::filesystem::path copy = path;
    copy += ".rejected-" + std::to_string(unixSeconds);
    TRY(writeAtomic(copy, bytes));
    return copy;
}

} // namespace base::files
