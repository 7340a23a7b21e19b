#include "app/rpc/arguments.hpp"

#include <algorithm>
#include <cmath>

namespace app::rpc {
namespace {

using base::Error;
using base::fail;

constexpr double maxOffset = 9007199254740991.0; // 2^53 - 1

bool whole(double value) { return std::trunc(value) == value; }

} // namespace

base::Result<std::string_view> jsonString(const json::Value& arguments, std::string_view key) {
    if (!arguments.isObject()) return fail(Error::ExpectedObject);
    const json::Value* value = arguments.find(key);
    if (!value) return fail(Error::MissingArgument);
    const std::string* text = value->asString();
    if (!text) return fail(Error::ExpectedString);
    return std::string_view{*text};
}

base::Result<double> jsonNumber(const json::Value& arguments, std::string_view key,
                                std::optional<double> fallback) {
    if (!arguments.isObject()) return fail(Error::ExpectedObject);
    const json::Value* value = arguments.find(key);
    if (!value) {
        if (fallback) return *fallback;
        return fail(Error::MissingArgument);
    }
    double number = 0;
    if (const std::int64_t* integer = value->asInteger()) {
        number = static_cast<double>(*integer);
    } else if (const double* floating = value->asFloat()) {
        number = *floating;
    } else {
        return fail(Error::ExpectedNumber);
    }
    if (!std::isfinite(number)) return fail(Error::InvalidNumber);
    return number;
}

base::Result<Page> rpcPage(const json::Value& arguments, std::uint64_t total) {
    const double offset = TRY(jsonNumber(arguments, "offset", 0.0));
    const double limit = TRY(jsonNumber(arguments, "limit", defaultPageLimit));
    if (offset < 0 || offset > maxOffset || !whole(offset)) return fail(Error::InvalidPagination);
    if (limit < 1 || limit > maxPageLimit || !whole(limit)) return fail(Error::InvalidPagination);
    const std::uint64_t start = std::min(static_cast<std::uint64_t>(offset), total);
    return Page{start, start + std::min(static_cast<std::uint64_t>(limit), total - start)};
}

} // namespace app::rpc
