// The Markets section of the crypto pane: the filtered venue markets in venue order with their
// live row data and change pulses, the filter and refresh controls, and the market interest that
// decides which tickers the venue subscriptions follow.
#include "app/crypto/panes/panes_draw.hpp"

#include "app/crypto/action_ids.hpp"
#include "app/crypto/panes/market_views_draw.hpp"
#include "app/crypto/panes/painter.hpp"
#include "base/ascii.hpp"
#include "boundary/kesto.h"

#include <algorithm>
#include <cmath>

namespace app::crypto::crypto_ui {
namespace {

using ui::Font;
using ui::Weight;

constexpr double listTop = 165;
constexpr double rowTop = 170;
constexpr double rowBox = 47;
constexpr double bottomInset = 8;
constexpr std::size_t detailCapacity = 511;

bool passes(const trading::crypto_model::Market& market, bool optionsOnly, std::string_view filter) {
    return market.active && (!optionsOnly || market.option) &&
           base::ascii::containsIgnoringCase(market.name.view(), filter);
}

std::string number(const std::optional<double>& value, unsigned digits) {
    return ui::text_fit::number(value, digits);
}

std::optional<double> scaled(const std::optional<double>& value, double factor) {
    return value ? std::optional<double>{*value * factor} : std::nullopt;
}

// What a pulse compares: the network, the source and the twelve values, not the quote's age or
// timestamp, which move with every frame.
bool sameQuote(const MarketDataView& a, const MarketDataView& b) {
    return a.network == b.network && a.source == b.source && a.bid == b.bid && a.ask == b.ask &&
           a.mark == b.mark && a.change_percent == b.change_percent && a.iv == b.iv && a.delta == b.delta &&
           a.gamma == b.gamma && a.theta == b.theta && a.vega == b.vega &&
           a.day_volume_usd == b.day_volume_usd && a.open_interest == b.open_interest &&
           a.funding_rate == b.funding_rate;
}

// The row's change pulse; true when a flash was started or is still running.
bool pulse(App& app, const trading::crypto_model::Market& market, const MarketDataView& view, ui::Rect row,
           double now, bool reduceMotion) {
    State& s = app.cryptoUi;
    const Venue venue = app.crypto.venue;
    MarketPulse* found = nullptr;
    MarketPulse* oldest = &s.pulses[0];
    for (MarketPulse& slot : s.pulses) {
        if (slot.used && slot.venue == venue && slot.view.network == view.network &&
            slot.name.view() == market.name.view()) {
            found = &slot;
            break;
        }
        if (slot.last_seen < oldest->last_seen) oldest = &slot;
    }
    if (!found) {
        *oldest = MarketPulse{};
        oldest->used = true;
        oldest->venue = venue;
        oldest->view = view;
        oldest->last_seen = now;
        (void)oldest->name.set(market.name.view());
        return false;
    }
    if (found->view.fresh && view.fresh && !sameQuote(found->view, view)) {
        found->pulse_start = now;
        found->direction = found->view.mark && view.mark && *view.mark < *found->view.mark ? -1 : 1;
    }
    found->view = view;
    found->last_seen = now;
    if (found->pulse_start <= 0 || reduceMotion || now - found->pulse_start >= pulseSeconds) return false;
    const ui::theme::Palette& p = app.ui.palette;
    const ui::Color32 color = found->direction < 0 ? p.negative : p.positive;
    const auto alpha = static_cast<ui::Color32>(std::lround((color & 0xFF) * 0.1));
    const double s_ = app.ui.verticalScale;
    kesto_flash((color & 0xFFFFFF00u) | alpha, row.x, row.y * s_, row.w, row.h * s_, 3, found->pulse_start,
                pulseSeconds);
    return true;
}

std::string quoteText(const MarketDataView& v, bool derive, double w) {
    if (derive)
        return w >= 460 ? number(v.bid, 4) + " / " + number(v.ask, 4) + " \u00B7 " + number(v.mark, 4)
                        : number(v.mark, 4);
    if (v.change_percent) return number(v.mark, 4) + "  " + paint::fixed(*v.change_percent, 2) + "%";
    return number(v.mark, 4);
}

std::string detailText(const MarketDataView& v, bool derive, double w) {
    std::string line;
    if (!derive)
        line = "24h vol $" + number(v.day_volume_usd, 0) + "  OI " + number(v.open_interest, 2) +
               "  Funding/h " + number(scaled(v.funding_rate, 100), 4) + "%";
    else {
        line = "IV " + number(scaled(v.iv, 100), 1) + "%  \u0394 " + number(v.delta, 3) + "  \u0393 " +
               number(v.gamma, 5);
        if (w >= 580) line += "  \u0398 " + number(v.theta, 3) + "  Vega " + number(v.vega, 3);
    }
    return line.size() <= detailCapacity ? line : std::string{paint::dash};
}

} // namespace

std::size_t filteredInto(const App& app, std::uint64_t start, bool optionsOnly,
                         std::span<std::uint64_t> out) {
    const Controller& c = app.crypto;
    const std::string_view filter = app.cryptoUi.marketFilter.view();
    std::size_t written = 0;
    std::uint64_t passing = 0;
    for (std::size_t i = 0; i < c.market_data.markets.size() && written < out.size(); ++i) {
        if (!passes(c.market_data.markets[i], optionsOnly, filter)) continue;
        if (passing++ >= start) out[written++] = i;
    }
    return written;
}

std::size_t filteredFrom(App& app, std::uint64_t start) {
    State& s = app.cryptoUi;
    s.visibleRows.resize(visibleRowCapacity);
    const std::size_t count = filteredInto(app, start, s.optionsOnly, s.visibleRows);
    s.visibleRows.resize(count);
    return count;
}

std::uint64_t filteredCount(const App& app) {
    const Controller& c = app.crypto;
    const State& s = app.cryptoUi;
    return static_cast<std::uint64_t>(
        std::count_if(c.market_data.markets.begin(), c.market_data.markets.end(), [&](const auto& market) {
            return passes(market, s.optionsOnly, s.marketFilter.view());
        }));
}

std::size_t collectMarketInterest(App& app, const workspace::Pane& pane, std::span<std::uint64_t> out,
                                  double height) {
    out = out.first(std::min(out.size(), interestCapacity));
    bool optionsOnly = false;
    switch (pane.kind) {
    case workspace::PaneKind::markets:
        break;
    case workspace::PaneKind::options:
        optionsOnly = true;
        break;
    case workspace::PaneKind::portfolio: {
        if (!pane.portfolio) return 0;
        const auto record = pane_preferences::readTrading(*pane.portfolio, app.registry.count());
        if (!record) return 0;
        if (record->view == pane_preferences::TradingView::crypto_options)
            optionsOnly = true;
        else if (record->view != pane_preferences::TradingView::markets)
            return 0;
        break;
    }
    case workspace::PaneKind::volatility: {
        const auto grid = market_views::volatilityGrid(app, pane, height);
        std::size_t n = 0;
        for (std::uint64_t r = 0; r < grid.shownStrikeCount; ++r)
            for (std::uint64_t e = 0; e < grid.shownExpiryCount && n < out.size(); ++e)
                if (grid.cells[r][e].present) out[n++] = grid.cells[r][e].marketIndex;
        return n;
    }
    default:
        return 0;
    }
    if (height <= 173) return 0;
    const auto count = std::min<std::size_t>(
        static_cast<std::size_t>(std::ceil((height - listTop) / marketPitch)) + 1, out.size());
    return filteredInto(app, pane.scroll / static_cast<std::uint64_t>(marketPitch), optionsOnly,
                        out.first(count));
}

void marketList(App& app, double w, double h) {
    const Controller& c = app.crypto;
    State& s = app.cryptoUi;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    const bool derive = c.venue == Venue::derive;

    ink.text(Font::sans, Weight::medium, p.text, s.optionsOnly ? "Options" : "Markets", 20, 18, 18);
    if (w >= 340) {
        const bool live = derive ? c.network == trading::order_journal::VenueNetwork::live
                                 : app.view.marketDataNetwork == DataNetwork::live;
        ink.textRight(Font::mono, Weight::medium, p.secondaryText,
                      app.session.offline ? "Offline"
                      : live              ? "Live"
                                          : "Testnet",
                      w - 24, 23, 10);
    }
    if (derive) {
        constexpr std::array<std::string_view, 2> labels = {"All markets", "Options"};
        ink.choice(id::allMarkets, labels, s.optionsOnly ? 1 : 0,
                   {20, 55, std::min(w - 40, 260.0), buttonHeight});
    } else {
        dexChoice(app, 20, 55, std::max(w - 40, 1.0));
    }
    ink.input(id::market, s.marketFilter.view(), "Search markets", {20, 96, std::max(w - 150, 1.0), 28});
    button(app, id::refreshMarkets, "Refresh", false, w - 115, 96, 95);
    ink.text(Font::mono, Weight::medium, p.secondaryText, "MARKET", 20, 145, 10);
    ink.textRight(Font::mono, Weight::medium, p.secondaryText,
                  derive ? "BID / ASK \u00B7 MARK" : "MARK / 24H", w - 24, 145, 10);

    const double now = app.clock.mediaSeconds();
    const bool reduceMotion = kesto_reduce_motion() != 0;
    ink.clip({12, listTop, std::max(w - 24, 1.0), std::max(h - 173, 1.0)});
    const std::uint64_t scroll = app.panes.bound.listOffset;
    const std::size_t count = filteredFrom(app, scroll / static_cast<std::uint64_t>(marketPitch));
    const std::optional<std::size_t> selected = c.market_data.selected;
    bool flashing = false;
    const double rowWidth = std::max(w - 32, 1.0);
    for (std::size_t k = 0; k < count; ++k) {
        const double y = rowTop - static_cast<double>(scroll % static_cast<std::uint64_t>(marketPitch)) +
                         marketPitch * static_cast<double>(k);
        if (y >= h - bottomInset) break;
        const std::uint64_t index = s.visibleRows[k];
        const trading::crypto_model::Market& market = c.market_data.markets[index];
        const MarketDataView view = market_views::marketData(app, index);
        const ui::Rect row{16, y, rowWidth, rowBox};
        const bool isSelected = selected && *selected == index;
        if (y >= listTop && y + rowBox <= h - bottomInset)
            ui::draw::button(app.ui, ui::surface::workspace, id::marketRow + static_cast<ui::ActionId>(k),
                             market.name.view(), isSelected ? ui::style::selected : ui::style::none, row);
        const ui::HoverPoint& hover = app.ui.hover;
        const double hx = hover.x - app.ui.scope.x, hy = hover.y - app.ui.scope.y;
        const bool hovered = hover.valid && hover.surface == app.ui.surface && hx >= row.x &&
                             hx < row.x + row.w && hy >= y && hy < y + rowBox;
        if (isSelected || hovered) ink.fill(p.accentTint, row, 3);
        flashing = pulse(app, market, view, row, now, reduceMotion) || flashing;

        // The name may run into the quote's half while the quote leaves room: in a narrow pane an
        // option's name would otherwise lose the strike and the call or put letter that tell rows
        // apart.
        const std::string quote = quoteText(view, derive, w);
        const double quoteLeft = w - 24 - ink.width(Font::mono, Weight::regular, quote, 10);
        const double nameWidth = std::max(0.49 * w - 32, quoteLeft - 12 - 24);
        ink.clip({24, y, std::max(nameWidth, 1.0), 24});
        ink.text(Font::mono, Weight::regular, p.text, market.name.view(), 24, y + 5, 11);
        ink.unclip();
        ink.clip({0.49 * w, y, std::max(0.51 * w - 24, 1.0), 24});
        const ui::Color32 quoteColor = !view.fresh                                       ? p.secondaryText
                                       : view.change_percent && *view.change_percent < 0 ? p.negative
                                                                                         : p.positive;
        ink.textRight(Font::mono, Weight::regular, quoteColor, quote, w - 24, y + 5, 10);
        ink.unclip();
        ink.clip({24, y + 24, std::max(w - 48, 1.0), 20});
        ink.text(Font::mono, Weight::regular, p.secondaryText, detailText(view, derive, w), 24, y + 27, 9);
        ink.unclip();
    }
    ink.unclip();
    const std::uint64_t total = filteredCount(app);
    if (total == 0) {
        const bool loading = std::any_of(c.pending.begin(), c.pending.end(), [&](const Request& request) {
            return request.generation == c.generation && request.kind < RequestKind::optionTickers;
        });
        const std::string_view empty = app.session.offline ? offlineNoLiveData
                                       : loading           ? "Loading markets\u2026"
                                                           : "No matching markets";
        ink.text(Font::sans, Weight::regular, p.secondaryText, empty, 24, 182, 12);
    }
    const double v = std::max(h - 178, 0.0);
    ui::draw::scrollbar(app.ui, ui::ScrollbarKind::cryptoTicket, ui::Axis::vertical, p.mutedText,
                        {w - 10, listTop, 8, v}, static_cast<double>(scroll),
                        std::max(marketPitch * static_cast<double>(total) - v, 0.0), v);
    if (flashing) kesto_redraw_after(16);
}

} // namespace app::crypto::crypto_ui
