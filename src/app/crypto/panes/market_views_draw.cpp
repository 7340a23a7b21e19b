#include "app/crypto/panes/market_views_draw.hpp"

#include "app/crypto/markets.hpp"
#include "app/crypto/panes/painter.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "base/clock_units.hpp"
#include "json/record.hpp"

#include <algorithm>
#include <cmath>

namespace app::crypto::market_views {
namespace {

using namespace paint::measures;

using crypto_ui::MarketDataView;
using trading::live_tickers::Quote;
using trading::order_journal::Venue;
using trading::order_journal::VenueNetwork;

// A position's mark counts only while the account document is this recent, seconds.
constexpr double accountFreshSeconds = 30;
// A public asset context counts as live this long, wall-clock milliseconds.
constexpr std::uint64_t contextFreshMs = 15000;
constexpr double gridChrome = 162;
constexpr double skewBlock = 146;
constexpr double skewPaneHeight = 420;

const Quote* quoteOf(const crypto::Controller& c, std::string_view name) {
    const trading::live_tickers::State* state = venueTickers(c);
    if (!state) return nullptr;
    for (const trading::live_tickers::TickerSlot& slot : state->slots)
        if (slot.name.view() == name) return &slot.quote;
    return nullptr;
}

double ageMs(double now, double received) {
    return std::max(now - received, 0.0) * base::clock_units::msPerSecond;
}

// A Hyperliquid row from the public stream's latest asset context of its registry security.
MarketDataView publicContext(const App& app, std::string_view name, MarketDataView view) {
    const market::public_stream::Controller* stream = quote_feed::currentStream(app);
    const std::optional<std::size_t> security = app.registry.findContract(name);
    if (!security || !stream) return view;
    const market::public_stream::Metric* metric = stream->metric(*security);
    if (metric == nullptr || metric->time == 0) return view;
    const std::uint64_t now = app.clock.unixMilliseconds();
    view.source = MarketDataView::Source::public_context;
    if (metric->time <= now) view.age_ms = static_cast<double>(now - metric->time);
    view.mark = metric->markPx;
    view.day_volume_usd = metric->dayNtlVlm;
    view.open_interest = metric->openInterest;
    view.funding_rate = metric->funding;
    if (metric->markPx && metric->prevDayPx && *metric->prevDayPx > 0)
        view.change_percent = (*metric->markPx / *metric->prevDayPx - 1) * percent;
    view.fresh = !app.session.offline && stream->mainLane().connected && metric->time <= now &&
                 now - metric->time <= contextFreshMs;
    return view;
}

} // namespace

VolatilitySettings volatilitySettings(const App& app, const workspace::Pane& pane) {
    if (!pane.portfolio) return {};
    const base::Result<pane_preferences::Trading> record =
        pane_preferences::readTrading(*pane.portfolio, app.registry.count());
    if (!record) return {};
    return {record->volatility_puts, record->volatility_basis, record->volatility_expiry_offset,
            record->volatility_skew_expiry};
}

base::Result<void> storeVolatilitySettings(App& app, workspace::Pane& pane,
                                           const VolatilitySettings& settings) {
    pane_preferences::Trading record;
    if (pane.portfolio) record = TRY(pane_preferences::readTrading(*pane.portfolio, app.registry.count()));
    record.volatility_puts = settings.puts;
    record.volatility_basis = settings.basis;
    record.volatility_expiry_offset = settings.expiryOffset;
    record.volatility_skew_expiry = settings.skewExpiry;
    TRY(pane_preferences::validate(record, app.registry.count()));
    pane.portfolio = TRY(json::parse(json::writeRecordText(record)));
    return {};
}

MarketDataView marketData(const App& app, std::size_t index) {
    const crypto::Controller& c = app.crypto;
    MarketDataView view;
    view.network = c.venue == Venue::derive ? (c.network == VenueNetwork::live ? 1 : 0)
                                            : (app.view.liveNetwork() ? 1 : 0);
    const auto& markets = c.market_data.markets;
    if (index >= markets.size()) return view;
    const trading::crypto_model::Market& market = markets[index];
    if (c.venue == Venue::hyperliquid) return publicContext(app, market.name.view(), view);
    const Quote* quote = quoteOf(c, market.name.view());
    const double now = app.clock.mediaSeconds();
    if (quote && quote->venueTime != 0) {
        view.source = MarketDataView::Source::venue_stream;
        view.source_timestamp_ms = quote->venueTime;
        view.age_ms = ageMs(now, quote->receivedAt);
        view.bid = quote->bid;
        view.ask = quote->ask;
        view.mark = quote->mark;
        view.change_percent = quote->changePercent;
        view.iv = quote->impliedVolatility;
        view.delta = quote->delta;
        view.gamma = quote->gamma;
        view.theta = quote->theta;
        view.vega = quote->vega;
        view.day_volume_usd = quote->volume;
        view.open_interest = quote->openInterest;
        view.funding_rate = quote->funding;
        view.fresh = venueStreamConnected(c) && quote->fresh(crypto::millis(), now);
        return view;
    }
    if (market.mark > 0) {
        view.mark = market.mark;
        view.change_percent = market.changePercent;
    }
    view.iv = market.impliedVolatility;
    view.delta = market.delta;
    view.gamma = market.gamma;
    view.theta = market.theta;
    view.vega = market.vega;
    return view;
}

std::vector<std::string_view> publicTickerInterest(const crypto::Controller& c) {
    std::vector<std::string_view> names;
    if (c.venue != Venue::hyperliquid) return names;
    for (const auto& name : c.stream.visible) names.push_back(name.view());
    return names;
}

PositionMark positionData(const App& app, const json::Value& row) {
    const crypto::Controller& c = app.crypto;
    const bool derive = c.venue == Venue::derive;
    const json::Value& p = derive ? row : json::memberOrNull(row, "position");
    PositionMark result;
    result.contract = std::string{json::memberText(p, derive ? "instrument_name" : "coin")};
    result.network = c.network;
    result.mark_clock = derive ? "venue" : "receipt";
    const double now = app.clock.mediaSeconds();
    const double updated = c.portfolio.account_updated;
    if (!venueStreamConnected(c) || updated <= 0 || now - updated > accountFreshSeconds) return result;
    const Quote* quote = quoteOf(c, result.contract);
    if (!quote || !quote->fresh(crypto::millis(), now)) return result;
    result.fresh = true;
    result.mark = quote->mark;
    result.age_ms = ageMs(now, quote->receivedAt);
    const std::optional<double> size = json::number(json::memberOrNull(p, derive ? "amount" : "szi"));
    const std::optional<double> entry =
        json::number(json::memberOrNull(p, derive ? "average_price" : "entryPx"));
    if (derive) {
        const std::string_view type = json::memberText(p, "instrument_type");
        if (type != "perp" && type != "option") return result;
    }
    if (!size || !entry || !result.mark) return result;
    const std::optional<double> liquidation =
        json::number(json::memberOrNull(p, derive ? "liquidation_price" : "liquidationPx"));
    if (const auto estimate = trading::live_account::estimate(*size, *entry, *result.mark, liquidation)) {
        result.estimated_pnl_usd = estimate->profitAndLoss;
        result.liquidation_distance_percent = estimate->liquidationDistancePercent;
    }
    return result;
}

std::uint64_t strikeRowBudget(double height) {
    const double room = std::max(height - gridChrome - (height >= skewPaneHeight ? skewBlock : 0), 0.0);
    return static_cast<std::uint64_t>(std::floor(room / strikeRowHeight));
}

trading::options_surface::OptionSurface volatilityGrid(const App& app, const workspace::Pane& pane,
                                                       double height) {
    namespace surface = trading::options_surface;
    const crypto::Controller& c = app.crypto;
    if (c.venue != Venue::derive) return {};
    const VolatilitySettings settings = volatilitySettings(app, pane);
    const surface::OptionSide side = settings.puts ? surface::OptionSide::puts : surface::OptionSide::calls;
    const auto& markets = c.market_data.markets;
    const surface::OptionSurface columns = surface::build(markets, side, settings.expiryOffset, 0, 0);
    std::uint64_t rows = 0;
    if (columns.shownExpiryCount > 0) {
        const std::optional<std::size_t> always = primaryTickerCount(c);
        if (always && *always <= crypto_ui::interestCapacity) {
            const std::uint64_t budget = (crypto_ui::interestCapacity - *always) / columns.shownExpiryCount;
            rows = std::min(
                {strikeRowBudget(height), budget, static_cast<std::uint64_t>(surface::maxShownStrikes)});
        }
    }
    const auto firstStrike =
        static_cast<std::uint64_t>(std::floor(static_cast<double>(pane.scroll) / strikeRowHeight));
    return surface::build(markets, side, settings.expiryOffset, firstStrike, rows);
}

VolatilityPoint volatilityPoint(const App& app, std::size_t index, Basis basis) {
    namespace surface = trading::options_surface;
    const crypto::Controller& c = app.crypto;
    const auto& markets = c.market_data.markets;
    if (c.venue != Venue::derive || index >= markets.size()) return {};
    const base::Result<surface::OptionName> option = surface::parse(markets[index].name.view());
    if (!option) return {};
    VolatilityPoint point;
    point.valid = true;
    point.contract = std::string{markets[index].name.view()};
    point.expiry = option->expiry;
    point.strike = option->strike;
    point.puts = option->put;
    point.basis = basis;
    point.source = basis;
    const Quote* quote = quoteOf(c, point.contract);
    if (!quote) return point;
    point.ticker_requested = true;
    const std::optional<double> iv = basis == Basis::bid   ? quote->bidImpliedVolatility
                                     : basis == Basis::ask ? quote->askImpliedVolatility
                                                           : quote->impliedVolatility;
    if (iv && *iv > 0 && std::isfinite(*iv * percent)) point.iv = iv;
    point.timestamp_ms = quote->venueTime;
    const double now = app.clock.mediaSeconds();
    if (quote->receivedAt > 0) point.age_ms = ageMs(now, quote->receivedAt);
    point.fresh = venueStreamConnected(c) && !app.session.offline && quote->fresh(crypto::millis(), now);
    return point;
}

std::optional<std::uint32_t> skewExpiry(const trading::options_surface::OptionSurface& grid,
                                        const VolatilitySettings& settings) {
    if (grid.shownExpiryCount == 0) return std::nullopt;
    for (std::uint64_t i = 0; i < grid.shownExpiryCount; ++i)
        if (grid.shownExpiries[i] == settings.skewExpiry) return settings.skewExpiry;
    return grid.shownExpiries[0];
}

const trading::live_tickers::State* venueTickers(const crypto::Controller& c) {
    const auto network = c.network == VenueNetwork::live ? trading::crypto_protocol::Network::live
                                                         : trading::crypto_protocol::Network::testnet;
    return c.stream.tickers.network == network ? &c.stream.tickers : nullptr;
}

bool venueStreamConnected(const crypto::Controller& c) { return c.stream.connected; }

std::optional<std::size_t> primaryTickerCount(const crypto::Controller& c) {
    const base::Result<std::vector<std::string>> names = markets::primaryTickerNames(c);
    if (!names) return std::nullopt;
    return names->size();
}

} // namespace app::crypto::market_views
