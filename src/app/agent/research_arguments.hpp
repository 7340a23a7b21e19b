// The argument readers of the agent's research and trade-preparation methods, stricter than the
// general ones: integers must be JSON integers, and only listed keys may appear.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace app::crypto::research {

// `StringRequired` when absent, null or not a string.
base::Result<std::string_view> text(const json::Value& arguments, std::string_view key);
// A JSON integer of at least 0. `IntegerRequired` when absent or null without a fallback,
// `InvalidInteger` for anything else.
base::Result<std::uint64_t> integer(const json::Value& arguments, std::string_view key,
                                    std::optional<std::uint64_t> fallback = std::nullopt);
// `InvalidArguments` unless an object; `UnexpectedArgument` for a key other than "method" that
// is not listed.
base::Result<void> only(const json::Value& arguments, std::initializer_list<std::string_view> allowed);

} // namespace app::crypto::research
