// Venue replies, the reader chosen by the first byte: an order action's reply, perpetual and
// instrument lists, a candle snapshot, a compressed context packet and book messages. Every
// failure is named; an order outcome names no leg that was not sent; read markets and bars keep
// their stated bounds; and a book message read from its bytes fills a book exactly as its value
// tree does.
#include "check.hpp"
#include "history/venue_data.hpp"
#include "trading/crypto_model/book.hpp"
#include "trading/crypto_model/book_message.hpp"
#include "trading/crypto_model/market.hpp"
#include "trading/crypto_session.hpp"
#include "trading/options_surface.hpp"

#include <algorithm>
#include <vector>

namespace {

namespace model = trading::crypto_model;
using market::market_types::Timeframe;

const json::Array* list(const json::Value& reply, std::string_view key) {
    if (const json::Array* items = reply.asArray()) return items;
    const json::Value* member = reply.find(key);
    return member ? member->asArray() : nullptr;
}

void orderReply(const json::Value& reply) {
    for (const std::size_t legs : {std::size_t{2}, std::size_t{3}}) {
        const trading::crypto_session::OrderOutcome outcome =
            trading::crypto_session::orderOutcome(reply, legs);
        for (std::size_t leg = legs; leg < trading::crypto_session::maxLegs; ++leg)
            fuzz::require(outcome.legs[leg] == trading::crypto_session::LegState::unknown,
                          "an unsent leg has a state");
    }
}

void perpetuals(const json::Value& reply) {
    const json::Array* universe = list(reply, "universe");
    if (!universe) return;
    for (std::size_t i = 0; i < universe->size(); ++i) {
        const base::Result<model::Market> market = model::hyperliquidMarket((*universe)[i], i, i % 3);
        fuzz::namedIfFailed(market);
        if (!market) continue;
        fuzz::require(market->sizeDecimals <= model::maxSizeDecimals, "size decimals over their cap");
    }
}

void instruments(const json::Value& reply) {
    const json::Array* items = list(reply, "result");
    if (!items) return;
    std::vector<model::Market> markets;
    for (const json::Value& item : *items) {
        const base::Result<std::optional<model::Market>> market = model::deriveMarket(item);
        fuzz::namedIfFailed(market);
        if (market && *market) markets.push_back(**market);
    }
    for (const model::Market& market : markets) {
        const auto name = trading::options_surface::parse(market.name.view());
        fuzz::namedIfFailed(name);
        if (name)
            fuzz::require(name->strike > 0 && name->expiry >= 20000101 && name->expiry <= 22001231,
                          "an option outside its calendar");
    }
    for (const auto side :
         {trading::options_surface::OptionSide::calls, trading::options_surface::OptionSide::puts}) {
        const auto surface = trading::options_surface::build(markets, side, 0, 0, 8);
        fuzz::require(surface.shownExpiryCount <= trading::options_surface::maxShownExpiries &&
                          surface.shownStrikeCount <= trading::options_surface::maxShownStrikes,
                      "an option surface over its bounds");
        for (std::size_t row = 0; row < surface.shownStrikeCount; ++row)
            for (std::size_t column = 0; column < surface.shownExpiryCount; ++column)
                if (surface.cells[row][column].present)
                    fuzz::require(surface.cells[row][column].marketIndex < markets.size(),
                                  "a cell outside the list");
    }
}

void candles(const json::Value& reply) {
    const json::Array* items = reply.asArray();
    if (!items) return;
    for (const json::Value& candle : *items)
        for (const Timeframe timeframe : {Timeframe::m1, Timeframe::h4, Timeframe::mn1}) {
            const auto bar = history::venue_data::parseCandle(candle, "BTC", timeframe);
            fuzz::namedIfFailed(bar);
            if (!bar) continue;
            fuzz::require(bar->low > 0 && bar->low <= std::min(bar->open, bar->close) &&
                              bar->high >= std::max(bar->open, bar->close),
                          "a bar out of its range");
            fuzz::require(history::venue_data::bucket(timeframe, bar->time) == bar->time,
                          "a bar off its bucket");
        }
}

void bookMessage(std::string_view bytes) {
    const base::Result<model::BookMessage> message = model::readBookMessage(bytes);
    fuzz::namedIfFailed(message);
    // Another channel is read no further than its name, so the rest may be anything.
    if (message && message->channel == model::BookChannel::other) return;
    const base::Result<json::Value> tree = json::parse(bytes);
    fuzz::require(message.has_value() == tree.has_value(), "a book message reads unlike its tree");
    if (!message) return;
    static const json::Value none;
    const json::Value* data = tree->find("data");
    const model::BookData fromTree = model::bookData(data ? *data : none, model::BookFormat::hyperliquid);
    model::Book fromBytes;
    model::Book fromValues;
    const bool full = message->channel == model::BookChannel::l2Book;
    const base::Result<void> a =
        full ? fromBytes.replace(message->data, 1) : fromBytes.updateBbo(message->data, 1);
    const base::Result<void> b = full ? fromValues.replace(fromTree, 1) : fromValues.updateBbo(fromTree, 1);
    fuzz::require(a.has_value() == b.has_value() && (a || a.error() == b.error()),
                  "a book message fails unlike its tree");
    fuzz::require(fromBytes == fromValues, "a book message fills a book unlike its tree");
    if (a && full) fuzz::require(fromBytes.check().has_value(), "a filled book breaks its invariants");
}

void derivedBook(const json::Value& snapshot) {
    model::Book book;
    const base::Result<void> filled = book.replace(snapshot, model::BookFormat::derive, 1);
    fuzz::namedIfFailed(filled);
    if (filled) fuzz::require(book.check().has_value(), "a filled book breaks its invariants");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned reader = data[0] % 7;
    const std::string_view body = fuzz::text(data + 1, size - 1);
    if (reader == 5) {
        const base::Result<json::Value> contexts = history::venue_data::decodeContexts(body);
        fuzz::namedIfFailed(contexts);
        if (contexts) fuzz::require(contexts->isObject(), "decoded contexts are not one object");
        return 0;
    }
    if (reader == 6) {
        bookMessage(body);
        return 0;
    }
    const base::Result<json::Value> reply = json::parse(body);
    fuzz::namedIfFailed(reply);
    if (!reply) return 0;
    switch (reader) {
    case 0:
        orderReply(*reply);
        break;
    case 1:
        perpetuals(*reply);
        break;
    case 2:
        instruments(*reply);
        break;
    case 3:
        candles(*reply);
        break;
    default:
        derivedBook(*reply);
        break;
    }
    return 0;
}
