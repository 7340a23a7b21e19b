// Public stream messages: one per line, on the main stream or, for a line that starts with "!", on
// the fast stream, fed to a connected controller that wants books, trades, contexts and candles of
// two markets. Every failure is named, and after each message every book is in order and within
// its level bound and the candle queue within its bound.
#include "check.hpp"
#include "history/venue_data.hpp"
#include "market/public_stream.hpp"

namespace {

namespace ps = market::public_stream;

constexpr std::uint64_t btc = 4;
constexpr std::uint64_t eth = 5;
constexpr std::int64_t startS = 1'730'000'000;

void checkBook(const trading::crypto_model::Book& book) {
    fuzz::require(book.bidCount <= trading::crypto_model::maxBookLevels &&
                      book.askCount <= trading::crypto_model::maxBookLevels,
                  "a book over its level bound");
    const base::Result<void> valid = book.check();
    // A newer best bid or offer laid over older levels may cross them; the order of each side holds.
    fuzz::require(valid || valid.error() == base::Error::CrossedBook, "a book out of order");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    market::securities::Registry registry;
    market::request_token::Counter tokens;
    ps::Controller stream{
        {[](std::string_view, std::uint64_t) {}, [](std::uint64_t, const std::string&) {},
         [](std::uint64_t) {}},
        {history::venue_data::parseCandle, history::venue_data::bucket, history::venue_data::decodeContexts}};
    for (const std::uint64_t security : {btc, eth}) {
        fuzz::require(stream.wantFlow(registry, security).has_value(), "a flow is not wanted");
        fuzz::require(stream.want(registry, security, market::market_types::Timeframe::m1).has_value(),
                      "candles are not wanted");
    }
    fuzz::require(stream.maintainMain(registry, tokens, startS).has_value(), "the main stream does not open");
    fuzz::require(
        stream.handle(registry, tokens, stream.mainLane().id, ps::StreamEvent::opened, {}, startS * 1000)
            .has_value(),
        "the main stream does not connect");
    if (stream.fastLane().id != 0)
        fuzz::namedIfFailed(stream.handle(registry, tokens, stream.fastLane().id, ps::StreamEvent::opened, {},
                                          startS * 1000));

    std::string_view rest = fuzz::text(data, size);
    std::uint64_t nowMs = startS * 1000;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        const bool fast = line.starts_with('!');
        if (fast) line.remove_prefix(1);
        nowMs += 250;
        const std::uint64_t id = fast ? stream.fastLane().id : stream.mainLane().id;
        fuzz::namedIfFailed(stream.handle(registry, tokens, id, ps::StreamEvent::message, line, nowMs));
        for (const ps::PublicBook& book : stream.books()) {
            checkBook(book.merged);
            checkBook(book.full);
        }
        fuzz::require(stream.candles().size() <= ps::maxQueuedCandles, "the candle queue over its bound");
    }
    return 0;
}
