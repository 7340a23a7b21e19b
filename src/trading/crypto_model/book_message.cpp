#include "trading/crypto_model/book_message.hpp"

#include "trading/venue_json.hpp"
#include "json/value.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <array>
#include <new>

namespace trading::crypto_model {
namespace {

namespace bj = boost::json;

// What a container or value is to the book, from where it sits in the message.
enum class Role : std::uint8_t { skip, root, data, levels, side, level, bbo };

// Members whose first occurrence has been taken, per object.
enum SeenBit : std::uint8_t {
    seenChannel = 1,
    seenData = 2,
    seenCoin = 4,
    seenTime = 8,
    seenLevels = 16,
    seenBbo = 32,
    seenFast = 64
};
enum LevelBit : std::uint8_t { seenPrice = 1, seenSize = 2 };

struct Frame {
    Role role = Role::skip;
    std::uint8_t seen = 0;
    std::size_t elements = 0;   // arrays: elements begun so far
    WireSide* side = nullptr;   // side frames
    WireLevel* level = nullptr; // level frames
};

class BookReader {
public:
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    BookMessage message;
    bool stoppedEarly = false;

    bool on_document_begin(bj::error_code&) { return true; }
    bool on_document_end(bj::error_code&) { return true; }
    bool on_comment_part(std::string_view, bj::error_code&) { return true; }
    bool on_comment(std::string_view, bj::error_code&) { return true; }

    bool on_object_begin(bj::error_code& ec) { return begin(true, ec); }
    bool on_array_begin(bj::error_code& ec) { return begin(false, ec); }
    bool on_object_end(std::size_t, bj::error_code&) { return end(); }
    bool on_array_end(std::size_t, bj::error_code&) { return end(); }

    bool on_key_part(std::string_view part, std::size_t, bj::error_code&) {
        key_ += part;
        return true;
    }
    // Always copied: a key written with escapes comes from a buffer of the parser's own that ends
    // with this call.
    bool on_key(std::string_view part, std::size_t, bj::error_code&) {
        key_ += part;
        keyView_ = key_;
        return true;
    }

    bool on_string_part(std::string_view part, std::size_t, bj::error_code&) {
        text_ += part;
        return true;
    }
    bool on_string(std::string_view part, std::size_t, bj::error_code& ec) {
        std::string_view text = part;
        if (!text_.empty()) {
            text_ += part;
            text = text_;
        }
        const bool carryOn = scalar(Scalar::string, text, 0, ec);
        text_.clear();
        return carryOn;
    }

    bool on_number_part(std::string_view, bj::error_code&) { return true; }
    bool on_int64(std::int64_t value, std::string_view, bj::error_code& ec) {
        return value >= 0 ? scalar(Scalar::unsignedInteger, {}, static_cast<std::uint64_t>(value), ec)
                          : scalar(Scalar::other, {}, 0, ec);
    }
    bool on_uint64(std::uint64_t value, std::string_view, bj::error_code& ec) {
        return scalar(Scalar::unsignedInteger, {}, value, ec);
    }
    bool on_double(double, std::string_view, bj::error_code& ec) { return scalar(Scalar::other, {}, 0, ec); }
    bool on_bool(bool value, bj::error_code& ec) {
        return scalar(value ? Scalar::isTrue : Scalar::other, {}, 0, ec);
    }
    bool on_null(bj::error_code& ec) { return scalar(Scalar::null, {}, 0, ec); }

private:
    enum class Scalar : std::uint8_t { string, unsignedInteger, isTrue, null, other };

    // The role of a value about to begin, and the frame details it needs.
    struct Placement {
        Role role = Role::skip;
        WireSide* side = nullptr;
        WireLevel* level = nullptr;
    };

    bool takeFirst(Frame& frame, std::uint8_t bit) {
        if (frame.seen & bit) return false;
        frame.seen |= bit;
        return true;
    }

    // Decides what the next value (container or scalar) is, and records what a scalar says.
    Placement place(bool container, bool object, Scalar scalar, std::string_view text, std::uint64_t number,
                    bj::error_code& ec, bool& carryOn) {
        carryOn = true;
        if (depth_ == 0) return {object ? Role::root : Role::skip};
        Frame& top = stack_[depth_ - 1];
        const std::size_t index = top.elements++;
        BookData& data = message.data;
        switch (top.role) {
        case Role::skip:
            return {};
        case Role::root:
            if (keyView_ == "channel" && takeFirst(top, seenChannel)) {
                if (scalar == Scalar::string && !container) {
                    if (text == "l2Book")
                        message.channel = BookChannel::l2Book;
                    else if (text == "bbo")
                        message.channel = BookChannel::bbo;
                }
                if (message.channel == BookChannel::other) {
                    stoppedEarly = true;
                    ec = bj::error::extra_data;
                    carryOn = false;
                }
                return {};
            }
            if (keyView_ == "data" && takeFirst(top, seenData) && object) return {Role::data};
            return {};
        case Role::data:
            if (keyView_ == "coin" && takeFirst(top, seenCoin)) {
                if (scalar == Scalar::string && !container) message.coin = std::string{text};
            } else if (keyView_ == "time" && takeFirst(top, seenTime)) {
                if (!container && scalar == Scalar::unsignedInteger)
                    data.time = number;
                else if (!container && scalar == Scalar::string)
                    data.time = venue_json::decimalDigits(text);
            } else if (keyView_ == "levels" && takeFirst(top, seenLevels)) {
                if (container && !object) return {Role::levels};
            } else if (keyView_ == "bbo" && takeFirst(top, seenBbo)) {
                if (container && !object) return {Role::bbo};
            } else if (keyView_ == "fast" && takeFirst(top, seenFast)) {
                message.fast = !container && scalar == Scalar::isTrue;
            }
            return {};
        case Role::levels:
            if (index < 2 && container && !object) return {Role::side, index == 0 ? &data.bids : &data.asks};
            return {};
        case Role::side: {
            if (index >= maxBookLevels) return {};
            WireSide& side = *top.side;
            side.count = index + 1;
            // Anything but an object is a level without texts, which fails as a decimal.
            if (container && object) return {Role::level, nullptr, &side.levels[index]};
            return {};
        }
        case Role::level:
            if (keyView_ == "px" && takeFirst(top, seenPrice)) {
                if (scalar == Scalar::string && !container) top.level->price.append(text);
            } else if (keyView_ == "sz" && takeFirst(top, seenSize)) {
                if (scalar == Scalar::string && !container) top.level->size.append(text);
            }
            return {};
        case Role::bbo: {
            if (index >= 2) return {};
            std::optional<WireLevel>& best = index == 0 ? data.bestBid : data.bestAsk;
            if (!container && scalar == Scalar::null) return {};
            best.emplace();
            if (container && object) return {Role::level, nullptr, &*best};
            return {};
        }
        }
        return {};
    }

    bool begin(bool object, bj::error_code& ec) {
        bool carryOn = true;
        const Placement placement = place(true, object, Scalar::other, {}, 0, ec, carryOn);
        key_.clear();
        if (!carryOn) return false;
        stack_[depth_++] = Frame{placement.role, 0, 0, placement.side, placement.level};
        return true;
    }

    bool end() {
        const Frame& frame = stack_[--depth_];
        if (frame.role == Role::levels) message.data.hasSides = frame.elements == 2;
        if (frame.role == Role::bbo) message.data.hasBbo = frame.elements == 2;
        return true;
    }

    bool scalar(Scalar kind, std::string_view text, std::uint64_t number, bj::error_code& ec) {
        bool carryOn = true;
        place(false, false, kind, text, number, ec, carryOn);
        key_.clear();
        return carryOn;
    }

    // The parser refuses documents nested deeper than its maximum depth.
    std::array<Frame, json::defaultMaxDepth + 1> stack_{};
    std::size_t depth_ = 0;
    std::string key_;
    std::string_view keyView_;
    std::string text_;
};

} // namespace

Result<BookMessage> readBookMessage(std::string_view bytes) {
    bj::parse_options options;
    options.max_depth = json::defaultMaxDepth;
    bj::basic_parser<BookReader> parser{options};
    bj::error_code error;
    try {
        const std::size_t used = parser.write_some(false, bytes.data(), bytes.size(), error);
        if (!error && used != bytes.size()) error = bj::error::extra_data;
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    BookMessage& message = parser.handler().message;
    if (parser.handler().stoppedEarly) return BookMessage{};
    if (error) {
        if (error == bj::error::incomplete) return base::fail(Error::UnexpectedEndOfInput);
        if (error == bj::error::too_deep) return base::fail(Error::NestingTooDeep);
        return base::fail(Error::SyntaxError);
    }
    return std::move(message);
}

} // namespace trading::crypto_model
