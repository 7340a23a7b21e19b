#include "workspace/layout_store.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace workspace::layout_store {
namespace {

constexpr mode_t folderMode = 0700;
constexpr std::string_view forbidden = "/:\\";
constexpr std::string_view copySuffix = " copy";
// Copies numbered beyond this are refused; a folder never holds that many of one layout.
constexpr int maxCopyNumber = 1000;

std::string fileNameOf(std::string_view name) {
    std::string file{name};
    file += extension;
    return file;
}

// Closes a directory stream opened over a duplicated descriptor.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

Result<std::string> validateName(std::string_view text) {
    const std::string_view name = base::ascii::trim(text);
    if (name.empty() || !plainText(name, maxLayoutNameBytes)) return base::fail(Error::InvalidName);
    if (name.find_first_of(forbidden) != std::string_view::npos) return base::fail(Error::InvalidName);
    if (name.front() == '.' || name.back() == '.') return base::fail(Error::InvalidName);
    return std::string{name};
}

Result<Workspace> parseDocument(std::string_view text) {
    if (base::ascii::trim(text).empty()) return base::fail(Error::NotFound);
    return Workspace::fromJson(text);
}

Result<std::filesystem::path> expandPath(std::string_view text, const std::filesystem::path& home) {
    const std::string_view trimmed = base::ascii::trim(text);
    if (trimmed.empty() || trimmed.find('\0') != std::string_view::npos)
        return base::fail(Error::InvalidPath);
    std::filesystem::path out;
    if (trimmed.front() == '~') {
        // "~user" forms are not taken.
        if (trimmed.size() > 1 && trimmed[1] != '/') return base::fail(Error::InvalidPath);
        if (!home.is_absolute()) return base::fail(Error::InvalidPath);
        out = home;
        if (trimmed.size() > 2) out /= std::filesystem::path{trimmed.substr(2)};
    } else {
        out = std::filesystem::path{trimmed};
    }
    if (!out.is_absolute()) return base::fail(Error::InvalidPath);
    return out;
}

Result<void> exportDocument(std::string_view document, const std::filesystem::path& target,
                            Overwrite overwrite) {
    if (!target.is_absolute() || !target.has_filename()) return base::fail(Error::InvalidPath);
    struct stat info{};
    // A check before the atomic write: another program could still create the file in between.
    if (overwrite == Overwrite::refuse && ::lstat(target.c_str(), &info) == 0)
        return base::fail(Error::AlreadyExists);
    return base::files::writeAtomic(target, document);
}

Result<void> exportUnderHome(std::string_view document, const std::filesystem::path& target,
                             const std::filesystem::path& home) {
    if (!home.is_absolute() || !target.is_absolute()) return base::fail(Error::InvalidPath);
    const std::filesystem::path inside =
        target.lexically_normal().lexically_relative(home.lexically_normal());
    if (inside.empty() || !inside.has_filename() || *inside.begin() == ".." || *inside.begin() == ".")
        return base::fail(Error::InvalidPath);
    base::files::Fd folder{::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!folder) return base::fail(Error::InvalidPath);
    // Each folder below home is opened from its parent, so a link anywhere on the way stops it.
    for (const auto& part : inside.parent_path()) {
        base::files::Fd next{
            ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (!next) return base::fail(Error::InvalidPath);
        folder = std::move(next);
    }
    return base::files::writeAtomicAt(folder.get(), inside.filename().native(), document, {.replace = false});
}

Result<Store> Store::open(const std::filesystem::path& folder) {
    if (folder.empty()) return base::fail(Error::InvalidDirectory);
    if (::mkdir(folder.c_str(), folderMode) != 0 && errno != EEXIST)
        return base::fail(Error::DirectoryCreate);
    base::files::Fd fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (!fd) return base::fail(Error::DirectoryOpen);
    if (::fchmod(fd.get(), folderMode) != 0) return base::fail(Error::DirectoryPermissions);
    return Store{folder, std::move(fd)};
}

Result<std::string> Store::readAt(std::string_view fileName) const {
    return base::files::readRegularAt(fd_.get(), fileName, maxFileBytes);
}

Result<void> Store::writeAt(std::string_view fileName, std::string_view bytes) const {
    return base::files::writeAtomicAt(fd_.get(), fileName, bytes);
}

bool Store::exists(std::string_view fileName) const {
    struct stat info{};
    return ::fstatat(fd_.get(), std::string{fileName}.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<std::vector<Entry>> Store::list() const {
    const int copy = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return base::fail(Error::IoFailure);
    std::unique_ptr<DIR, DirCloser> dir{::fdopendir(copy)};
    if (!dir) {
        ::close(copy);
        return base::fail(Error::IoFailure);
    }
    // The duplicate shares the folder's read position.
    ::rewinddir(dir.get());

    std::vector<Entry> entries;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view file{item->d_name};
        if (file.size() <= extension.size() || !file.ends_with(extension)) continue;
        const std::string_view stem = file.substr(0, file.size() - extension.size());
        const Result<std::string> name = validateName(stem);
        if (!name || *name != stem) continue;
        Entry entry{*name, std::nullopt};
        if (const Result<std::string> text = readAt(file)) {
            if (const Result<Workspace> loaded = parseDocument(*text)) entry.panes = loaded->panes().size();
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

Result<Workspace> Store::load(std::string_view name) const {
    const std::string valid = TRY(validateName(name));
    const std::string text = TRY(readAt(fileNameOf(valid)));
    Workspace workspace = TRY(parseDocument(text));
    TRY(workspace.setName(valid));
    return workspace;
}

Result<void> Store::save(std::string_view name, const Workspace& workspace) const {
    const std::string valid = TRY(validateName(name));
    return writeAt(fileNameOf(valid), TRY(workspace.toJson(json::Layout::indented)));
}

Result<void> Store::remove(std::string_view name) const {
    const std::string valid = TRY(validateName(name));
    if (::unlinkat(fd_.get(), fileNameOf(valid).c_str(), 0) != 0)
        return base::fail(errno == ENOENT ? Error::NotFound : Error::IoFailure);
    if (::fsync(fd_.get()) != 0) return base::fail(Error::IoFailure);
    return {};
}

Result<void> Store::rename(std::string_view from, std::string_view to) const {
    const std::string source = fileNameOf(TRY(validateName(from)));
    const std::string target = fileNameOf(TRY(validateName(to)));
    if (source == target) return exists(source) ? Result<void>{} : base::fail(Error::NotFound);
    if (::renameat2(fd_.get(), source.c_str(), fd_.get(), target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return base::fail(Error::AlreadyExists);
        if (errno == ENOENT) return base::fail(Error::NotFound);
        return base::fail(Error::IoFailure);
    }
    if (::fsync(fd_.get()) != 0) return base::fail(Error::IoFailure);
    return {};
}

Result<std::string> Store::duplicate(std::string_view name) const {
    const std::string valid = TRY(validateName(name));
    const std::string bytes = TRY(readAt(fileNameOf(valid)));
    for (int number = 1; number <= maxCopyNumber; ++number) {
        std::string candidate = valid + std::string{copySuffix};
        if (number > 1) candidate += " " + std::to_string(number);
        std::string copy = TRY(validateName(candidate));
        if (exists(fileNameOf(copy))) continue;
        TRY(writeAt(fileNameOf(copy), bytes));
        return copy;
    }
    return base::fail(Error::AlreadyExists);
}

Result<void> Store::saveCurrent(const Workspace& workspace) const {
    const std::string document = TRY(workspace.toJson(json::Layout::indented));
    TRY(writeAt(currentFile, document));
    const Result<std::string> name = validateName(workspace.name());
    if (!name) return {};
    TRY(writeAt(fileNameOf(*name), document));
    return writeAt(activeFile, *name);
}

Result<std::optional<std::string>> Store::active() const {
    Result<std::string> text = readAt(activeFile);
    if (!text) {
        if (text.error() == Error::NotFound) return std::optional<std::string>{};
        return base::fail(text.error());
    }
    return std::optional<std::string>{TRY(validateName(*text))};
}

Result<void> Store::exportLayout(std::string_view name, const std::filesystem::path& target,
                                 Overwrite overwrite) const {
    const std::string valid = TRY(validateName(name));
    const std::string bytes = TRY(readAt(fileNameOf(valid)));
    return exportDocument(bytes, target, overwrite);
}

Result<std::string> Store::importLayout(const std::filesystem::path& source, Overwrite overwrite) const {
    if (!source.is_absolute()) return base::fail(Error::InvalidPath);
    const std::string bytes = TRY(base::files::readRegular(source, maxFileBytes));
    TRY(parseDocument(bytes));
    const std::filesystem::path stem = source.extension() == extension ? source.stem() : source.filename();
    std::string name = TRY(validateName(stem.native()));
    if (overwrite == Overwrite::refuse && exists(fileNameOf(name))) return base::fail(Error::AlreadyExists);
    TRY(writeAt(fileNameOf(name), bytes));
    return name;
}

} // namespace workspace::layout_store
