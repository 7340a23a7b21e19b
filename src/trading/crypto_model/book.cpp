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

Result<std::uint64_t> readTime(const json::Value& message, std::string_view key) {
    const auto time = venue_json::unsignedInteger(message.find(key));
    if (!time || *time == 0) return base::fail(Error::InvalidBook);
    return *time;
}

Result<Decimal> positiveDecimal(std::string_view text) {
    const Decimal value = TRY(Decimal::parse(text));
    if (value.isZero()) return base::fail(Error::AmountMustBePositive);
    return value;
}

std::string_view stringAt(const json::Value& value) {
    const std::string* text = value.asString();
    return text ? std::string_view{*text} : std::string_view{};
}

std::string_view stringOf(const json::Value& object, std::string_view key) {
    return venue_json::stringMember(object, key).value_or(std::string_view{});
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
        if (i > 0 && !worse(level.priceValue, levels[i - 1].priceValue, order)) return base::fail(Error::UnsortedBook);
    }
    return {};
}

} // namespace

Result<BookLevel> makeLevel(std::string_view price, std::string_view size) {
    BookLevel level;
    level.priceValue = TRY(positiveDecimal(price));
    level.sizeValue = TRY(positiveDecimal(size));
    TRY(level.price.set(price));
    TRY(level.size.set(size));
    return level;
}

Result<BookLevel> readLevel(const json::Value& level, BookFormat format) {
    if (format == BookFormat::hyperliquid) return makeLevel(stringOf(level, "px"), stringOf(level, "sz"));
    if (const json::Array* pair = level.asArray(); pair && pair->size() >= 2)
        return makeLevel(stringAt((*pair)[0]), stringAt((*pair)[1]));
    return makeLevel(stringOf(level, "price"), stringOf(level, "amount"));
}

Result<SideLevels> readSide(const json::Value& side, BookFormat format, BookSide order) {
    SideLevels result;
    const json::Array* levels = side.asArray();
    if (!levels) return result;
    for (const json::Value& element : *levels) {
        if (result.count == maxBookLevels) break;
        const BookLevel level = TRY(readLevel(element, format));
        if (result.count > 0 && !worse(level.priceValue, result.levels[result.count - 1].priceValue, order))
            return base::fail(Error::UnsortedBook);
        result.levels[result.count++] = level;
    }
    return result;
}

Result<void> Book::replace(const json::Value& snapshot, BookFormat format, double receivedAtSeconds) {
    const std::uint64_t time = TRY(readTime(snapshot, format == BookFormat::derive ? "timestamp" : "time"));

    static const json::Value missing;
    const json::Value* bidSide = &missing;
    const json::Value* askSide = &missing;
    if (format == BookFormat::hyperliquid) {
        const json::Value* levels = snapshot.find("levels");
        const json::Array* sides = levels ? levels->asArray() : nullptr;
        if (!sides || sides->size() != 2) return base::fail(Error::InvalidBook);
        bidSide = &(*sides)[0];
        askSide = &(*sides)[1];
    } else {
        if (const json::Value* bidsMember = snapshot.find("bids")) bidSide = bidsMember;
        if (const json::Value* asksMember = snapshot.find("asks")) askSide = asksMember;
    }

    const SideLevels newBids = TRY(readSide(*bidSide, format, BookSide::bids));
    const SideLevels newAsks = TRY(readSide(*askSide, format, BookSide::asks));
    if (newBids.count > 0 && newAsks.count > 0 && crossed(newBids.levels[0], newAsks.levels[0]))
        return base::fail(Error::CrossedBook);

    // An older snapshot has been validated, and is now ignored.
    if (venueTime != 0 && time < venueTime) return {};

    bids = newBids.levels;
    asks = newAsks.levels;
    bidCount = newBids.count;
    askCount = newAsks.count;
    venueTime = time;
    receivedAt = receivedAtSeconds;
    return {};
}

Result<void> Book::updateBbo(const json::Value& message, double receivedAtSeconds) {
    const std::uint64_t time = TRY(readTime(message, "time"));
    if (time < venueTime) return {};

    const json::Value* bbo = message.find("bbo");
    const json::Array* pair = bbo ? bbo->asArray() : nullptr;
    if (!pair || pair->size() != 2) return base::fail(Error::InvalidBook);
    std::optional<BookLevel> bestBidLevel;
    std::optional<BookLevel> bestAskLevel;
    if (!(*pair)[0].isNull()) bestBidLevel = TRY(readLevel((*pair)[0], BookFormat::hyperliquid));
    if (!(*pair)[1].isNull()) bestAskLevel = TRY(readLevel((*pair)[1], BookFormat::hyperliquid));
    if (bestBidLevel && bestAskLevel && crossed(*bestBidLevel, *bestAskLevel)) return base::fail(Error::CrossedBook);

    Book scratch = *this;
    scratch.bidCount = mergeBest(scratch.bids, bidCount, bestBidLevel, BookSide::bids);
    scratch.askCount = mergeBest(scratch.asks, askCount, bestAskLevel, BookSide::asks);
    scratch.venueTime = time;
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

std::size_t mergeBest(BookLevels& side, std::size_t held, const std::optional<BookLevel>& best, BookSide order) {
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
