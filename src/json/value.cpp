#include "json/value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

namespace json {

Object::Object() = default;
Object::Object(const Object& other) = default;
Object& Object::operator=(const Object& other) = default;
Object::Object(Object&&) noexcept = default;
Object& Object::operator=(Object&&) noexcept = default;
Object::~Object() = default;

bool Object::operator==(const Object& other) const { return members_ == other.members_; }

namespace {

// Keys are a few bytes long, where a call to memcmp costs more than the comparison itself.
bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace

const Value* Object::find(std::string_view key) const {
    for (const Member& member : members_)
        if (sameKey(member.key, key)) return &member.value;
    return nullptr;
}

Value* Object::find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

bool Object::hasDuplicateKeys() const {
    if (size() < 2) return false;
    std::unordered_set<std::string_view> seen;
    for (const Member& member : members_)
        if (!seen.insert(member.key).second) return true;
    return false;
}

Value& Object::add(std::string key, Value value) {
    members_.push_back(Member{std::move(key), std::move(value)});
    return members_.back().value;
}

const Value* Value::find(std::string_view key) const {
    const Object* object = asObject();
    return object ? object->find(key) : nullptr;
}

Result<const Value*> field(const Value& value, std::string_view key) {
    const Object* object = value.asObject();
    if (!object) return base::fail(Error::MalformedResponse);
    const Value* member = object->find(key);
    if (!member) return base::fail(Error::MalformedResponse);
    return member;
}

namespace {

std::optional<double> parseFloat(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars takes no leading '+'; JSON senders never write one, strings might.
    double result = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, result);
    if (error != std::errc{} || end != last) return std::nullopt;
    return result;
}

} // namespace

Value object(std::initializer_list<std::pair<std::string_view, Value>> members) {
    Object out;
    for (const auto& [key, value] : members) out.add(std::string{key}, value);
    return out;
}

Value unsignedNumber(std::uint64_t value) { return NumberText{std::to_string(value)}; }

const Value& memberOrNull(const Value& value, std::string_view key) {
    static const Value null;
    const Value* found = value.find(key);
    return found != nullptr ? *found : null;
}

std::string_view memberText(const Value& value, std::string_view key) {
    const std::string* found = memberOrNull(value, key).asString();
    return found != nullptr ? std::string_view{*found} : std::string_view{};
}

std::optional<double> number(const Value& value) {
    std::optional<double> result;
    if (const auto* i = value.asInteger()) {
        result = static_cast<double>(*i);
    } else if (const auto* f = value.asFloat()) {
        result = *f;
    } else if (const auto* text = value.asNumberText()) {
        result = parseFloat(text->digits);
    } else if (const auto* s = value.asString()) {
        result = parseFloat(*s);
    }
    if (!result || !std::isfinite(*result)) return std::nullopt;
    return result;
}

std::optional<std::uint64_t> integer(const Value& value) {
    if (const auto* i = value.asInteger()) {
        if (*i < 0) return std::nullopt;
        return static_cast<std::uint64_t>(*i);
    }
    const std::string* text = value.asString();
    if (!text) return std::nullopt;

    std::string_view digits = *text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '_' || digits.back() == '_') return std::nullopt;

    std::uint64_t result = 0;
    char previous = 0;
    for (const char c : digits) {
        if (c == '_') {
            if (previous == '_') return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            if (result > (UINT64_MAX - digit) / 10) return std::nullopt;
            result = result * 10 + digit;
        } else {
            return std::nullopt;
        }
        previous = c;
    }
    // "-0" is accepted as zero; any other negative number is not a non-negative integer.
    if (negative && result != 0) return std::nullopt;
    return result;
}

} // namespace json
