#include "json/write.hpp"

#include <charconv>
#include <cmath>

namespace json {

void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void Writer::newline() {
    if (layout_ != Layout::indented) return;
    out_ += '\n';
    out_.append(levels_.size() * 2, ' ');
}

void Writer::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (!level.empty) out_ += ',';
    level.empty = false;
    newline();
}

void Writer::beginObject() {
    beforeValue();
    out_ += '{';
    levels_.push_back(Level{true});
}

void Writer::endObject() {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline();
    out_ += '}';
}

void Writer::beginArray() {
    beforeValue();
    out_ += '[';
    levels_.push_back(Level{false});
}

void Writer::endArray() {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline();
    out_ += ']';
}

void Writer::key(std::string_view name) {
    beforeValue();
    appendQuoted(out_, name);
    out_ += layout_ == Layout::indented ? ": " : ":";
    afterKey_ = true;
}

void Writer::null() {
    beforeValue();
    out_ += "null";
}

void Writer::boolean(bool value) {
    beforeValue();
    out_ += value ? "true" : "false";
}

void Writer::integer(std::int64_t value) {
    beforeValue();
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
}

void Writer::unsignedInteger(std::uint64_t value) {
    beforeValue();
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
}

void Writer::plainDecimal(double value) {
    beforeValue();
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    // Fixed notation with the fewest digits that read back to the same value: 100, 1.09, 0.12.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    out_.append(buffer, end);
}

void Writer::floating(double value) {
    beforeValue();
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    // to_chars writes "1.5e+00"; the persisted form is "1.5e0".
    std::string_view text{buffer, static_cast<std::size_t>(end - buffer)};
    const std::size_t e = text.find('e');
    out_.append(text.substr(0, e + 1));
    std::string_view exponent = text.substr(e + 1);
    if (exponent.front() == '-') out_ += '-';
    exponent.remove_prefix(1);
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    out_.append(exponent);
}

void Writer::string(std::string_view text) {
    beforeValue();
    appendQuoted(out_, text);
}

void Writer::member(std::string_view name, std::string_view text) {
    key(name);
    string(text);
}

void Writer::raw(std::string_view json) {
    beforeValue();
    out_ += json;
}

void Writer::value(const Value& value) {
    switch (value.kind()) {
    case Kind::null:
        null();
        break;
    case Kind::boolean:
        boolean(*value.asBool());
        break;
    case Kind::integer:
        integer(*value.asInteger());
        break;
    case Kind::floating:
        floating(*value.asFloat());
        break;
    case Kind::numberText:
        raw(value.asNumberText()->digits);
        break;
    case Kind::string:
        string(*value.asString());
        break;
    case Kind::array:
        beginArray();
        for (const Value& element : *value.asArray()) this->value(element);
        endArray();
        break;
    case Kind::object:
        beginObject();
        for (const Member& member : value.asObject()->members()) {
            key(member.key);
            this->value(member.value);
        }
        endObject();
        break;
    }
}

std::string write(const Value& value, Layout layout) {
    Writer writer{layout};
    writer.value(value);
    return writer.take();
}

} // namespace json
