// The writer: compact or indented JSON text, built member by member or from a value tree.
// Floats are written in exponent notation with the shortest text that reads back exactly
// ("1.5e0", "-2.25e-3"); a float that is not finite is written as null.
#pragma once

#include "json/value.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace json {

enum class Layout { compact, indented };

class Writer {
public:
    explicit Writer(Layout layout = Layout::compact) : layout_(layout) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object, each value is preceded by its key.
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    void floating(double value);
    // A float in plain decimal notation without an exponent, for formats that ask for it.
    void plainDecimal(double value);
    void string(std::string_view text);
    // A key and its string value, inside an object.
    void member(std::string_view name, std::string_view text);
    // Already-encoded JSON, written as it is.
    void raw(std::string_view json);
    void value(const Value& value);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void beforeValue();
    void newline();

    struct Level {
        bool object;
        bool empty = true;
    };
    Layout layout_;
    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

std::string write(const Value& value, Layout layout = Layout::compact);

// Appends `text` as a JSON string literal, escaping quotes, backslashes and control characters.
void appendQuoted(std::string& out, std::string_view text);

} // namespace json
