#include "base/error.hpp"

#include <algorithm>
#include <iterator>

namespace base {
namespace {

// A plain array: deducing std::array's size from over 400 elements exceeds clang's fold limit.
constexpr std::string_view names[] = {
    std::string_view{},
#define QIV_ERROR(name) std::string_view{#name},
#include "base/error_names.def"
#undef QIV_ERROR
};

struct Message {
    Error error;
    std::string_view text;
};

// The failures of the machine beneath the program (files, folders, memory, the databases), whose
// names say which call failed rather than what went wrong for the user.
constexpr Message messages[] = {
    {Error::DataDirectoryUnavailable, "The data folder is not available"},
    {Error::DatabaseError, "The database could not be read"},
    {Error::DirectoryCreate, "Could not create a folder"},
    {Error::DirectoryOpen, "Could not open a folder"},
    {Error::DirectoryPermissions, "A folder is open to other users"},
    {Error::FileChanged, "A file changed while it was read"},
    {Error::FileCreate, "Could not create a file"},
    {Error::FileOpen, "Could not open a file"},
    {Error::FileRead, "Could not read a file"},
    {Error::FileRename, "Could not replace a file"},
    {Error::FileSync, "Could not write a file to disk"},
    {Error::FileTooLarge, "A file is too large"},
    {Error::FileWrite, "Could not write a file"},
    {Error::IoFailure, "Could not read or write a file"},
    {Error::LayoutStoreUnavailable, "The layouts folder is not available"},
    {Error::NoSpaceLeft, "No space left"},
    {Error::NotRegularFile, "A file is a link or not a file"},
    {Error::OutOfMemory, "Out of memory"},
    {Error::ReadFailed, "Could not read a file"},
    {Error::Sqlite, "The database failed"},
    {Error::SqliteOpen, "Could not open the database"},
    {Error::StorageFailure, "Could not save"},
    {Error::WriteFailed, "Could not save"},
};

} // namespace

std::string_view errorMessage(Error error) {
    const auto found = std::ranges::find(messages, error, &Message::error);
    return found == std::end(messages) ? errorName(error) : found->text;
}

std::string_view errorName(Error error) {
    const auto index = static_cast<std::size_t>(error);
    return index < std::size(names) ? names[index] : std::string_view{};
}

std::optional<Error> errorFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto found = std::ranges::find(names, name);
    if (found == std::end(names)) return std::nullopt;
    return static_cast<Error>(found - std::begin(names));
}

} // namespace base
