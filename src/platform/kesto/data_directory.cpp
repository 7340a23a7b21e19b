#include "platform/kesto/data_directory.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesto::data_directory {

using base::Error;
using base::fail;
using base::Result;

namespace {

// Decodes one code point of valid UTF-8 at `at`, advancing it.
char32_t next(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += static_cast<std::size_t>(length);
    return point;
}

bool isControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

std::filesystem::path homeDirectory(const char* home) {
    if (home != nullptr && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

} // namespace

Result<void> checkName(std::string_view name) {
    if (name.empty() || !base::utf8::valid(name)) return fail(Error::InvalidPath);
    if (name == "." || name == "..") return fail(Error::InvalidPath);
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size();) {
        const char32_t point = next(name, at);
        if (point == U'/' || point == U'\\' || isControl(point)) return fail(Error::InvalidPath);
        if (++characters > maxNameCharacters) return fail(Error::InvalidPath);
    }
    return {};
}

Result<std::filesystem::path> location(const Environment& environment) {
    if (environment.dataDir != nullptr && environment.dataDir[0] != '\0') {
        if (environment.dataDir[0] != '/') return fail(Error::InvalidPath);
        return std::filesystem::path{environment.dataDir}.lexically_normal();
    }
    if (environment.xdgDataHome != nullptr && environment.xdgDataHome[0] == '/') {
        return (std::filesystem::path{environment.xdgDataHome} / folderName).lexically_normal();
    }
    const std::filesystem::path home = homeDirectory(environment.home);
    if (home.empty()) return fail(Error::DataDirectoryUnavailable);
    return (home / ".local" / "share" / folderName).lexically_normal();
}

Result<void> prepare(const std::filesystem::path& directory) {
    std::filesystem::path built;
    for (const auto& part : directory) {
        if (part.empty()) continue;
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
            return fail(Error::DataDirectoryUnavailable);
    }
    struct stat info{};
    if (::lstat(directory.c_str(), &info) != 0) return fail(Error::DataDirectoryUnavailable);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        return fail(Error::DataDirectoryUnavailable);
    }
    return {};
}

Result<std::string> filePath(std::string_view name, const Environment& environment) {
    TRY(checkName(name));
    std::filesystem::path directory = TRY(location(environment));
    // A trailing slash leaves an empty last component; the directory itself is meant.
    if (!directory.has_filename() && directory.has_parent_path() && directory != directory.root_path()) {
        directory = directory.parent_path();
    }
    TRY(prepare(directory));
    return (directory / std::filesystem::path{name}).string();
}

} // namespace kesto::data_directory

extern "C" const char* kesto_data_path(const char* name) {
    namespace dd = kesto::data_directory;
    // The environment is read once, as all configuration is.
    static const auto copy = [](const char* variable) -> std::optional<std::string> {
        const char* value = std::getenv(variable);
        return value == nullptr ? std::nullopt : std::optional<std::string>{value};
    };
    static const std::optional<std::string> dataDir = copy("QIV_KESTO_DATA_DIR");
    static const std::optional<std::string> xdgDataHome = copy("XDG_DATA_HOME");
    static const std::optional<std::string> home = copy("HOME");
    const auto pointer = [](const std::optional<std::string>& value) {
        return value ? value->c_str() : nullptr;
    };
    const dd::Environment environment{pointer(dataDir), pointer(xdgDataHome), pointer(home)};
    static std::string lastPath;
    if (name == nullptr) return nullptr;
    auto path = dd::filePath({name, ::strnlen(name, dd::maxNameCharacters * 4 + 1)}, environment);
    if (!path) return nullptr;
    lastPath = std::move(*path);
    return lastPath.c_str();
}
