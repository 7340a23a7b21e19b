// What the crypto panes and the agent read of one market, one position or one option at a time:
// a market row's data with its source and freshness, a position's live mark estimate, and the
// implied-volatility grid of a volatility pane with one point per option.
#pragma once

#include "app/crypto/panes/panes_draw.hpp"
#include "app/docking/pane_preferences.hpp"
#include "trading/options_surface.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app::crypto::market_views {

using Basis = pane_preferences::VolatilityBasis;

// A position's mark from the venue ticker and what it implies; fees and funding excluded.
struct PositionMark {
    std::string contract;
    trading::order_journal::VenueNetwork network = trading::order_journal::VenueNetwork::testnet;
    bool fresh = false;
    // "venue" on Derive, "receipt" on Hyperliquid.
    std::string_view mark_clock;
    std::optional<double> mark;
    std::optional<double> age_ms;
    std::optional<double> estimated_pnl_usd;
    std::optional<double> liquidation_distance_percent;
    bool excludes_fees_and_funding = true;
};

// One option's implied volatility by basis, with its clock.
struct VolatilityPoint {
    std::string contract;
    // Year x 10000 + month x 100 + day.
    std::uint32_t expiry = 0;
    double strike = 0;
    bool puts = false;
    Basis basis = Basis::model;
    // The venue's fraction, not a percentage.
    std::optional<double> iv;
    Basis source = Basis::model;
    bool fresh = false;
    std::uint64_t timestamp_ms = 0;
    std::optional<double> age_ms;
    bool ticker_requested = false;
    bool valid = false;
};

// The volatility settings a pane keeps in its trading record.
struct VolatilitySettings {
    bool puts = false;
    Basis basis = Basis::model;
    std::uint64_t expiryOffset = 0;
    std::uint32_t skewExpiry = 0;
};

// The pane's settings; the defaults when it has no readable record.
VolatilitySettings volatilitySettings(const App& app, const workspace::Pane& pane);
// Stores the settings in the pane's record, keeping its other members.
base::Result<void> storeVolatilitySettings(App& app, workspace::Pane& pane,
                                           const VolatilitySettings& settings);

crypto_ui::MarketDataView marketData(const App& app, std::size_t index);
// The market rows the crypto panes show, whose asset contexts the public stream carries while
// Hyperliquid is selected; none on Derive. The views last until the next tick.
std::vector<std::string_view> publicTickerInterest(const crypto::Controller& c);
PositionMark positionData(const App& app, const json::Value& row);
// Empty unless the venue is Derive; strike rows bounded by the pane height and the tickers left.
trading::options_surface::OptionSurface volatilityGrid(const App& app, const workspace::Pane& pane,
                                                       double height);
VolatilityPoint volatilityPoint(const App& app, std::size_t index, Basis basis);
// The skew's expiry: the pane's when it is shown, else the first shown; none without columns.
std::optional<std::uint32_t> skewExpiry(const trading::options_surface::OptionSurface& grid,
                                        const VolatilitySettings& settings);

// The venue tickers of the current network (none while they are bound to the other one), and
// whether the venue stream is connected.
const trading::live_tickers::State* venueTickers(const crypto::Controller& c);
bool venueStreamConnected(const crypto::Controller& c);
// How many ticker names are always wanted (markets::primaryTickerNames); none when they cannot
// be listed.
std::optional<std::size_t> primaryTickerCount(const crypto::Controller& c);

// The rows that fit a pane of this height, 30 points each, before the ticker budget.
std::uint64_t strikeRowBudget(double height);

} // namespace app::crypto::market_views
