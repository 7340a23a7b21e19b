// The reader: Boost.JSON's SAX parser feeding our own value tree, so that member order, duplicate
// keys, exact integers and number texts survive.
#include "json/value.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cmath>
#include <new>

namespace json {
namespace {

namespace bj = boost::json;

class TreeBuilder {
public:
    // Boost.JSON reads these bounds from the handler type.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    std::optional<Value> root;

    bool on_document_begin(bj::error_code&) { return true; }
    bool on_document_end(bj::error_code&) { return true; }

    bool on_object_begin(bj::error_code&) {
        open(Value{Object{}});
        return true;
    }
    bool on_object_end(std::size_t, bj::error_code&) { return close(); }
    bool on_array_begin(bj::error_code&) {
        open(Value{Array{}});
        return true;
    }
    bool on_array_end(std::size_t, bj::error_code&) { return close(); }

    bool on_key_part(std::string_view part, std::size_t, bj::error_code&) {
        key_ += part;
        return true;
    }
    bool on_key(std::string_view part, std::size_t, bj::error_code&) {
        key_ += part;
        pendingKey_ = std::move(key_);
        key_.clear();
        return true;
    }

    bool on_string_part(std::string_view part, std::size_t, bj::error_code&) {
        text_ += part;
        return true;
    }
    bool on_string(std::string_view part, std::size_t, bj::error_code&) {
        text_ += part;
        place(Value{std::move(text_)});
        text_.clear();
        return true;
    }

    bool on_number_part(std::string_view part, bj::error_code&) {
        text_ += part;
        return true;
    }
    bool on_int64(std::int64_t value, std::string_view part, bj::error_code&) {
        text_.clear();
        place(Value{value});
        (void)part;
        return true;
    }
    bool on_uint64(std::uint64_t, std::string_view part, bj::error_code&) {
        // Does not fit a signed 64-bit integer: keep the digits as written.
        text_ += part;
        place(Value{NumberText{std::move(text_)}});
        text_.clear();
        return true;
    }
    bool on_double(double value, std::string_view part, bj::error_code&) {
        text_ += part;
        if (isIntegerText(text_)) {
            place(Value{NumberText{std::move(text_)}});
        } else {
            // Re-read the text so that every double round-trips exactly.
            double exact = value;
            std::from_chars(text_.data(), text_.data() + text_.size(), exact);
            // Beyond the range of a double: the digits as written, which number() refuses, rather
            // than an infinity that would be written back as null.
            if (std::isfinite(exact))
                place(Value{exact});
            else
                place(Value{NumberText{std::move(text_)}});
        }
        text_.clear();
        return true;
    }

    bool on_bool(bool value, bj::error_code&) {
        place(Value{value});
        return true;
    }
    bool on_null(bj::error_code&) {
        place(Value{});
        return true;
    }
    bool on_comment_part(std::string_view, bj::error_code&) { return true; }
    bool on_comment(std::string_view, bj::error_code&) { return true; }

private:
    static bool isIntegerText(std::string_view text) {
        return text.find_first_of(".eE") == std::string_view::npos;
    }

    void open(Value container) {
        stack_.push_back(Frame{std::move(container), std::move(pendingKey_)});
        pendingKey_.clear();
    }

    bool close() {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        pendingKey_ = std::move(frame.key);
        place(std::move(frame.value));
        return true;
    }

    void place(Value value) {
        if (stack_.empty()) {
            root = std::move(value);
            return;
        }
        Value& top = stack_.back().value;
        if (Array* array = top.asArray()) {
            array->push_back(std::move(value));
        } else {
            top.asObject()->add(std::move(pendingKey_), std::move(value));
            pendingKey_.clear();
        }
    }

    struct Frame {
        Value value;
        std::string key; // the key this container goes under in its parent object
    };
    std::vector<Frame> stack_;
    std::string pendingKey_;
    std::string key_;
    std::string text_;
};

} // namespace

Result<Value> parse(std::string_view text, ParseOptions options) {
    bj::parse_options parseOptions;
    parseOptions.max_depth = options.maxDepth;
    bj::basic_parser<TreeBuilder> parser{parseOptions};
    bj::error_code error;
    try {
        const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
        if (!error && used != text.size()) error = bj::error::extra_data;
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    if (error) {
        if (error == bj::error::incomplete) return base::fail(Error::UnexpectedEndOfInput);
        if (error == bj::error::too_deep) return base::fail(Error::NestingTooDeep);
        return base::fail(Error::SyntaxError);
    }
    if (!parser.handler().root) return base::fail(Error::UnexpectedEndOfInput);
    return std::move(*parser.handler().root);
}

} // namespace json
