#include "app/shell/data_directory.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app::data_directory {
namespace {

using base::Error;
using base::fail;

constexpr mode_t ownerOnly = 0700;
constexpr std::size_t readChunk = 1 << 20;

} // namespace

base::Result<Opened> openOwnerDirectory(std::string_view path) {
    if (path.empty()) return fail(Error::InvalidDirectory);
    const std::string folder{path};
    if (::mkdir(folder.c_str(), ownerOnly) != 0 && errno != EEXIST) return fail(Error::DirectoryCreate);
    base::files::Fd fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (!fd) return fail(Error::DirectoryOpen);
    if (::fchmod(fd.get(), ownerOnly) != 0) return fail(Error::DirectoryPermissions);
    return Opened{std::move(fd), folder};
}

base::Result<Opened> prepare(const char* dataFilePath) {
    if (!dataFilePath) return fail(Error::DataDirectoryUnavailable);
    const std::string_view path{dataFilePath};
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return fail(Error::DataDirectoryUnavailable);
    // "/name" lies in the root folder.
    return openOwnerDirectory(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

base::Result<std::optional<std::string>> readWhole(int directoryFd, const char* name) {
    base::files::Fd fd{::openat(directoryFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
    if (!fd) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return fail(Error::FileOpen);
    }
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail(Error::NotRegularFile);
    if (info.st_size < 0) return fail(Error::FileTooLarge);

    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got =
            ::read(fd.get(), bytes.data() + filled, std::min(readChunk, bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(Error::FileRead);
        }
        if (got == 0) return fail(Error::FileChanged);
        filled += static_cast<std::size_t>(got);
    }
    // One more byte means the file grew while it was read.
    char extra = 0;
    while (true) {
        const ssize_t got = ::read(fd.get(), &extra, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(Error::FileRead);
        if (got > 0) return fail(Error::FileChanged);
        break;
    }
    return std::optional<std::string>{std::move(bytes)};
}

} // namespace app::data_directory
