#include "base/error.hpp"

#include <algorithm>
#include <array>

namespace base {
namespace {

constexpr std::array names{
    std::string_view{},
#define QIV_ERROR(name) std::string_view{#name},
#include "base/error_names.def"
#undef QIV_ERROR
};

} // namespace

std::string_view errorName(Error error) {
    const auto index = static_cast<std::size_t>(error);
    return index < names.size() ? names[index] : std::string_view{};
}

std::optional<Error> errorFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return std::nullopt;
    return static_cast<Error>(found - names.begin());
}

} // namespace base
