#include "trading/crypto_model/book.hpp"

#include "trading/venue_json.hpp"

#include <algorithm>

namespace trading::crypto_model {
namespace {

constexpr std::size_t fastTopLevels = 5;

// True when `price` lies strictly beyond `reference` on the worse side: lower for bids, higher
// for asks.
bool worse(const Decimal& price, const Decimal& reference, BookSide order) {
    const auto ordering = crypto_protocol::compare(price, reference);
    return order == BookSide::bids ? ordering < 0 : ordering > 0;
}

bool crossed(const BookLevel& bid, const BookLevel& ask) {
    return crypto_protocol::compare(ask.priceValue, bid.priceValue) < 0;
}

void setWire(WireText& out, const json::Value* value) {
    if (const std::string* text = value ? value->asString() : nullptr) out.append(*text);
}

WireLevel wireLevel(const json::Value& level, BookFormat format) {
    WireLevel wire;
    if (format == BookFormat::hyperliquid) {
        setWire(wire.price, level.find("px"));
        setWire(wire.size, level.find("sz"));
    } else if (const json::Array* pair = level.asArray(); pair && pair->size() >= 2) {
        setWire(wire.price, &(*pair)[0]);
        setWire(wire.size, &(*pair)[1]);
    } else {
        setWire(wire.price, level.find("price"));
        setWire(wire.size, level.find("amount"));
    }
    return wire;
}

WireSide wireSide(const json::Value& side, BookFormat format) {
    WireSide wire;
    const json::Array* levels = side.asArray();
    if (!levels) return wire;
    for (const json::Value& level : *levels) {
        if (wire.count == maxBookLevels) break;
        wire.levels[wire.count++] = wireLevel(level, format);
    }
    return wire;
}

// Writes `count` levels of `source` over the side and zeroes the rest.
void assign(BookLevels& side, const BookLevels& source, std::size_t count) {
    for (std::size_t i = 0; i < maxBookLevels; ++i) side[i] = i < count ? source[i] : BookLevel{};
}

Result<void> checkSide(std::span<const BookLevel> levels, BookSide order) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const BookLevel& level = levels[i];
        const BookLevel fresh = TRY(makeLevel(level.price.view(), level.size.view()));
        if (!(fresh.priceValue == level.priceValue) || !(fresh.sizeValue == level.sizeValue))
            return base::fail(Error::InvalidBook);
        if (i > 0 && !worse(level.priceValue, levels[i - 1].priceValue, order))
            return base::fail(Error::UnsortedBook);
    }
    return {};
}

// Reads a level where it is to be kept: a side of twenty levels is some 2.4 KB, which a chain of
// returned results would copy level by level and again whole.
Result<void> readLevelInto(std::string_view price, std::string_view size, BookLevel& level) {
    level.priceValue = TRY(Decimal::parsePositive(price));
    level.sizeValue = TRY(Decimal::parsePositive(size));
    TRY(level.price.set(price));
    TRY(level.size.set(size));
    return {};
}

Result<void> readSideInto(const WireSide& side, BookSide order, SideLevels& out) {
    for (std::size_t i = 0; i < std::min(side.count, maxBookLevels); ++i) {
        BookLevel& level = out.levels[out.count];
        TRY(readLevelInto(side.levels[i].price.view(), side.levels[i].size.view(), level));
        if (out.count > 0 && !worse(level.priceValue, out.levels[out.count - 1].priceValue, order))
            return base::fail(Error::UnsortedBook);
        ++out.count;
    }
    return {};
}

} // namespace

Result<BookLevel> makeLevel(std::string_view price, std::string_view size) {
    BookLevel level;
    TRY(readLevelInto(price, size, level));
    return level;
}

void WireText::append(std::string_view part) {
    const std::size_t room = bytes.size() - size;
    const std::size_t taken = std::min(room, part.size());
    std::copy_n(part.data(), taken, bytes.data() + size);
    size = static_cast<std::uint8_t>(size + taken);
}

BookData bookData(const json::Value& message, BookFormat format) {
    BookData data;
    data.time =
        venue_json::unsignedInteger(message.find(format == BookFormat::derive ? "timestamp" : "time"));
    if (format == BookFormat::hyperliquid) {
        const json::Value* levels = message.find("levels");
        const json::Array* sides = levels ? levels->asArray() : nullptr;
        if (sides && sides->size() == 2) {
            data.hasSides = true;
            data.bids = wireSide((*sides)[0], format);
            data.asks = wireSide((*sides)[1], format);
        }
        const json::Value* bbo = message.find("bbo");
        const json::Array* pair = bbo ? bbo->asArray() : nullptr;
        if (pair && pair->size() == 2) {
            data.hasBbo = true;
            if (!(*pair)[0].isNull()) data.bestBid = wireLevel((*pair)[0], format);
            if (!(*pair)[1].isNull()) data.bestAsk = wireLevel((*pair)[1], format);
        }
        return data;
    }
    data.hasSides = true;
    if (const json::Value* bids = message.find("bids")) data.bids = wireSide(*bids, format);
    if (const json::Value* asks = message.find("asks")) data.asks = wireSide(*asks, format);
    return data;
}

Result<BookLevel> readLevel(const json::Value& level, BookFormat format) {
    const WireLevel wire = wireLevel(level, format);
    return makeLevel(wire.price.view(), wire.size.view());
}

Result<SideLevels> readSide(const json::Value& side, BookFormat format, BookSide order) {
    return readSide(wireSide(side, format), order);
}

Result<SideLevels> readSide(const WireSide& side, BookSide order) {
    SideLevels result;
    TRY(readSideInto(side, order, result));
    return result;
}

Result<void> Book::replace(const json::Value& snapshot, BookFormat format, double receivedAtSeconds) {
    return replace(bookData(snapshot, format), receivedAtSeconds);
}

Result<void> Book::replace(const BookData& snapshot, double receivedAtSeconds) {
    if (!snapshot.time || *snapshot.time == 0) return base::fail(Error::InvalidBook);
    if (!snapshot.hasSides) return base::fail(Error::InvalidBook);
    SideLevels newBids;
    SideLevels newAsks;
    TRY(readSideInto(snapshot.bids, BookSide::bids, newBids));
    TRY(readSideInto(snapshot.asks, BookSide::asks, newAsks));
    if (newBids.count > 0 && newAsks.count > 0 && crossed(newBids.levels[0], newAsks.levels[0]))
        return base::fail(Error::CrossedBook);

    // An older snapshot has been validated, and is now ignored.
    if (venueTime != 0 && *snapshot.time < venueTime) return {};

    bids = newBids.levels;
    asks = newAsks.levels;
    bidCount = newBids.count;
    askCount = newAsks.count;
    venueTime = *snapshot.time;
    receivedAt = receivedAtSeconds;
    return {};
}

Result<void> Book::updateBbo(const json::Value& message, double receivedAtSeconds) {
    return updateBbo(bookData(message, BookFormat::hyperliquid), receivedAtSeconds);
}

Result<void> Book::updateBbo(const BookData& message, double receivedAtSeconds) {
    if (!message.time || *message.time == 0) return base::fail(Error::InvalidBook);
    // An older message is ignored before the rest of it is looked at.
    if (*message.time < venueTime) return {};
    if (!message.hasBbo) return base::fail(Error::InvalidBook);

    std::optional<BookLevel> bestBidLevel;
    std::optional<BookLevel> bestAskLevel;
    if (message.bestBid)
        bestBidLevel = TRY(makeLevel(message.bestBid->price.view(), message.bestBid->size.view()));
    if (message.bestAsk)
        bestAskLevel = TRY(makeLevel(message.bestAsk->price.view(), message.bestAsk->size.view()));
    if (bestBidLevel && bestAskLevel && crossed(*bestBidLevel, *bestAskLevel))
        return base::fail(Error::CrossedBook);

    Book scratch = *this;
    scratch.bidCount = mergeBest(scratch.bids, bidCount, bestBidLevel, BookSide::bids);
    scratch.askCount = mergeBest(scratch.asks, askCount, bestAskLevel, BookSide::asks);
    scratch.venueTime = *message.time;
    scratch.receivedAt = receivedAtSeconds;
    *this = scratch;
    return {};
}

Result<void> Book::retainNewerBest(const Book& newer) {
    if (newer.venueTime <= venueTime) return {};
    Book scratch = *this;
    const auto first = [](const BookLevels& levels, std::uint64_t count) {
        return count ? std::optional<BookLevel>{levels[0]} : std::nullopt;
    };
    scratch.bidCount = mergeBest(scratch.bids, bidCount, first(newer.bids, newer.bidCount), BookSide::bids);
    scratch.askCount = mergeBest(scratch.asks, askCount, first(newer.asks, newer.askCount), BookSide::asks);
    scratch.venueTime = newer.venueTime;
    scratch.receivedAt = newer.receivedAt;
    *this = scratch;
    return {};
}

Result<void> Book::check() const {
    if (bidCount > maxBookLevels || askCount > maxBookLevels) return base::fail(Error::InvalidBook);
    TRY(checkSide(bidLevels(), BookSide::bids));
    TRY(checkSide(askLevels(), BookSide::asks));
    if (bidCount > 0 && askCount > 0 && crossed(bids[0], asks[0])) return base::fail(Error::CrossedBook);
    return {};
}

std::size_t mergeBest(BookLevels& side, std::size_t held, const std::optional<BookLevel>& best,
                      BookSide order) {
    // With no new best level the side is empty; its slots are left as they were.
    if (!best) return 0;
    held = std::min(held, maxBookLevels);
    BookLevels merged{};
    std::size_t count = 0;
    merged[count++] = *best;
    for (std::size_t i = 0; i < held && count < maxBookLevels; ++i)
        if (worse(side[i].priceValue, best->priceValue, order)) merged[count++] = side[i];
    assign(side, merged, count);
    return count;
}

std::size_t mergeTop(BookLevels& side, std::size_t held, std::span<const BookLevel> top, BookSide order) {
    BookLevels merged{};
    std::size_t count = 0;
    for (const BookLevel& level : top.first(std::min(top.size(), maxBookLevels))) merged[count++] = level;
    // Only a full fast snapshot says where the held depth resumes.
    held = std::min(held, maxBookLevels);
    if (top.size() == fastTopLevels) {
        const Decimal& fifth = top[fastTopLevels - 1].priceValue;
        for (std::size_t i = 0; i < held && count < maxBookLevels; ++i)
            if (worse(side[i].priceValue, fifth, order)) merged[count++] = side[i];
    }
    assign(side, merged, count);
    return count;
}

Result<std::array<Decimal, maxBookLevels>> cumulativeSizes(std::span<const BookLevel> levels) {
    std::array<Decimal, maxBookLevels> totals{};
    Decimal running;
    for (std::size_t i = 0; i < levels.size() && i < maxBookLevels; ++i) {
        running = TRY(crypto_protocol::add(running, levels[i].sizeValue));
        totals[i] = running;
    }
    return totals;
}

} // namespace trading::crypto_model
