// The bridge's own small JSON: a value tree, a parser with a nesting bound and a compact writer.
//
// Values follow the agent client's JavaScript-like model: every number is a double (the literal's
// text is kept beside it), and an object keeps the first position of each key with the last value
// given for it. Strings are UTF-8, except that an unpaired UTF-16 surrogate, which only a \u escape
// can produce, is held in its three-byte generalised form (ED A0..BF xx) so that it can be seen
// and written back as the same escape.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mcp::json {

class Value;
struct Member;

struct Number {
    double value = 0;
    std::string text; // the literal as it was written; empty for a number built in code
};

using Array = std::vector<Value>;

class Object {
public:
    using Members = std::vector<Member>;

    Object();
    // Takes members whose keys are already unique.
    explicit Object(Members members);
    // Defined where Member is complete, which Clang needs of vector's constexpr members.
    Object(const Object&);
    Object(Object&&) noexcept;
    Object& operator=(const Object&);
    Object& operator=(Object&&) noexcept;
    ~Object();

    const Value* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Appends a member whose key is not yet present; a present key keeps its place and takes
    // the new value.
    void set(std::string key, Value value);

    const Members& members() const { return members_; }
    std::size_t size() const;
    bool empty() const;

private:
    Members members_;
};

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : data_(value) {}
    Value(double value) : data_(Number{value, {}}) {}
    Value(Number value) : data_(std::move(value)) {}
    Value(std::string value) : data_(std::move(value)) {}
    Value(std::string_view value) : data_(std::string{value}) {}
    Value(const char* value) : data_(std::string{value}) {}
    Value(Array value) : data_(std::move(value)) {}
    Value(Object value) : data_(std::move(value)) {}

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(data_); }
    bool isBool() const { return std::holds_alternative<bool>(data_); }
    bool isNumber() const { return std::holds_alternative<Number>(data_); }
    bool isString() const { return std::holds_alternative<std::string>(data_); }
    bool isArray() const { return std::holds_alternative<Array>(data_); }
    bool isObject() const { return std::holds_alternative<Object>(data_); }

    // Each accessor requires the matching kind.
    bool boolean() const { return std::get<bool>(data_); }
    double number() const { return std::get<Number>(data_).value; }
    const Number& numberLiteral() const { return std::get<Number>(data_); }
    const std::string& string() const { return std::get<std::string>(data_); }
    const Array& array() const { return std::get<Array>(data_); }
    const Object& object() const { return std::get<Object>(data_); }

    // Equality as JavaScript's === sees primitives: numbers by value, strings by bytes.
    // Arrays and objects are never equal here; the bridge compares only primitives.
    bool sameScalar(const Value& other) const;

private:
    std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> data_;
};

struct Member {
    std::string key;
    Value value;
};

// Deeper documents are refused rather than risking the stack; messages here are a few levels deep.
inline constexpr std::size_t maxDepth = 256;

// Parses one JSON value with optional white space around it. The failure is a short message
// naming the fault and its byte offset.
std::expected<Value, std::string> parse(std::string_view text);

enum class NumberForm {
    shortest, // the double's shortest round-trip form, integers without a fraction (1.0 is 1)
    asWritten // the parsed literal's own text, so an id keeps every digit the client sent
};

// Compact JSON: no white space between tokens, members in their order.
std::string write(const Value& value, NumberForm form = NumberForm::shortest);
void appendString(std::string& out, std::string_view text);

} // namespace mcp::json
