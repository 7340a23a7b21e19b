#include "app/agent/live_fields.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/crypto/panes/market_views_draw.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/live_markets.hpp"
#include "app/shell/app.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <span>

namespace app::rpc::live {
namespace {

using base::Error;
using base::fail;
namespace market_views = crypto::market_views;

// Grids are checked as a pane 800 points tall would show them, as the pane's buttons do.
constexpr double gridHeight = 800;

template <typename Number>
std::optional<Number> decimal(std::string_view text) {
    Number value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

base::Result<void> setFootprint(App& app, const workspace::Pane& pane, std::string_view value) {
    chart_pane::PaneChart* chart =
        pane.kind == workspace::PaneKind::chart ? chart_pane::bind(app, pane) : nullptr;
    if (!chart) return fail(Error::ChartNotVisible);
    chart->state.showFootprint = TRY(liveBoolean(value));
    return {};
}

base::Result<void> setVolatility(App& app, workspace::Pane& pane, std::string_view name,
                                 std::string_view value) {
    if (pane.kind != workspace::PaneKind::volatility) return fail(Error::VolatilityPaneRequired);
    market_views::VolatilitySettings settings = market_views::volatilitySettings(app, pane);
    if (name == "volatility.puts") {
        settings.puts = TRY(liveBoolean(value));
    } else if (name == "volatility.expiry_offset") {
        const std::optional<std::uint64_t> offset = decimal<std::uint64_t>(value);
        if (!offset) return fail(Error::InvalidExpiryOffset);
        settings.expiryOffset = *offset;
    } else if (name == "volatility.skew_expiry") {
        const std::optional<std::uint32_t> expiry = decimal<std::uint32_t>(value);
        if (!expiry) return fail(Error::InvalidExpiry);
        settings.skewExpiry = *expiry;
    } else if (name == "volatility.basis") {
        if (value == "model") {
            settings.basis = market_views::Basis::model;
        } else if (value == "bid") {
            settings.basis = market_views::Basis::bid;
        } else if (value == "ask") {
            settings.basis = market_views::Basis::ask;
        } else {
            return fail(Error::InvalidVolatilityBasis);
        }
    } else {
        return fail(Error::UnknownField);
    }
    const trading::options_surface::OptionSurface grid = market_views::volatilityGrid(app, pane, gridHeight);
    if (settings.expiryOffset != 0 && settings.expiryOffset >= grid.expiryCount)
        return fail(Error::InvalidExpiryOffset);
    const auto shown = std::span{grid.shownExpiries}.first(
        std::min<std::size_t>(grid.shownExpiryCount, grid.shownExpiries.size()));
    if (settings.skewExpiry != 0 && std::ranges::find(shown, settings.skewExpiry) == shown.end())
        return fail(Error::InvalidExpiry);
    TRY(market_views::storeVolatilitySettings(app, pane, settings));
    pane.scroll = 0;
    app.panes.bound.listOffset = 0;
    return {};
}

base::Result<void> setLiveMarkets(App& app, workspace::Pane& pane, std::string_view name,
                                  std::string_view value) {
    if (!panes::live_markets::isLiveMarketsPane(pane)) return fail(Error::LiveMarketPaneRequired);
    // A pause captures the pane's contracts, its own symbol among them.
    if (name == "live.paused") panes::live_markets::registerSymbol(app, pane);
    const panes::live_markets::FieldResult set =
        panes::live_markets::field(app.liveMarkets, panes::live_markets::sourceOf(app), pane, name, value);
    if (!set.handled) return fail(Error::UnknownField);
    if (set.error != Error::none) return fail(set.error);
    app.panes.bound.listOffset = pane.scroll;
    return {};
}

} // namespace

base::Result<bool> liveBoolean(std::string_view value) {
    if (value == "true") return true;
    if (value == "false") return false;
    return fail(Error::InvalidBoolean);
}

base::Result<bool> liveField(App& app, std::string_view name, std::string_view value) {
    const bool footprint = name == "chart.footprint";
    const bool volatility = name.starts_with("volatility.");
    if (!footprint && !volatility && !name.starts_with("live.") && !name.starts_with("radar.")) return false;
    workspace::Pane* pane = pane_actions::focusedPane(app);
    if (!pane) return fail(Error::NoFocusedPane);
    if (footprint) {
        TRY(setFootprint(app, *pane, value));
    } else if (volatility) {
        TRY(setVolatility(app, *pane, name, value));
    } else {
        TRY(setLiveMarkets(app, *pane, name, value));
    }
    return true;
}

} // namespace app::rpc::live
