// The reader: Boost.JSON's SAX parser feeding our own value tree, so that member order, duplicate
// keys, exact integers and number texts survive.
//
// The tree is built as the parser reads: each finished value waits on one stack with the keys of
// its object beside it, and a container, once closed, moves its elements off the stack into one
// allocation of its exact size. No value is copied and no container grows.
#include "json/value.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <charconv>
#include <cmath>
#include <forward_list>
#include <iterator>
#include <new>

namespace json {
namespace {

namespace bj = boost::json;

// Values held at once before the stacks first grow: a venue message's widest array and its
// enclosing levels fit.
constexpr std::size_t initialStackValues = 64;

// A member's key, made into its string right where the member is built rather than moved there.
struct KeyText {
    std::string_view text;
    operator std::string() const { return std::string{text}; }
};

class TreeBuilder {
public:
    // Boost.JSON reads these bounds from the handler type.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    TreeBuilder() {
        values_.reserve(initialStackValues);
        keys_.reserve(initialStackValues);
    }

    // The document's value once the parser has read all of it.
    std::optional<Value> root() {
        if (values_.size() != 1) return std::nullopt;
        return std::move(values_.back());
    }

    bool on_document_begin(bj::error_code&) { return true; }
    bool on_document_end(bj::error_code&) { return true; }

    bool on_object_begin(bj::error_code&) { return true; }
    bool on_object_end(std::size_t size, bj::error_code&) {
        Object object;
        Object::Members& members = object.members();
        members.reserve(size);
        const auto count = static_cast<std::ptrdiff_t>(size);
        const auto values = values_.end() - count;
        const auto keys = keys_.end() - count;
        for (std::ptrdiff_t i = 0; i < count; ++i)
            members.emplace_back(KeyText{keys[i]}, std::move(values[i]));
        values_.erase(values, values_.end());
        keys_.erase(keys, keys_.end());
        values_.emplace_back(std::move(object));
        return true;
    }
    bool on_array_begin(bj::error_code&) { return true; }
    bool on_array_end(std::size_t size, bj::error_code&) {
        const auto first = values_.end() - static_cast<std::ptrdiff_t>(size);
        Array array(std::make_move_iterator(first), std::make_move_iterator(values_.end()));
        values_.erase(first, values_.end());
        values_.emplace_back(std::move(array));
        return true;
    }

    bool on_key_part(std::string_view part, std::size_t, bj::error_code&) {
        text_ += part;
        return true;
    }
    bool on_key(std::string_view part, std::size_t, bj::error_code&) {
        if (text_.empty()) {
            keys_.push_back(part);
        } else {
            joinedKeys_.push_front(joined(part));
            keys_.push_back(joinedKeys_.front());
        }
        return true;
    }

    bool on_string_part(std::string_view part, std::size_t, bj::error_code&) {
        text_ += part;
        return true;
    }
    bool on_string(std::string_view part, std::size_t, bj::error_code&) {
        if (text_.empty())
            values_.emplace_back(part);
        else
            values_.emplace_back(joined(part));
        return true;
    }

    bool on_number_part(std::string_view part, bj::error_code&) {
        text_ += part;
        return true;
    }
    bool on_int64(std::int64_t value, std::string_view, bj::error_code&) {
        text_.clear();
        values_.emplace_back(value);
        return true;
    }
    bool on_uint64(std::uint64_t, std::string_view part, bj::error_code&) {
        // Does not fit a signed 64-bit integer: keep the digits as written.
        values_.emplace_back(NumberText{joined(part)});
        return true;
    }
    bool on_double(double value, std::string_view part, bj::error_code&) {
        std::string digits = joined(part);
        if (isIntegerText(digits)) {
            values_.emplace_back(NumberText{std::move(digits)});
            return true;
        }
        // Re-read the text so that every double round-trips exactly.
        double exact = value;
        std::from_chars(digits.data(), digits.data() + digits.size(), exact);
        // Beyond the range of a double: the digits as written, which number() refuses, rather than
        // an infinity that would be written back as null.
        if (std::isfinite(exact))
            values_.emplace_back(exact);
        else
            values_.emplace_back(NumberText{std::move(digits)});
        return true;
    }

    bool on_bool(bool value, bj::error_code&) {
        values_.emplace_back(value);
        return true;
    }
    bool on_null(bj::error_code&) {
        values_.emplace_back();
        return true;
    }
    bool on_comment_part(std::string_view, bj::error_code&) { return true; }
    bool on_comment(std::string_view, bj::error_code&) { return true; }

private:
    static bool isIntegerText(std::string_view text) {
        return text.find_first_of(".eE") == std::string_view::npos;
    }

    // A text's last part joined to the parts before it. Most texts arrive in one part, which the
    // handlers above take straight from the message instead.
    std::string joined(std::string_view part) {
        if (text_.empty()) return std::string{part};
        text_ += part;
        std::string whole = std::move(text_);
        text_.clear();
        return whole;
    }

    // Finished values whose container is still open, innermost last.
    std::vector<Value> values_;
    // The keys of the open objects' finished members, in the same order as their values: views
    // into the message, or into `joinedKeys_` (whose nodes never move, and which allocates
    // nothing while empty) for a key that came in parts. A member's own key is made once, when
    // its object closes.
    std::vector<std::string_view> keys_;
    std::forward_list<std::string> joinedKeys_;
    // The parts of a text or number that Boost.JSON hands over in pieces.
    std::string text_;
};

} // namespace

Result<Value> parse(std::string_view text, ParseOptions options) {
    bj::parse_options parseOptions;
    parseOptions.max_depth = options.maxDepth;
    try {
        bj::basic_parser<TreeBuilder> parser{parseOptions};
        bj::error_code error;
        const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
        if (!error && used != text.size()) error = bj::error::extra_data;
        if (error) {
            if (error == bj::error::incomplete) return base::fail(Error::UnexpectedEndOfInput);
            if (error == bj::error::too_deep) return base::fail(Error::NestingTooDeep);
            return base::fail(Error::SyntaxError);
        }
        std::optional<Value> root = parser.handler().root();
        if (!root) return base::fail(Error::UnexpectedEndOfInput);
        return std::move(*root);
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
}

} // namespace json
