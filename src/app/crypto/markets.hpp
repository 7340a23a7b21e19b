// The current venue's market lists, the perp dex choice, market selection by name and by
// contract, the selected market's loads and its candles, and the replies that fill the lists.
#pragma once

#include "app/crypto/crypto.hpp"

#include <span>
#include <string>
#include <vector>

namespace app::crypto::markets {

inline constexpr std::size_t maxCandles = 500;
inline constexpr std::size_t maxPerpDexs = 500;
// 500 five-minute candles, in milliseconds.
inline constexpr std::uint64_t candleWindowMs = 150000000;
inline constexpr std::string_view loadingContract = "Loading selected contract metadata\xe2\x80\xa6";
inline constexpr std::string_view hyperliquidLoaded = "Hyperliquid markets loaded";
inline constexpr std::string_view deriveLoaded = "Derive ETH perpetual and option markets loaded";

// Requests the current venue's market lists. `OrderInFlight`, `Offline`, `VenueRequestsBusy`.
base::Result<void> refreshMarkets(crypto::Controller& c);
// Chooses a Hyperliquid perp dex and reloads its markets. `UnknownPerpDex`, `OrderInFlight`.
base::Result<void> setDex(crypto::Controller& c, std::size_t index);
// Selects the market of that exact name and loads it. `OrderInFlight`, `UnknownVenueMarket`.
base::Result<void> selectMarket(crypto::Controller& c, std::string_view name);
// Selects a market by index without loading it: the ticket returns to its defaults, the stream
// closes, the candles empty and a reviewed intent is discarded.
void selectMarketState(crypto::Controller& c, std::size_t index);
// Selects a security's venue contract, switching the perp dex first when it names another.
// `OrderInFlight`, `InvalidText`, `WrongVenueForContract`, `UnknownVenueMarket`, `UnknownPerpDex`.
base::Result<void> selectContract(crypto::Controller& c, std::string_view contract);
// The selected market in the current list; none while nothing is selected, or while the list is
// being replaced and holds it no longer.
const trading::crypto_model::Market* selectedMarket(const crypto::Controller& c);
// Requests the selected market's book or ticker (and candles on Hyperliquid), opens the stream
// and refreshes the account. `SelectVenueMarket`, `Offline`, `VenueRequestsBusy`.
base::Result<void> loadSelectedMarket(crypto::Controller& c);
// Applies a candle snapshot; malformed candles are skipped one by one.
void parseCandles(crypto::Controller& c, std::span<const json::Value> candles);

// Reply handlers of the kinds markets (Hyperliquid markets), perpDexs, optionInstruments and
// perpInstruments (Derive instruments), optionTickers (Derive option tickers) and candles.
base::Result<void> receiveHyperliquidMarkets(crypto::Controller& c, const json::Value& reply);
base::Result<void> receivePerpDexs(crypto::Controller& c, const json::Value& reply);
base::Result<void> receiveDeriveMarkets(crypto::Controller& c, const json::Value& reply, bool options);
// "result"."tickers" by instrument name into the listed markets' figures. `InvalidVenueTickers`.
base::Result<void> receiveOptionTickers(crypto::Controller& c, const json::Value& reply);
// One option-tickers request per distinct expiry of the listed options, in list order, so that the
// chain shows marks and volatility before the stream's tickers; stops at the first error.
base::Result<void> requestOptionTickers(crypto::Controller& c);
// The selected market's book snapshot in either venue's form (Hyperliquid's l2Book, Derive's
// stream depth): ignored only when older than the last applied snapshot, and merged with the
// newer best levels of the held book. Nothing without a selected market; `BookContractMismatch`,
// `InvalidBook` and the book's own errors.
base::Result<void> receiveExecutionDepth(crypto::Controller& c, const json::Value& data,
                                         trading::crypto_model::BookFormat format, double now);
// The ticker names always wanted, at most 80: the selected market, then the account's positions
// in order, each once. `InvalidText` for a position name that is not a venue text.
inline constexpr std::size_t maxPrimaryTickers = 80;
base::Result<std::vector<std::string>> primaryTickerNames(const crypto::Controller& c);

// The book kind's reply: Hyperliquid's l2Book, or on Derive the selected market's ticker, whose
// depth comes from the venue stream.
base::Result<void> receiveBook(crypto::Controller& c, const json::Value& reply);

} // namespace app::crypto::markets
