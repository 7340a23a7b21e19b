#include "mcp/json.hpp"

#include "mcp/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

namespace mcp::json {

Object::Object() = default;
Object::Object(Members members) : members_(std::move(members)) {}
Object::Object(const Object&) = default;
Object::Object(Object&&) noexcept = default;
Object& Object::operator=(const Object&) = default;
Object& Object::operator=(Object&&) noexcept = default;
Object::~Object() = default;
std::size_t Object::size() const { return members_.size(); }
bool Object::empty() const { return members_.empty(); }

const Value* Object::find(std::string_view key) const {
    for (const Member& member : members_) {
        if (member.key == key) return &member.value;
    }
    return nullptr;
}

void Object::set(std::string key, Value value) {
    for (Member& member : members_) {
        if (member.key == key) {
            member.value = std::move(value);
            return;
        }
    }
    members_.push_back({std::move(key), std::move(value)});
}

bool Value::sameScalar(const Value& other) const {
    if (isNumber() && other.isNumber()) return number() == other.number();
    if (isString() && other.isString()) return string() == other.string();
    if (isBool() && other.isBool()) return boolean() == other.boolean();
    return isNull() && other.isNull();
}

namespace {

// Objects up to this size are de-duplicated by a linear search; larger ones get an index.
constexpr std::size_t indexedObjectSize = 16;

void appendCodePoint(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::expected<Value, std::string> document() {
        skipSpace();
        auto value = this->value(0);
        if (!value) return value;
        skipSpace();
        if (at_ != text_.size()) return fail("unexpected text after the value");
        return value;
    }

private:
    using Parsed = std::expected<Value, std::string>;

    std::unexpected<std::string> fail(std::string_view what) const {
        return std::unexpected(std::string(what) + " at byte " + std::to_string(at_));
    }

    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
    }

    bool consume(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    Parsed value(std::size_t depth) {
        if (atEnd()) return fail("unexpected end of text");
        switch (peek()) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"': {
            auto text = string();
            if (!text) return std::unexpected(std::move(text.error()));
            return Value(std::move(*text));
        }
        case 't':
            if (consume("true")) return Value(true);
            break;
        case 'f':
            if (consume("false")) return Value(false);
            break;
        case 'n':
            if (consume("null")) return Value(nullptr);
            break;
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number();
        }
        return fail("unexpected character");
    }

    Parsed object(std::size_t depth) {
        if (depth > maxDepth) return fail("nesting too deep");
        ++at_;
        Object::Members members;
        std::unordered_map<std::string, std::size_t> index;
        skipSpace();
        if (!atEnd() && peek() == '}') {
            ++at_;
            return Value(Object(std::move(members)));
        }
        while (true) {
            skipSpace();
            if (atEnd() || peek() != '"') return fail("expected a member name");
            auto key = string();
            if (!key) return std::unexpected(std::move(key.error()));
            skipSpace();
            if (atEnd() || peek() != ':') return fail("expected ':'");
            ++at_;
            skipSpace();
            auto member = value(depth);
            if (!member) return member;
            place(members, index, std::move(*key), std::move(*member));
            skipSpace();
            if (atEnd()) return fail("unexpected end of text");
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() != '}') return fail("expected ',' or '}'");
            ++at_;
            return Value(Object(std::move(members)));
        }
    }

    // A repeated key keeps its first position and takes the later value.
    static void place(Object::Members& members, std::unordered_map<std::string, std::size_t>& index,
                      std::string key, Value value) {
        if (members.size() < indexedObjectSize) {
            for (Member& member : members) {
                if (member.key == key) {
                    member.value = std::move(value);
                    return;
                }
            }
        } else {
            if (index.empty()) {
                for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i].key, i);
            }
            const auto [found, inserted] = index.emplace(key, members.size());
            if (!inserted) {
                members[found->second].value = std::move(value);
                return;
            }
        }
        members.push_back({std::move(key), std::move(value)});
    }

    Parsed array(std::size_t depth) {
        if (depth > maxDepth) return fail("nesting too deep");
        ++at_;
        Array items;
        skipSpace();
        if (!atEnd() && peek() == ']') {
            ++at_;
            return Value(std::move(items));
        }
        while (true) {
            skipSpace();
            auto item = value(depth);
            if (!item) return item;
            items.push_back(std::move(*item));
            skipSpace();
            if (atEnd()) return fail("unexpected end of text");
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() != ']') return fail("expected ',' or ']'");
            ++at_;
            return Value(std::move(items));
        }
    }

    std::expected<std::uint32_t, std::string> hexQuad() {
        if (text_.size() - at_ < 4) return fail("short \\u escape");
        std::uint32_t code = 0;
        const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
        if (error != std::errc{} || end != text_.data() + at_ + 4) return fail("bad \\u escape");
        at_ += 4;
        return code;
    }

    std::expected<std::string, std::string> string() {
        ++at_; // the opening quote
        std::string out;
        while (true) {
            const std::size_t start = at_;
            while (!atEnd() && peek() != '"' && peek() != '\\' && static_cast<unsigned char>(peek()) >= 0x20)
                ++at_;
            const std::string_view run = text_.substr(start, at_ - start);
            if (!text::isUtf8(run)) return fail("invalid UTF-8 in a string");
            out += run;
            if (atEnd()) return fail("unterminated string");
            const char c = peek();
            ++at_;
            if (c == '"') return out;
            if (c != '\\') return fail("control character in a string");
            if (atEnd()) return fail("unterminated string");
            const char escape = peek();
            ++at_;
            switch (escape) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto code = hexQuad();
                if (!code) return std::unexpected(std::move(code.error()));
                if (*code >= 0xD800 && *code <= 0xDBFF && consume("\\u")) {
                    const std::size_t second = at_;
                    auto low = hexQuad();
                    if (!low) return std::unexpected(std::move(low.error()));
                    if (*low >= 0xDC00 && *low <= 0xDFFF) {
                        appendCodePoint(out, 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00));
                        break;
                    }
                    at_ = second - 2; // not a pair: the second escape is read on its own
                }
                appendCodePoint(out, *code);
                break;
            }
            default:
                return fail("bad escape");
            }
        }
    }

    Parsed number() {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (!atEnd() && peek() >= '0' && peek() <= '9') ++at_;
            return at_ - from;
        };
        if (peek() == '-') ++at_;
        if (!atEnd() && peek() == '0') {
            ++at_;
        } else if (digits() == 0) {
            return fail("bad number");
        }
        if (!atEnd() && peek() == '.') {
            ++at_;
            if (digits() == 0) return fail("bad number");
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++at_;
            if (!atEnd() && (peek() == '+' || peek() == '-')) ++at_;
            if (digits() == 0) return fail("bad number");
        }
        std::string literal(text_.substr(start, at_ - start));
        double value = 0;
        const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
        if (error == std::errc::result_out_of_range) {
            // Too large becomes an infinity and too small a zero, as a double reader rounds them.
            value = std::strtod(literal.c_str(), nullptr);
        } else if (error != std::errc{} || end != literal.data() + literal.size()) {
            return fail("bad number");
        }
        return Value(Number{value, std::move(literal)});
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

void appendNumber(std::string& out, const Number& number, NumberForm form) {
    if (form == NumberForm::asWritten && !number.text.empty()) {
        out += number.text;
        return;
    }
    const double value = number.value;
    if (!std::isfinite(value)) {
        out += "null"; // JSON has no infinity; such a number is never sent
        return;
    }
    if (value == 0) {
        out += '0'; // negative zero too
        return;
    }
    char buffer[64];
    // Integral values below 1e21 are written in full, as an agent client's own writer does.
    const bool plainInteger = std::trunc(value) == value && std::fabs(value) < 1e21;
    const auto result = plainInteger
                            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendValue(std::string& out, const Value& value, NumberForm form) {
    if (value.isNull()) {
        out += "null";
    } else if (value.isBool()) {
        out += value.boolean() ? "true" : "false";
    } else if (value.isNumber()) {
        appendNumber(out, value.numberLiteral(), form);
    } else if (value.isString()) {
        appendString(out, value.string());
    } else if (value.isArray()) {
        out += '[';
        bool first = true;
        for (const Value& item : value.array()) {
            if (!first) out += ',';
            first = false;
            appendValue(out, item, form);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const Member& member : value.object().members()) {
            if (!first) out += ',';
            first = false;
            appendString(out, member.key);
            out += ':';
            appendValue(out, member.value, form);
        }
        out += '}';
    }
}

} // namespace

std::expected<Value, std::string> parse(std::string_view text) { return Parser(text).document(); }

std::string write(const Value& value, NumberForm form) {
    std::string out;
    appendValue(out, value, form);
    return out;
}

void appendString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto escapeUnit = [&](std::uint32_t unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
    };
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (byte < 0x20) {
            escapeUnit(byte);
        } else if (byte == 0xED && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
            // An unpaired surrogate goes back out as the escape it came in as.
            const auto second = static_cast<unsigned char>(text[i + 1]);
            const auto third = static_cast<unsigned char>(text[i + 2]);
            escapeUnit(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F));
            i += 2;
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += '"';
}

} // namespace mcp::json
