// The one set of named errors. Every fallible operation returns one of these; callers turn the
// name into an agent reply or a log line, and its readable message into a status line, never
// into a dialog.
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

// What a person reads for the error, for example "Could not write a file" for IoFailure. An error
// without a sentence of its own reads as its name in words: "Invalid UI revision".
std::string_view errorMessage(Error error);

// The sentence of a failure of the machine beneath the program (files, folders, memory, the
// databases); none for every other error.
std::optional<std::string_view> machineMessage(Error error);

// The inverse of errorName; none for an unknown name.
std::optional<Error> errorFromName(std::string_view name);

} // namespace base
