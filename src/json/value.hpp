// The generic JSON value tree, for JSON whose shape the program does not control: venue replies,
// stream messages and agent requests.
//
// Objects keep their members in document order, duplicates included, so a reader can see a key
// given twice. Integers that fit a signed 64-bit value are exact; any other integer is kept as the
// number text it was written as. Floats keep the value of their shortest round-trip text.
#pragma once

#include "base/result.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json {

using base::Error;
using base::Result;

class Value;

struct NumberText {
    std::string digits;
    bool operator==(const NumberText&) const = default;
};

using Array = std::vector<Value>;

struct Member;

class Object {
public:
    using Members = std::vector<Member>;

    // The first member with this key (exact byte comparison), or null.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // True when some key occurs more than once.
    bool hasDuplicateKeys() const;

    // Appends a member; callers that build objects keep keys unique themselves.
    Value& add(std::string key, Value value);

    const Members& members() const { return members_; }
    Members& members() { return members_; }
    // Inline below Member: a vector cannot count the elements of an incomplete type.
    std::size_t size() const;
    bool empty() const;

    // Defined where Member is complete: Clang instantiates the members' copies and destructors
    // wherever these are inline.
    Object();
    Object(const Object& other);
    Object& operator=(const Object& other);
    Object(Object&&) noexcept;
    Object& operator=(Object&&) noexcept;
    ~Object();
    bool operator==(const Object& other) const;

private:
    // Held directly: an empty object allocates nothing, and a parsed one allocates its members once.
    Members members_;
};

enum class Kind { null, boolean, integer, floating, numberText, string, array, object };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : data_(value) {}
    Value(int value) : data_(std::int64_t{value}) {}
    Value(std::int64_t value) : data_(value) {}
    Value(double value) : data_(value) {}
    Value(NumberText value) : data_(std::move(value)) {}
    Value(std::string value) : data_(std::move(value)) {}
    // Built in place: a parsed text is copied once, straight from the message.
    Value(std::string_view value) : data_(std::in_place_type<std::string>, value) {}
    Value(const char* value) : data_(std::in_place_type<std::string>, value) {}
    Value(Array value) : data_(std::move(value)) {}
    Value(Object value) : data_(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isObject() const { return kind() == Kind::object; }
    bool isArray() const { return kind() == Kind::array; }
    bool isString() const { return kind() == Kind::string; }

    const bool* asBool() const { return std::get_if<bool>(&data_); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&data_); }
    const double* asFloat() const { return std::get_if<double>(&data_); }
    const NumberText* asNumberText() const { return std::get_if<NumberText>(&data_); }
    const std::string* asString() const { return std::get_if<std::string>(&data_); }
    const Array* asArray() const { return std::get_if<Array>(&data_); }
    Array* asArray() { return std::get_if<Array>(&data_); }
    const Object* asObject() const { return std::get_if<Object>(&data_); }
    Object* asObject() { return std::get_if<Object>(&data_); }

    // A member of an object, or null when this is no object or lacks the key.
    const Value* find(std::string_view key) const;

    bool operator==(const Value& other) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, NumberText, std::string, Array, Object> data_;
};

struct Member {
    std::string key;
    Value value;
    bool operator==(const Member&) const = default;
};

inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }

// The default bound on nested arrays and objects; deeper documents fail with `NestingTooDeep`.
inline constexpr std::size_t defaultMaxDepth = 128;

struct ParseOptions {
    std::size_t maxDepth = defaultMaxDepth;
};

// Parses exactly one JSON document; trailing bytes other than white space fail.
// Errors: `SyntaxError`, `UnexpectedEndOfInput`, `NestingTooDeep`, `OutOfMemory`.
Result<Value> parse(std::string_view text, ParseOptions options = {});

// An object of these members in this order, for the requests built by hand; keys stay unique.
Value object(std::initializer_list<std::pair<std::string_view, Value>> members);
// An unsigned integer as its decimal number text, exact past the signed 64-bit range.
Value unsignedNumber(std::uint64_t value);

// ---- Accessors with the common acceptance rules for outside JSON --------------------------------

// A required member of an object; `MalformedResponse` when `value` is no object or lacks the key.
// A member whose value is null is found.
Result<const Value*> field(const Value& value, std::string_view key);

// A member of an object, or a null value when `value` is no object or lacks the key; for readers
// to which an absent member and a null one mean the same.
const Value& memberOrNull(const Value& value, std::string_view key);

// A member's string, or "" when it is absent or not a string.
std::string_view memberText(const Value& value, std::string_view key);

// A number sent as a JSON number or as a string; none when absent, unparsable or not finite.
std::optional<double> number(const Value& value);

// A non-negative integer sent as a JSON integer or as a decimal string ("+7", "1_000", "-0").
std::optional<std::uint64_t> integer(const Value& value);

} // namespace json
