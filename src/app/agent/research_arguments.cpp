#include "app/agent/research_arguments.hpp"

#include <algorithm>

namespace app::crypto::research {

using base::Error;
using base::fail;

base::Result<std::string_view> text(const json::Value& arguments, std::string_view key) {
    const json::Value* value = arguments.find(key);
    const std::string* string = value ? value->asString() : nullptr;
    if (!string) return fail(Error::StringRequired);
    return std::string_view{*string};
}

base::Result<std::uint64_t> integer(const json::Value& arguments, std::string_view key,
                                    std::optional<std::uint64_t> fallback) {
    const json::Value* value = arguments.find(key);
    if (!value || value->isNull()) {
        if (fallback) return *fallback;
        return fail(Error::IntegerRequired);
    }
    const std::int64_t* number = value->asInteger();
    if (!number || *number < 0) return fail(Error::InvalidInteger);
    return static_cast<std::uint64_t>(*number);
}

base::Result<void> only(const json::Value& arguments, std::initializer_list<std::string_view> allowed) {
    const json::Object* object = arguments.asObject();
    if (!object) return fail(Error::InvalidArguments);
    for (const json::Member& member : object->members()) {
        if (member.key == "method") continue;
        if (std::find(allowed.begin(), allowed.end(), member.key) == allowed.end())
            return fail(Error::UnexpectedArgument);
    }
    return {};
}

} // namespace app::crypto::research
