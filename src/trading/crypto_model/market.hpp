// One tradable market of a crypto venue: a Hyperliquid perpetual or a Derive instrument
// (perpetual or option). A plain fixed-size value, read by the order rules, trade proposals, the
// Derive encodings and the option surface, and never changed by them.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_protocol/text.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace trading::crypto_model {

using base::Error;
using base::Result;
using crypto_protocol::Text;

inline constexpr std::uint8_t maxSizeDecimals = 8;

struct Market {
    Text<96> name;
    // Derive texts as the venue sent them; empty for Hyperliquid.
    Text<40> tickSize;
    Text<40> amountStep;
    Text<40> minimumAmount;
    crypto_protocol::Address baseAssetAddress;
    Text<82> baseAssetSubId;
    std::uint64_t riskUniverseId = 0;
    // The Hyperliquid asset number written into order actions as "a".
    std::uint32_t assetIndex = 0;
    std::uint8_t sizeDecimals = 0;
    std::uint8_t maxLeverage = 1;
    bool option = false;
    // Spot: 8 price decimals instead of 6 and no trigger orders. No loader sets it yet.
    bool spot = false;
    bool active = false;
    // What the panes show of the market, kept fresh from the venue's tickers; floats serve display
    // only. The mark and the index are prices, funding a rate per hour, volume in USD per day.
    double mark = 0;
    double changePercent = 0;
    double funding = 0;
    double index = 0;
    double dayVolume = 0;
    double openInterest = 0;
    std::optional<double> impliedVolatility;
    std::optional<double> delta;
    std::optional<double> gamma;
    std::optional<double> theta;
    std::optional<double> vega;

    friend bool operator==(const Market&, const Market&) = default;
};

// A Hyperliquid "universe" entry at `position` in its list. `dex` 0 is the main perpetual dex; the
// n-th additional dex numbers its assets 100000 + 10000 n + position (`Overflow` past 32 bits).
// "szDecimals" is capped at 8 (0 when absent), "maxLeverage" at 255 (1 when absent); "isDelisted"
// true makes the market inactive. `InvalidText` when the name does not fit.
Result<Market> hyperliquidMarket(const json::Value& entry, std::uint64_t position, std::uint64_t dex = 0);

// A Derive instrument, or none unless its "instrument_type" is "option" or "perp" and "is_active"
// is true. `InvalidText` when a text does not fit its field.
Result<std::optional<Market>> deriveMarket(const json::Value& instrument);

// The dex part of a Hyperliquid contract or market name: the bytes before its first ":", empty
// without one (the main perpetual dex).
std::string_view dexOf(std::string_view name);

} // namespace trading::crypto_model
