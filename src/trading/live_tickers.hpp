// Streamed tickers of the selected venue: the instruments the panes want, one quote per
// subscribed instrument, the rules that accept an options-venue ticker message or a Hyperliquid
// asset context into a quote, and whether a quote is fresh. Floats here are for display and
// estimates only. Venue times are wall-clock milliseconds, receive times media-clock seconds.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/crypto_protocol/text.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace trading::live_tickers {

using base::Error;
using base::Result;
using crypto_protocol::Network;
using crypto_protocol::Text;

inline constexpr std::size_t maxTickers = 80;

struct Quote {
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<double> mark;
    std::optional<double> index;
    std::optional<double> impliedVolatility;
    std::optional<double> bidImpliedVolatility;
    std::optional<double> askImpliedVolatility;
    std::optional<double> bidAmount;
    std::optional<double> askAmount;
    Text<40> minimumPrice;
    Text<40> maximumPrice;
    std::optional<double> delta;
    std::optional<double> gamma;
    std::optional<double> theta;
    std::optional<double> vega;
    std::optional<double> funding;
    std::optional<double> volume;
    std::optional<double> openInterest;
    std::optional<double> changePercent;
    std::uint64_t venueTime = 0; // wall-clock milliseconds
    double receivedAt = 0;       // media-clock seconds
    double changedAt = 0;        // media-clock seconds of the last content change
    std::int8_t direction = 0;   // 1 mark rose, -1 mark fell, 0 no comparison

    // Venue time within 1000 ms ahead of and 5000 ms behind the wall clock, received no later than
    // the media clock and at most 5 s before it.
    bool fresh(std::uint64_t wallMs, double mediaNow) const;
    // Everything but the times and the direction.
    bool sameContent(const Quote& other) const;
};

struct TickerSlot {
    Text<96> name;
    Quote quote;
};

struct State {
    std::uint64_t streamId = 0;    // messages of any other stream are ignored
    std::vector<Text<96>> wanted;  // at most 80, in the order added
    std::vector<TickerSlot> slots; // at most 80, one per subscribed instrument
    std::uint64_t version = 0;     // grows on every accepted update
    Network network = Network::testnet;

    // `InvalidTickerName` for an empty name, `TooManyVisibleTickers` past 80, `InvalidText`.
    Result<void> want(std::string_view name);
    // A slot for a subscribed instrument; an existing name keeps its slot. Errors as for want.
    Result<void> openSlot(std::string_view name);

    // A "ticker_slim.<instrument>.100" notification's data. Stale, foreign-stream and unmatched
    // messages are dropped silently (false); `InvalidTickerClock`, `InvalidText` or `CrossedTicker`
    // leave the slot unchanged. True when the quote changed.
    Result<bool> receive(Network messageNetwork, std::uint64_t messageStream, std::string_view channel,
                         const json::Value& data, std::uint64_t wallMs, double mediaNow);

    // A Hyperliquid active asset context for `coin`; true when a quote was updated.
    bool receiveContext(Network messageNetwork, std::uint64_t messageStream, std::string_view coin,
                        const json::Value& context, std::uint64_t wallMs, double mediaNow);

    TickerSlot* slot(std::string_view name);
};

// A JSON number, integer or numeric string as a finite float; none for anything else.
std::optional<double> number(const json::Value* value);
std::optional<double> nonnegative(const json::Value* value);
std::optional<double> positive(const json::Value* value);

} // namespace trading::live_tickers
