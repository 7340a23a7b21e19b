// The Markets section of the crypto pane: the filtered venue markets in venue order with their
// live row data and change pulses, the filter and refresh controls, and the market interest that
// decides which tickers the venue subscriptions follow.
#include "app/crypto/panes/panes_draw.hpp"

#include "app/crypto/panes/market_views_draw.hpp"
#include "app/crypto/panes/painter.hpp"
#include "base/ascii.hpp"
#include "boundary/action_offsets.hpp"
#include "boundary/kesto.h"

#include <algorithm>
#include <cmath>

namespace app::crypto::crypto_ui {
namespace {

using namespace paint::measures;

using action_range::CryptoPane;
using ui::Font;
using ui::Weight;

constexpr double listTop = 165;
constexpr double rowTop = 170;
constexpr double rowBox = 47;
constexpr double bottomInset = 8;
constexpr std::size_t detailCapacity = 511;
// The list's clip ends this far above the pane's bottom, so a pane no taller shows no rows.
constexpr double listChrome = listTop + bottomInset;
constexpr double nameSize = 11;
constexpr double detailSize = 9;

// A row's change pulse: a faint wash of the direction's colour over the row's face.
constexpr double pulseAlphaShare = 0.1;
constexpr double rowRadius = 3;
constexpr std::uint32_t pulseRedrawMs = 16;

// The figures of a row: prices, percents and the Greeks to these digits.
constexpr unsigned priceDigits = 4;
constexpr int changeDigits = 2;
constexpr unsigned volumeDigits = 0;
constexpr unsigned interestDigits = 2;
constexpr unsigned fundingDigits = 4;
constexpr unsigned ivDigits = 1;
constexpr unsigned greekDigits = 3;
constexpr unsigned gammaDigits = 5;
// The bid and ask, and theta and vega, join a row on a pane at least this wide.
constexpr double quotesWidth = 460;
constexpr double greeksWidth = 580;

// The header: the title with the network at its right, the venue choice, then the search field
// with the refresh button, and the columns' captions.
constexpr double titleSize = 18;
constexpr double networkShownWidth = 340;
constexpr double networkTop = 23;
constexpr double choiceTop = 55;
constexpr double maxChoiceWidth = 260;
constexpr double searchTop = 96;
constexpr double searchHeight = 28;
constexpr double searchReserve = 150;
constexpr double refreshRight = 115;
constexpr double refreshWidth = 95;
constexpr double captionTop = 145;

// A row: its face inset from the margin, the name and the quote on its first line with the
// quote's half starting at a share of the width, and the details under them.
constexpr double rowInset = 16;
constexpr double rowChrome = 32;
constexpr double textInset = 24;
constexpr double textTop = 5;
constexpr double lineHeight = 24;
constexpr double quoteShare = 0.49;
// The name keeps this gap before the quote, and may reach this close to the quote's half.
constexpr double nameGap = 12;
constexpr double nameReserve = 32;
constexpr double detailsTop = 27;
constexpr double detailsHeight = 20;
constexpr double emptyTop = 182;
constexpr double scrollbarRight = 10;
constexpr double scrollbarWidth = 8;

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
    const double s_ = app.ui.verticalScale;
    kesto_flash(ui::fade(color, pulseAlphaShare), row.x, row.y * s_, row.w, row.h * s_, rowRadius,
                found->pulse_start, pulseSeconds);
    return true;
}

std::string quoteText(const MarketDataView& v, bool derive, double w) {
    if (derive)
        return w >= quotesWidth ? number(v.bid, priceDigits) + " / " + number(v.ask, priceDigits) +
                                      " \u00B7 " + number(v.mark, priceDigits)
                                : number(v.mark, priceDigits);
    if (v.change_percent)
        return number(v.mark, priceDigits) + "  " + paint::fixed(*v.change_percent, changeDigits) + "%";
    return number(v.mark, priceDigits);
}

std::string detailText(const MarketDataView& v, bool derive, double w) {
    std::string line;
    if (!derive)
        line = "24h vol $" + number(v.day_volume_usd, volumeDigits) + "  OI " +
               number(v.open_interest, interestDigits) + "  Funding/h " +
               number(scaled(v.funding_rate, percent), fundingDigits) + "%";
    else {
        line = "IV " + number(scaled(v.iv, percent), ivDigits) + "%  \u0394 " + number(v.delta, greekDigits) +
               "  \u0393 " + number(v.gamma, gammaDigits);
        if (w >= greeksWidth)
            line += "  \u0398 " + number(v.theta, greekDigits) + "  Vega " + number(v.vega, greekDigits);
    }
    return line.size() <= detailCapacity ? line : std::string{paint::dash};
}

} // namespace

std::size_t filteredInto(const App& app, std::uint64_t start, bool optionsOnly,
                         std::span<std::uint64_t> out) {
    const Controller& c = app.crypto;
    const std::string_view filter = c.market_filter.view();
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
            return passes(market, s.optionsOnly, c.market_filter.view());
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
    if (height <= listChrome) return 0;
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

    ink.text(Font::sans, Weight::medium, p.text, s.optionsOnly ? "Options" : "Markets", margin, titleTop,
             titleSize);
    if (w >= networkShownWidth) {
        const bool live =
            derive ? c.network == trading::order_journal::VenueNetwork::live : app.view.liveNetwork();
        ink.textRight(Font::mono, Weight::medium, p.secondaryText,
                      app.session.offline ? "Offline"
                      : live              ? "Live"
                                          : "Testnet",
                      w - textInset, networkTop, captionSize);
    }
    if (derive) {
        constexpr std::array<std::string_view, 2> labels = {"All markets", "Options"};
        ink.choice(action_range::id(CryptoPane::allMarkets), labels, s.optionsOnly ? 1 : 0,
                   {margin, choiceTop, std::min(w - 2.0 * margin, maxChoiceWidth), buttonHeight});
    } else {
        dexChoice(app, margin, choiceTop, std::max(w - 2.0 * margin, 1.0));
    }
    ink.input(action_range::id(CryptoPane::market), c.market_filter.view(), "Search markets",
              {margin, searchTop, std::max(w - searchReserve, 1.0), searchHeight});
    button(app, action_range::id(CryptoPane::refreshMarkets), "Refresh", false, w - refreshRight, searchTop,
           refreshWidth);
    ink.text(Font::mono, Weight::medium, p.secondaryText, "MARKET", margin, captionTop, captionSize);
    ink.textRight(Font::mono, Weight::medium, p.secondaryText,
                  derive ? "BID / ASK \u00B7 MARK" : "MARK / 24H", w - textInset, captionTop, captionSize);

    const double now = app.clock.mediaSeconds();
    const bool reduceMotion = kesto_reduce_motion() != 0;
    ink.clip({innerMargin, listTop, std::max(w - 2.0 * innerMargin, 1.0), std::max(h - listChrome, 1.0)});
    const std::uint64_t scroll = app.panes.bound.listOffset;
    const std::size_t count = filteredFrom(app, scroll / static_cast<std::uint64_t>(marketPitch));
    const std::optional<std::size_t> selected = c.market_data.selected;
    bool flashing = false;
    const double rowWidth = std::max(w - rowChrome, 1.0);
    for (std::size_t k = 0; k < count; ++k) {
        const double y = rowTop - static_cast<double>(scroll % static_cast<std::uint64_t>(marketPitch)) +
                         marketPitch * static_cast<double>(k);
        if (y >= h - bottomInset) break;
        const std::uint64_t index = s.visibleRows[k];
        const trading::crypto_model::Market& market = c.market_data.markets[index];
        const MarketDataView view = market_views::marketData(app, index);
        const ui::Rect row{rowInset, y, rowWidth, rowBox};
        const bool isSelected = selected && *selected == index;
        if (y >= listTop && y + rowBox <= h - bottomInset)
            ui::draw::button(app.ui, ui::surface::workspace,
                             action_range::id(CryptoPane::marketRow) + static_cast<ui::ActionId>(k),
                             market.name.view(), isSelected ? ui::style::selected : ui::style::none, row);
        const ui::HoverPoint& hover = app.ui.hover;
        const double hx = hover.x - app.ui.scope.x, hy = hover.y - app.ui.scope.y;
        const bool hovered = hover.valid && hover.surface == app.ui.surface && hx >= row.x &&
                             hx < row.x + row.w && hy >= y && hy < y + rowBox;
        if (isSelected || hovered) ink.fill(p.accentTint, row, rowRadius);
        flashing = pulse(app, market, view, row, now, reduceMotion) || flashing;

        // The name may run into the quote's half while the quote leaves room: in a narrow pane an
        // option's name would otherwise lose the strike and the call or put letter that tell rows
        // apart.
        const std::string quote = quoteText(view, derive, w);
        const double quoteRight = w - textInset;
        const double quoteLeft = quoteRight - ink.width(Font::mono, Weight::regular, quote, captionSize);
        const double nameWidth = std::max(quoteShare * w - nameReserve, quoteLeft - nameGap - textInset);
        ink.clip({textInset, y, std::max(nameWidth, 1.0), lineHeight});
        ink.text(Font::mono, Weight::regular, p.text, market.name.view(), textInset, y + textTop, nameSize);
        ink.unclip();
        ink.clip({quoteShare * w, y, std::max((1 - quoteShare) * w - textInset, 1.0), lineHeight});
        const ui::Color32 quoteColor = !view.fresh                                       ? p.secondaryText
                                       : view.change_percent && *view.change_percent < 0 ? p.negative
                                                                                         : p.positive;
        ink.textRight(Font::mono, Weight::regular, quoteColor, quote, quoteRight, y + textTop, captionSize);
        ink.unclip();
        ink.clip({textInset, y + lineHeight, std::max(w - 2.0 * textInset, 1.0), detailsHeight});
        ink.text(Font::mono, Weight::regular, p.secondaryText, detailText(view, derive, w), textInset,
                 y + detailsTop, detailSize);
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
        ink.text(Font::sans, Weight::regular, p.secondaryText, empty, textInset, emptyTop, messageSize);
    }
    const double v = std::max(h - marketListTop, 0.0);
    ui::draw::scrollbar(app.ui, ui::ScrollbarKind::cryptoTicket, ui::Axis::vertical, p.mutedText,
                        {w - scrollbarRight, listTop, scrollbarWidth, v}, static_cast<double>(scroll),
                        std::max(marketPitch * static_cast<double>(total) - v, 0.0), v);
    if (flashing) kesto_redraw_after(pulseRedrawMs);
}

} // namespace app::crypto::crypto_ui
