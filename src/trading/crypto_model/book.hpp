// The order book value: at most 20 levels a side, read from a venue's JSON snapshot, validated,
// and merged with partial updates (best bid and offer, fast top-of-book snapshots). Every operation
// works on a scratch copy and commits it whole, so a failure leaves the book exactly as it was.
//
// Invariants (see Book::check): every price and size is a decimal above zero whose text fits
// Text<40> and whose value is held beside it; bids strictly descend and asks strictly ascend by
// exact value; best bid <= best ask when both sides hold levels (a locked book is accepted).
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"
#include "trading/crypto_protocol/decimal.hpp"
#include "trading/crypto_protocol/text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace trading::crypto_model {

using base::Error;
using base::Result;
using crypto_protocol::Decimal;
using crypto_protocol::Text;

inline constexpr std::size_t maxBookLevels = 20;

enum class BookFormat : std::uint8_t { hyperliquid, derive };
// Bids run from the highest price down, asks from the lowest up.
enum class BookSide : std::uint8_t { bids, asks };

struct BookLevel {
    // The texts exactly as the venue sent them, not canonicalised.
    Text<40> price;
    Text<40> size;
    // Their values, parsed once when the level was read.
    Decimal priceValue;
    Decimal sizeValue;

    friend bool operator==(const BookLevel&, const BookLevel&) = default;
};

using BookLevels = std::array<BookLevel, maxBookLevels>;

// A level from two decimal texts: `InvalidDecimal`, `AmountMustBePositive` for zero, `InvalidText`.
Result<BookLevel> makeLevel(std::string_view price, std::string_view size);

// A text member as sent. It is kept up to one byte past the longest decimal text, since a longer
// one fails as a decimal whatever its remaining bytes are. A member that is missing or no JSON
// string is the empty text.
struct WireText {
    std::array<char, crypto_protocol::maxDecimalText + 1> bytes{};
    std::uint8_t size = 0;

    std::string_view view() const { return {bytes.data(), size}; }
    void append(std::string_view part);
};

struct WireLevel {
    WireText price;
    WireText size;
};

// The first 20 elements of a side as sent; the rest are never read.
struct WireSide {
    std::array<WireLevel, maxBookLevels> levels{};
    std::size_t count = 0;
};

// The members of a snapshot or best-bid-and-offer message that a book reads, as sent. Filled from a
// value tree by `bookData`, or straight from a stream message's bytes (book_message.hpp).
struct BookData {
    std::optional<std::uint64_t> time; // none unless an integer >= 0 or a string of digits
    bool hasSides = false;             // Hyperliquid: "levels" is an array of exactly two
    WireSide bids;
    WireSide asks;
    bool hasBbo = false;              // "bbo" is an array of exactly two
    std::optional<WireLevel> bestBid; // none for null
    std::optional<WireLevel> bestAsk;
};

// The book members of a snapshot or message object: Hyperliquid {"time", "levels": [bids, asks],
// "bbo": [bid, ask]}, whose levels are {"px","sz"}; Derive {"timestamp", "bids", "asks"}, whose
// levels are [price, amount, ...] or {"price","amount"}.
BookData bookData(const json::Value& message, BookFormat format);

// One level of a value tree, in the format's shape.
Result<BookLevel> readLevel(const json::Value& level, BookFormat format);

struct SideLevels {
    BookLevels levels{};
    std::size_t count = 0;
};

// The first 20 levels of a side (later ones are ignored); no array or an empty one is an empty
// side. `UnsortedBook` unless prices strictly descend (bids) or ascend (asks).
Result<SideLevels> readSide(const json::Value& side, BookFormat format, BookSide order);
Result<SideLevels> readSide(const WireSide& side, BookSide order);

struct Book {
    BookLevels bids{};
    BookLevels asks{};
    std::uint64_t bidCount = 0;
    std::uint64_t askCount = 0;
    // Venue milliseconds since the Unix epoch; 0 only in a book never filled.
    std::uint64_t venueTime = 0;
    // Caller's receive time, seconds.
    double receivedAt = 0;

    // A full snapshot: Hyperliquid {"time", "levels": [bids, asks]} or Derive {"timestamp",
    // "bids", "asks"}. An older snapshot is validated and then ignored; an equal time replaces.
    Result<void> replace(const json::Value& snapshot, BookFormat format, double receivedAt);
    Result<void> replace(const BookData& snapshot, double receivedAt);

    // A Hyperliquid best-bid-and-offer message {"time", "bbo": [bid or null, ask or null]}. An
    // older message is ignored before the rest of it is read; null empties that side.
    Result<void> updateBbo(const json::Value& message, double receivedAt);
    Result<void> updateBbo(const BookData& message, double receivedAt);

    // Keeps a best bid or offer of a strictly newer book over this one's levels.
    Result<void> retainNewerBest(const Book& newer);

    std::span<const BookLevel> bidLevels() const {
        return {bids.data(), std::min<std::size_t>(bidCount, maxBookLevels)};
    }
    std::span<const BookLevel> askLevels() const {
        return {asks.data(), std::min<std::size_t>(askCount, maxBookLevels)};
    }
    const BookLevel* bestBid() const { return bidCount ? &bids[0] : nullptr; }
    const BookLevel* bestAsk() const { return askCount ? &asks[0] : nullptr; }

    // The invariants above; `InvalidBook`, `UnsortedBook` or `CrossedBook` when one is broken.
    Result<void> check() const;

    friend bool operator==(const Book&, const Book&) = default;
};

// The side becomes the new best level followed by the held levels strictly worse than it, up to 20,
// and slots past them are zeroed. No new best level empties the side (count 0, slots untouched).
// Returns the new count.
std::size_t mergeBest(BookLevels& side, std::size_t held, const std::optional<BookLevel>& best, BookSide order);

// Overlays a fast top-of-book snapshot: the top levels, and only when there are exactly 5 of them,
// the held levels strictly worse than the fifth, up to 20. Returns the new count.
std::size_t mergeTop(BookLevels& side, std::size_t held, std::span<const BookLevel> top, BookSide order);

// Running totals of the levels' sizes, exact: entry i is the sum of sizes 0..i. `Overflow` when a
// sum passes 128 bits of mantissa.
Result<std::array<Decimal, maxBookLevels>> cumulativeSizes(std::span<const BookLevel> levels);

} // namespace trading::crypto_model
