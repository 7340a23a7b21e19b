#include "app/crypto/panes/panes_draw.hpp"

#include "app/crypto/markets.hpp"
#include "app/crypto/panes/market_views_draw.hpp"
#include "app/crypto/panes/painter.hpp"
#include "app/docking/pane_preferences.hpp"
#include "app/markets/book_panel.hpp"
#include "app/shell/app.hpp"
#include "boundary/action_offsets.hpp"
#include "json/record.hpp"

#include <algorithm>
#include <cmath>

namespace app::crypto::crypto_ui {
namespace {

using namespace paint::measures;

using action_range::CryptoPane;
using commands::CryptoView;
using pane_preferences::TradingView;
using ui::Font;
using ui::Weight;

constexpr std::array<std::string_view, 5> modeLabels = {"Trade", "Positions", "Open orders", "Markets",
                                                        "Activity"};
constexpr std::string_view nativeDex = "Hyperliquid native perps";
constexpr std::string_view statisticsUnavailable = "Market statistics unavailable";

constexpr double listBottomInset = 12;

// The body's narrower margin inside the scrolled band.
constexpr double bodyInset = 12;
// The header: the market's name, its mark under it and the day's statistics under that.
constexpr double titleSize = 18;
constexpr double markTop = 49;
constexpr double markSize = 16;
constexpr int markDigits = 5;
constexpr double statisticsTop = 70;
constexpr double statisticsSize = 10;
constexpr int changeDigits = 2;
constexpr int fundingDigits = 4;
// The venue's market choice at the header's right, on a wide pane.
constexpr double dexChoiceRight = 330;
constexpr double dexChoiceWidth = 305;
constexpr double modeSwitchTop = 94;
constexpr double modeSwitchHeight = 28;
// The band ends this far above the pane's bottom; the body's clip and page leave this much in all.
constexpr double bandBottomInset = 10;
constexpr double bodyChrome = 145;
// Beside the ticket on a wide pane: the chart, and the ticket's column at the right.
constexpr double chartRight = 340;
constexpr double chartChrome = 161;
constexpr double ticketRight = 300;
constexpr double ticketWidth = 275;
constexpr double scrollbarRight = 12;
constexpr double scrollbarWidth = 10;
// A button's label: its inset, its top and the clip inside the face.
constexpr double buttonLabelInset = 8;
constexpr double buttonLabelTop = 7;
constexpr double buttonClipTop = 3;
constexpr double buttonClipHeight = 21;
constexpr double buttonLabelSize = 11;

double scrollMaximum(const App& app, double h) {
    switch (app.commands.cryptoView) {
    case CryptoView::summary:
        return std::max(app.cryptoUi.tradeContentHeight - h, 0.0);
    case CryptoView::markets:
        return std::max(
            marketPitch * static_cast<double>(filteredCount(app)) - std::max(h - marketListTop, 0.0), 0.0);
    case CryptoView::positions:
    case CryptoView::orders:
    case CryptoView::activity: {
        const double pitch = app.commands.cryptoView == CryptoView::positions ? positionPitch
                             : app.commands.cryptoView == CryptoView::orders  ? orderPitch
                                                                              : fillPitch;
        const bool short_ = h < shortPane;
        const double header = short_ ? shortHeader : 0;
        const double visible = std::max(h - listBottomInset - (short_ ? bandTop : tallListTop), 0.0);
        return std::max(header + static_cast<double>(accountRowCount(app)) * pitch - visible, 0.0);
    }
    case CryptoView::book:
        return 0;
    }
    return 0;
}

void header(App& app, const paint::Ink& ink, double w) {
    const Controller& c = app.crypto;
    const auto& palette = ink.palette();
    const trading::crypto_model::Market* market = markets::selectedMarket(c);
    const std::string_view title = market                          ? market->name.view()
                                   : c.venue == Venue::hyperliquid ? std::string_view{"HYPERLIQUID"}
                                                                   : std::string_view{"DERIVE OPTIONS"};
    ink.text(Font::mono, Weight::medium, palette.text, title, margin, titleTop, titleSize);
    if (!market) return;
    ink.text(Font::mono, Weight::medium, palette.text, paint::fixed(market->mark, markDigits), margin,
             markTop, markSize);
    // Funding and the day's change are the perpetual venue's statistics.
    if (c.venue != Venue::hyperliquid) return;
    const bool up = market->changePercent >= 0;
    std::string line;
    if (std::isfinite(market->changePercent) && std::isfinite(market->funding))
        line = paint::fixed(market->changePercent, changeDigits) + "%  Funding " +
               paint::fixed(market->funding * percent, fundingDigits) + "%";
    else
        line = statisticsUnavailable;
    ink.fitted(Weight::regular, up ? palette.positive : palette.negative, line, margin, statisticsTop,
               std::max(w - 2.0 * margin, 1.0), statisticsSize);
    (void)app;
}

TradingView viewOf(const App& app, CryptoView mode) {
    switch (mode) {
    case CryptoView::summary:
        return TradingView::summary;
    case CryptoView::positions:
        return TradingView::positions;
    case CryptoView::orders:
        return TradingView::orders;
    case CryptoView::markets:
        return app.cryptoUi.optionsOnly ? TradingView::crypto_options : TradingView::markets;
    case CryptoView::activity:
        return TradingView::activity;
    case CryptoView::book:
        return TradingView::book;
    }
    return TradingView::summary;
}

} // namespace

void button(App& app, ui::ActionId id, std::string_view label, bool active, double x, double y, double w) {
    if (!app.cryptoUi.band.holds(y, buttonHeight)) return;
    w = std::max(w, 1.0);
    const ui::Rect face{x, y, w, buttonHeight};
    const double offset = ui::draw::buttonFace(
        app.ui, id, active ? ui::draw::ButtonState::selected : ui::draw::ButtonState::normal, face);
    const paint::Ink ink{app};
    ink.clip({x + buttonLabelInset, y + buttonClipTop, std::max(w - 2.0 * buttonLabelInset, 1.0),
              buttonClipHeight});
    ink.text(Font::sans, Weight::regular, active ? ink.palette().accent : ink.palette().text, label,
             x + buttonLabelInset, y + buttonLabelTop + offset, buttonLabelSize);
    ink.unclip();
    ui::draw::button(app.ui, ui::surface::workspace, id, label,
                     active ? ui::style::selected : ui::style::none, face);
}

void dexChoice(App& app, double x, double y, double w) {
    const Controller& c = app.crypto;
    if (c.venue != Venue::hyperliquid || c.market_data.dexs.empty()) return;
    std::vector<std::string_view> labels;
    labels.reserve(c.market_data.dexs.size());
    labels.push_back(nativeDex);
    for (std::size_t i = 1; i < c.market_data.dexs.size(); ++i)
        labels.push_back(c.market_data.dexs[i].view());
    const paint::Ink ink{app};
    ink.choice(action_range::id(CryptoPane::firstDex), labels, static_cast<std::int32_t>(c.market_data.dex),
               {x, y, w, buttonHeight});
}

void scrollPortfolio(App& app, double height, double delta) {
    if (!std::isfinite(delta)) return;
    const double maximum = scrollMaximum(app, height);
    const double moved = std::clamp(static_cast<double>(app.panes.bound.listOffset) + delta, 0.0, maximum);
    app.panes.bound.listOffset = static_cast<std::uint64_t>(moved);
}

bool wheel(App& app, const workspace::Pane& pane, double height, double delta) {
    switch (pane.kind) {
    case workspace::PaneKind::markets:
    case workspace::PaneKind::options:
    case workspace::PaneKind::portfolio:
        scrollPortfolio(app, height, delta);
        return true;
    case workspace::PaneKind::volatility: {
        if (!std::isfinite(delta)) return true;
        // Whole strike rows past the last one shown scroll; the grid's rows follow the offset.
        const auto grid = market_views::volatilityGrid(app, pane, height);
        const double rows =
            static_cast<double>(grid.totalStrikes - std::min(grid.totalStrikes, grid.shownStrikeCount));
        const double maximum = rows * strikeRowHeight;
        const double moved =
            std::clamp(static_cast<double>(app.panes.bound.listOffset) + delta, 0.0, maximum);
        app.panes.bound.listOffset = static_cast<std::uint64_t>(moved);
        return true;
    }
    default:
        return false;
    }
}

void bindPane(App& app, const workspace::Pane& pane) {
    State& s = app.cryptoUi;
    switch (pane.kind) {
    case workspace::PaneKind::markets:
    case workspace::PaneKind::options:
        app.commands.cryptoView = CryptoView::markets;
        s.optionsOnly = pane.kind == workspace::PaneKind::options;
        return;
    case workspace::PaneKind::portfolio:
        break;
    default:
        return;
    }
    if (!pane.portfolio) return;
    const base::Result<pane_preferences::Trading> record =
        pane_preferences::readTrading(*pane.portfolio, app.registry.count());
    if (!record) return;
    switch (record->view) {
    case TradingView::summary:
    case TradingView::accounts:
    case TradingView::ticket:
        app.commands.cryptoView = CryptoView::summary;
        break;
    case TradingView::positions:
        app.commands.cryptoView = CryptoView::positions;
        break;
    case TradingView::orders:
        app.commands.cryptoView = CryptoView::orders;
        break;
    case TradingView::activity:
        app.commands.cryptoView = CryptoView::activity;
        break;
    case TradingView::markets:
    case TradingView::crypto_options:
        app.commands.cryptoView = CryptoView::markets;
        s.optionsOnly = record->view == TradingView::crypto_options;
        break;
    case TradingView::book:
        app.commands.cryptoView = CryptoView::book;
        break;
    }
}

void syncPane(App& app, workspace::Pane& pane) {
    if (pane.kind != workspace::PaneKind::portfolio) return;
    pane_preferences::Trading record;
    if (pane.portfolio) {
        base::Result<pane_preferences::Trading> stored =
            pane_preferences::readTrading(*pane.portfolio, app.registry.count());
        if (!stored) return;
        record = *stored;
    }
    const TradingView view = viewOf(app, app.commands.cryptoView);
    if (pane.portfolio && record.view == view) return;
    record.view = view;
    if (base::Result<json::Value> value = json::parse(json::writeRecordText(record)))
        pane.portfolio = std::move(*value);
}

void draw(App& app, double w, double h) {
    scrollPortfolio(app, h, 0);
    const CryptoView mode = app.commands.cryptoView;
    // The book section is the venue book panel over the whole body.
    if (mode == CryptoView::book) return panes::book_panel::draw(app, w, h);
    if (mode == CryptoView::markets) return marketList(app, w, h);

    const paint::Ink ink{app};
    State& s = app.cryptoUi;
    header(app, ink, w);
    if (w >= wideTrade) dexChoice(app, w - dexChoiceRight, margin, dexChoiceWidth);
    ink.choice(action_range::id(CryptoPane::modeSwitch), modeLabels, static_cast<std::int32_t>(mode),
               {margin, modeSwitchTop, std::max(w - 2.0 * margin, 1.0), modeSwitchHeight});

    s.band = {bandTop, h - bandBottomInset, true};
    const double page = std::max(h - bodyChrome, 1.0);
    ink.clip({bodyInset, bandTop, std::max(w - 2.0 * bodyInset, 1.0), page});
    const double offset = static_cast<double>(app.panes.bound.listOffset);
    const Controller& c = app.crypto;
    switch (mode) {
    case CryptoView::summary:
        if (w >= wideTrade) {
            if (c.venue == Venue::derive)
                deriveDetails(app);
            else
                chart(app, w - chartRight, h - chartChrome);
            ticket(app, w - ticketRight, tradeTop - offset, ticketWidth);
        } else {
            ticket(app, margin, tradeTop - offset, std::max(w - 2.0 * margin, 1.0));
        }
        break;
    case CryptoView::positions:
        positions(app, false, false, w, h);
        break;
    case CryptoView::orders:
        positions(app, true, false, w, h);
        break;
    case CryptoView::activity:
        positions(app, false, true, w, h);
        break;
    default:
        break;
    }
    ink.unclip();
    if (mode == CryptoView::summary) {
        ui::draw::scrollbar(app.ui, ui::ScrollbarKind::cryptoTicket, ui::Axis::vertical,
                            ink.palette().mutedText, {w - scrollbarRight, bandTop, scrollbarWidth, page},
                            offset, std::max(s.tradeContentHeight - h, 0.0), page);
    }
    s.band = {};
}

} // namespace app::crypto::crypto_ui
