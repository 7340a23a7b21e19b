// The one set of named errors. Every fallible operation returns one of these; callers turn the
// name into a status line or an agent reply, never into a dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

enum class Error : std::uint16_t {
    none = 0,
#define QIV_ERROR(name) name,
#include "base/error_names.def"
#undef QIV_ERROR
};

// The name text users and agents see, for example "PaneIdLimit". `Error::none` is "".
std::string_view errorName(Error error);

// The inverse of errorName; none for an unknown name.
std::optional<Error> errorFromName(std::string_view name);

} // namespace base
