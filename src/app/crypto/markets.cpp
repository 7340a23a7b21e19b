#include "app/crypto/markets.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/venue_stream.hpp"
#include "boundary/kesto.h"
#include "trading/derive_protocol.hpp"
#include "trading/venue_stream_message.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::crypto::markets {
namespace {

using base::Error;
using base::fail;
using crypto::BookSnapshot;
using crypto::Controller;
using crypto::IntentPhase;
using crypto::RequestKind;
using crypto::Venue;
using json::object;

bool orderInFlight(const Controller& c) {
    const IntentPhase phase = crypto::currentScope(c).intent.phase;
    return phase == IntentPhase::submitting || phase == IntentPhase::unknown;
}

base::Result<void> post(Controller& c, RequestKind requestKind, std::string_view path,
                        const json::Value& body) {
    return crypto::send(c, {.kind = requestKind, .path = path, .body = &body});
}

std::string_view dexName(const crypto::MarketData& data) {
    return data.dex < data.dexs.size() ? data.dexs[data.dex].view() : std::string_view{};
}

std::optional<std::size_t> findMarket(const crypto::MarketData& data, std::string_view name) {
    for (std::size_t i = 0; i < data.markets.size(); ++i)
        if (data.markets[i].name.view() == name) return i;
    return std::nullopt;
}

std::optional<double> finite(const json::Value* value) {
    if (value == nullptr) return std::nullopt;
    const auto number = json::number(*value);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// A non-negative integer as a JSON integer or a numeric string.
std::optional<std::uint64_t> time(const json::Value* value) {
    if (value == nullptr) return std::nullopt;
    if (const auto* i = value->asInteger()) return *i >= 0 ? std::optional<std::uint64_t>(*i) : std::nullopt;
    if (value->isString() || value->asNumberText() != nullptr) return json::integer(*value);
    return std::nullopt;
}

// A request for the dex's markets is already on its way for the current scope.
bool marketsRequested(const Controller& c) {
    return std::any_of(c.pending.begin(), c.pending.end(), [&](const crypto::Request& request) {
        return request.kind == RequestKind::markets && request.generation == c.generation;
    });
}

void redraw() { kesto_redraw_after(crypto::redrawDelayMs); }

} // namespace

base::Result<void> refreshMarkets(Controller& c) {
    auto& intent = crypto::currentScope(c).intent;
    if (orderInFlight(c)) return fail(Error::OrderInFlight);
    if (intent.phase == IntentPhase::reviewed) intent.phase = IntentPhase::empty;
    auto& data = c.market_data;
    if (c.venue == Venue::derive) {
        venue_stream::closeStream(c);
        data.markets.clear();
        data.selected.reset();
        c.selected_market.reset();
        data.candles.clear();
        const auto body = [](std::string_view type) {
            return object({{"currency", "ETH"},
                           {"expired", false},
                           {"instrument_type", type},
                           {"page", 1},
                           {"page_size", 1000}});
        };
        TRY(post(c, RequestKind::optionInstruments, "/public/get_all_instruments", body("option")));
        return post(c, RequestKind::perpInstruments, "/public/get_all_instruments", body("perp"));
    }
    if (data.dexs.empty()) return post(c, RequestKind::perpDexs, "/info", object({{"type", "perpDexs"}}));
    return post(c, RequestKind::markets, "/info",
                object({{"type", "metaAndAssetCtxs"}, {"dex", dexName(data)}}));
}

base::Result<void> setDex(Controller& c, std::size_t index) {
    auto& data = c.market_data;
    if (c.venue == Venue::derive || index >= data.dexs.size()) return fail(Error::UnknownPerpDex);
    if (orderInFlight(c)) return fail(Error::OrderInFlight);
    if (index == data.dex) return {};
    data.pending_contract.clear();
    data.dex = index;
    ++c.generation;
    ++c.owner_epoch;
    c.awaiting_verification = false;
    c.approval.nonce = 0;
    venue_stream::closeStream(c);
    account::resetAccount(c);
    crypto::clearNewestApplied(c);
    data.markets.clear();
    data.selected.reset();
    c.selected_market.reset();
    data.candles.clear();
    leaveScope(c);
    return refreshMarkets(c);
}

void selectMarketState(Controller& c, std::size_t index) {
    auto& data = c.market_data;
    data.selected = index;
    c.selected_market = data.markets[index].name;
    resetTicket(c);
    ++c.owner_epoch;
    ++c.revision;
    venue_stream::closeStream(c);
    data.candles.clear();
    auto& intent = crypto::currentScope(c).intent;
    if (intent.phase == IntentPhase::reviewed) intent.phase = IntentPhase::empty;
}

base::Result<void> selectMarket(Controller& c, std::string_view name) {
    if (orderInFlight(c)) return fail(Error::OrderInFlight);
    const auto index = findMarket(c.market_data, name);
    if (!index) return fail(Error::UnknownVenueMarket);
    selectMarketState(c, *index);
    return loadSelectedMarket(c);
}

base::Result<void> selectContract(Controller& c, std::string_view contract) {
    if (orderInFlight(c)) return fail(Error::OrderInFlight);
    if (!trading::crypto_protocol::acceptableText(contract, 95)) return fail(Error::InvalidText);
    auto& data = c.market_data;
    if (c.venue == Venue::derive) {
        if (!findMarket(data, contract)) return fail(Error::WrongVenueForContract);
        return selectMarket(c, contract);
    }
    if (findMarket(data, contract)) return selectMarket(c, contract);
    const std::string_view dex = trading::crypto_model::dexOf(contract);
    const auto found =
        std::find_if(data.dexs.begin(), data.dexs.end(), [&](const auto& name) { return name == dex; });
    if (found == data.dexs.end()) {
        if (!data.dexs.empty()) return fail(Error::UnknownPerpDex);
        TRY(data.pending_contract.set(contract));
        if (!c.offline && c.pending.empty()) (void)refreshMarkets(c);
        return {};
    }
    const auto index = static_cast<std::size_t>(found - data.dexs.begin());
    if (index == data.dex && !data.markets.empty()) return fail(Error::UnknownVenueMarket);
    if (index != data.dex) TRY(setDex(c, index));
    TRY(data.pending_contract.set(contract));
    crypto::notice(c, loadingContract);
    return {};
}

const trading::crypto_model::Market* selectedMarket(const Controller& c) {
    const auto& data = c.market_data;
    if (!c.selected_market || !data.selected || *data.selected >= data.markets.size()) return nullptr;
    return &data.markets[*data.selected];
}

base::Result<void> loadSelectedMarket(Controller& c) {
    if (!c.selected_market) return fail(Error::SelectVenueMarket);
    const std::string_view name = c.selected_market->view();
    if (c.venue == Venue::derive) {
        TRY(post(c, RequestKind::book, "/public/get_ticker", object({{"instrument_name", name}})));
    } else {
        TRY(post(c, RequestKind::book, "/info", object({{"type", "l2Book"}, {"coin", name}})));
        const std::uint64_t now = crypto::millis();
        const json::Value request = object({{"coin", name},
                                            {"interval", "5m"},
                                            {"startTime", static_cast<std::int64_t>(now - candleWindowMs)},
                                            {"endTime", static_cast<std::int64_t>(now)}});
        TRY(post(c, RequestKind::candles, "/info", object({{"type", "candleSnapshot"}, {"req", request}})));
    }
    if (!c.offline) venue_stream::openStream(c, crypto::mediaNow(c));
    return account::refreshAccount(c, crypto::mediaNow(c));
}

void parseCandles(Controller& c, std::span<const json::Value> candles) {
    auto& bars = c.market_data.candles;
    for (const json::Value& candle : candles) {
        if (!candle.isObject()) continue;
        const auto openMs = time(candle.find("t"));
        const auto open = finite(candle.find("o")), high = finite(candle.find("h"));
        const auto low = finite(candle.find("l")), close = finite(candle.find("c"));
        if (!openMs || !open || !high || !low || !close) continue;
        const double volume = finite(candle.find("v")).value_or(0.0);
        if (!(*low > 0 && *high >= *low && *open >= *low && *open <= *high && *close >= *low &&
              *close <= *high && volume >= 0))
            continue;
        const crypto::Bar bar{*openMs / 1000, *open, *high, *low, *close, volume};
        if (!bars.empty() && bars.back().time == bar.time) {
            bars.back() = bar;
            continue;
        }
        if (!bars.empty() && bars.back().time > bar.time) continue;
        if (bars.size() >= maxCandles) bars.erase(bars.begin());
        bars.push_back(bar);
    }
    redraw();
}

namespace {

// The spot token the dex's perpetuals are margined in: an integer "collateralToken" when it fits 32
// bits, none for a larger one; without the member, token 0 on the default dex and none elsewhere.
std::optional<std::uint32_t> collateralToken(const json::Value& meta, std::uint64_t dex) {
    const json::Value* token = meta.isObject() ? meta.find("collateralToken") : nullptr;
    const std::int64_t* small = token != nullptr ? token->asInteger() : nullptr;
    // An integer past 64 bits arrives as number text.
    const json::NumberText* large = token != nullptr ? token->asNumberText() : nullptr;
    if (large != nullptr && large->digits.find_first_of(".eE") == std::string::npos) return std::nullopt;
    if (small == nullptr) {
        if (dex == 0) return 0;
        return std::nullopt;
    }
    if (*small < 0 || *small > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*small);
}

} // namespace

base::Result<void> receiveHyperliquidMarkets(Controller& c, const json::Value& reply) {
    const auto* root = reply.asArray();
    if (root == nullptr || root->size() != 2) return fail(Error::InvalidMetadata);
    const json::Value& meta = (*root)[0];
    const auto* contexts = (*root)[1].asArray();
    auto& data = c.market_data;
    c.portfolio.collateral_token = collateralToken(meta, data.dex);
    std::optional<std::string> remembered;
    if (!data.pending_contract.empty())
        remembered = data.pending_contract.str();
    else if (c.selected_market)
        remembered = c.selected_market->str();
    data.markets.clear();
    data.selected.reset();
    c.selected_market.reset();
    if (const auto* universe = meta.find("universe"); universe != nullptr && universe->isArray()) {
        const auto& entries = *universe->asArray();
        for (std::size_t i = 0; i < entries.size(); ++i)
            data.markets.push_back(TRY(trading::crypto_model::hyperliquidMarket(entries[i], i, data.dex)));
    }
    // The contexts come in the universe's order: each gives its market's figures until the venue
    // stream's tickers take over.
    if (contexts != nullptr)
        for (std::size_t i = 0; i < std::min(contexts->size(), data.markets.size()); ++i)
            trading::venue_stream_message::updateContext(data.markets[i], (*contexts)[i]);
    if (c.register_markets) TRY(c.register_markets(data.markets));
    if (remembered) {
        if (trading::crypto_model::dexOf(*remembered) == dexName(data)) {
            data.pending_contract.clear();
            TRY(selectMarket(c, *remembered));
        }
    } else if (!data.markets.empty()) {
        const auto btc = findMarket(data, "BTC");
        TRY(selectMarket(c, data.markets[btc.value_or(0)].name.view()));
    }
    crypto::notice(c, hyperliquidLoaded);
    return {};
}

namespace {

// The selected instrument's ticker from the venue's REST reply, for the figures and the mark
// shown before the stream's tickers arrive.
void receiveSelectedTicker(Controller& c, const json::Value& reply) {
    if (!c.market_data.selected || *c.market_data.selected >= c.market_data.markets.size()) return;
    venue_stream::updateDeriveTicker(c, c.market_data.markets[*c.market_data.selected],
                                     json::memberOrNull(reply, "result"));
    redraw();
}

} // namespace

base::Result<void> receivePerpDexs(Controller& c, const json::Value& reply) {
    const auto* root = reply.asArray();
    if (root == nullptr || root->size() > maxPerpDexs) return fail(Error::InvalidDexMetadata);
    auto& data = c.market_data;
    data.dexs.clear();
    for (std::size_t i = 0; i < root->size(); ++i) {
        crypto::Text<40> name;
        if (i > 0) {
            const auto* member = (*root)[i].find("name");
            const auto* text = member != nullptr ? member->asString() : nullptr;
            TRY(name.set(text != nullptr ? std::string_view{*text} : std::string_view{}));
        }
        data.dexs.push_back(name);
    }
    // The default dex is always there: a list that names none still holds it, so the refresh
    // below asks for its markets instead of for the dex list again and again.
    if (data.dexs.empty()) data.dexs.emplace_back();
    if (!data.pending_contract.empty()) {
        if (auto selected = selectContract(c, data.pending_contract.view()); !selected) {
            data.pending_contract.clear();
            return selected;
        }
    }
    // The dex list is only the first step: the chosen dex's markets follow, unless choosing the
    // dex has already asked for them.
    if (!marketsRequested(c)) return refreshMarkets(c);
    return {};
}

base::Result<void> receiveDeriveMarkets(Controller& c, const json::Value& reply, bool options) {
    if (const auto* error = reply.find("error"); error != nullptr && !error->isNull())
        return fail(Error::VenueRequestFailed);
    auto& data = c.market_data;
    const auto* result = reply.find("result");
    const auto* instruments = result != nullptr ? result->find("instruments") : nullptr;
    if (instruments != nullptr && instruments->isArray()) {
        for (const json::Value& instrument : *instruments->asArray())
            if (auto market = TRY(trading::crypto_model::deriveMarket(instrument)))
                data.markets.push_back(*market);
    }
    if (!data.markets.empty() && (!options || !c.selected_market)) {
        const auto perp = findMarket(data, "ETH-PERP");
        TRY(selectMarket(c, data.markets[perp.value_or(0)].name.view()));
    }
    if (options) TRY(requestOptionTickers(c));
    crypto::notice(c, deriveLoaded);
    return {};
}

base::Result<void> requestOptionTickers(Controller& c) {
    std::vector<std::uint32_t> expiries;
    for (const trading::crypto_model::Market& market : c.market_data.markets) {
        if (!market.option) continue;
        const base::Result<std::uint32_t> expiry = trading::derive_protocol::optionExpiry(market.name.view());
        // An option whose name carries no expiry is left to the stream's tickers.
        if (!expiry || std::ranges::find(expiries, *expiry) != expiries.end()) continue;
        expiries.push_back(*expiry);
        TRY(post(c, RequestKind::optionTickers, "/public/get_tickers",
                 object({{"currency", "ETH"},
                         {"instrument_type", "option"},
                         {"expiry_date", static_cast<std::int64_t>(*expiry)}})));
    }
    return {};
}

base::Result<void> receiveOptionTickers(Controller& c, const json::Value& reply) {
    const json::Value& tickers = json::memberOrNull(json::memberOrNull(reply, "result"), "tickers");
    if (!tickers.isObject()) return fail(Error::InvalidVenueTickers);
    for (trading::crypto_model::Market& market : c.market_data.markets)
        if (const json::Value* ticker = tickers.find(market.name.view()))
            venue_stream::updateDeriveTicker(c, market, *ticker);
    redraw();
    return {};
}

base::Result<void> receiveExecutionDepth(Controller& c, const json::Value& data,
                                         trading::crypto_model::BookFormat format, double now) {
    if (!c.selected_market) return {};
    const bool derive = format == trading::crypto_model::BookFormat::derive;
    if (json::memberText(data, derive ? "instrument_name" : "coin") != c.selected_market->view())
        return fail(Error::BookContractMismatch);
    const json::Value& stamp = json::memberOrNull(data, derive ? "timestamp" : "time");
    const std::optional<std::uint64_t> time =
        stamp.isString() || stamp.asInteger() != nullptr ? json::integer(stamp) : std::nullopt;
    if (!time) return fail(Error::InvalidBook);
    // Only an older snapshot is stale: a best bid and offer update may have moved the book's
    // own time on, and the snapshot's deeper levels are still news.
    if (c.book_snapshot && *time < c.book_snapshot->venue_time) return {};
    trading::crypto_model::Book next;
    TRY(next.replace(data, format, now));
    TRY(next.retainNewerBest(c.book));
    c.book = next;
    c.book_snapshot =
        BookSnapshot{.venue_time = *time, .received_at = now, .venue = c.venue, .network = c.network};
    return c.book_snapshot->market.set(c.selected_market->view());
}

base::Result<std::vector<std::string>> primaryTickerNames(const crypto::Controller& c) {
    std::vector<std::string> names;
    if (c.selected_market) names.emplace_back(c.selected_market->view());
    if (!c.portfolio.account) return names;
    const bool derive = c.venue == crypto::Venue::derive;
    const json::Array* positions =
        json::memberOrNull(*c.portfolio.account, derive ? "positions" : "assetPositions").asArray();
    if (positions == nullptr) return names;
    for (const json::Value& entry : *positions) {
        if (names.size() >= maxPrimaryTickers) break;
        const json::Value& name = derive ? json::memberOrNull(entry, "instrument_name")
                                         : json::memberOrNull(json::memberOrNull(entry, "position"), "coin");
        const std::string* text = name.asString();
        if (text == nullptr || text->empty() || std::ranges::find(names, *text) != names.end()) continue;
        if (!trading::crypto_protocol::acceptableText(*text, 95)) return base::fail(base::Error::InvalidText);
        names.push_back(*text);
    }
    return names;
}

base::Result<void> receiveBook(Controller& c, const json::Value& reply) {
    if (c.venue == Venue::hyperliquid)
        return receiveExecutionDepth(c, reply, trading::crypto_model::BookFormat::hyperliquid,
                                     crypto::mediaNow(c));
    receiveSelectedTicker(c, reply);
    return {};
}

} // namespace app::crypto::markets
