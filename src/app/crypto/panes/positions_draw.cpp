// The account sections of the crypto pane: positions with their live mark estimate, open orders
// with a "Review cancel…" button each, and fills, drawn straight from the venue's documents.
#include "app/crypto/panes/panes_draw.hpp"

#include "app/crypto/panes/market_views_draw.hpp"
#include "app/crypto/panes/painter.hpp"
#include "app/crypto/venue_stream_account.hpp"
#include "boundary/action_offsets.hpp"

#include <algorithm>
#include <cmath>

namespace app::crypto::crypto_ui {
namespace {

using namespace paint::measures;

using action_range::CryptoPane;
using commands::CryptoView;
using ui::Font;
using ui::Weight;

constexpr ui::ActionId refreshId = action_range::id(CryptoPane::refreshAccount);
constexpr ui::ActionId cancelId = action_range::id(CryptoPane::cancelRow);
constexpr double listInset = 12;
constexpr std::size_t maxOrderIdBytes = 127;
constexpr std::size_t orderIdCapacity = 128;
// The text sizes of a row's details and the heading and of a position's lead line and the
// messages, and the buttons' width.
constexpr double smallSize = 10;
constexpr double leadSize = 12;
constexpr double buttonWidth = 170;
// An order row: its line, the details under it and the cancel button under those.
constexpr double orderDetailsTop = 20;
constexpr double cancelTop = 40;
// A position row: its line, the margin line under it and the estimate under that.
constexpr double positionMarginTop = 22;
constexpr double positionEstimateTop = 44;
constexpr int estimateDigits = 2;
// The list's header: the refresh button, the account summary, the wallet hint and the heading.
constexpr double refreshTop = 175;
constexpr double summaryTop = 215;
constexpr double walletHintTop = 235;
constexpr double headingTop = 257;
constexpr double scrollbarRight = 10;
constexpr double scrollbarWidth = 8;

std::string text(const json::Value& row, std::string_view key) {
    return std::string{json::memberText(row, key)};
}

const json::Array* positionList(const Controller& c) {
    if (!c.portfolio.account || !c.portfolio.account->isObject()) return nullptr;
    return json::memberOrNull(*c.portfolio.account, c.venue == Venue::derive ? "positions" : "assetPositions")
        .asArray();
}

const json::Array* arrayOf(const std::optional<json::Value>& document) {
    return document ? document->asArray() : nullptr;
}

// An order id: a string as it stands, a non-negative integer in decimal; empty otherwise.
std::string rowId(const json::Value& row, std::string_view key) {
    const json::Value& value = json::memberOrNull(row, key);
    if (const std::string* s = value.asString()) return *s;
    if (value.asInteger() || value.asNumberText())
        if (const auto n = json::integer(value)) return std::to_string(*n);
    return {};
}

bool usableId(std::string_view id) {
    return !id.empty() && trading::order_journal::Text<orderIdCapacity>::from(id).has_value() &&
           id.size() <= maxOrderIdBytes;
}

bool sharedCollateral(std::uint8_t mode) { return mode == unifiedAccount || mode == portfolioMargin; }

// The spot balance backing a shared-collateral account, when the venue reported exactly one.
std::optional<CollateralBalance> collateralBalance(const Controller& c) {
    const json::Value* entry = venue_stream::collateralBalance(c);
    if (entry == nullptr) return std::nullopt;
    // A decimal string stands as the venue wrote it; a JSON number in its shortest form.
    const auto amount = [entry](std::string_view key) {
        const json::Value& value = json::memberOrNull(*entry, key);
        const std::string* text = value.asString();
        return text != nullptr ? *text : fmt::format("{}", *json::number(value));
    };
    return CollateralBalance{.coin = std::string{json::memberText(*entry, "coin")},
                             .total = amount("total"),
                             .hold = amount("hold")};
}

std::string summary(const Controller& c) {
    if (c.venue == Venue::hyperliquid) {
        const std::optional<std::uint8_t> mode = c.portfolio.account_mode;
        if (!mode) return "Loading collateral account mode\u2026";
        if (sharedCollateral(*mode)) {
            const std::optional<CollateralBalance> balance = collateralBalance(c);
            if (!balance) return "Shared collateral \u00B7 balance unavailable";
            std::string line =
                "Shared " + balance->coin + " " + balance->total + " \u00B7 Held " + balance->hold;
            return line.size() <= paint::lineCapacity ? line : std::string{"Balance unavailable"};
        }
    }
    if (!c.portfolio.account) return {};
    const json::Value& account = *c.portfolio.account;
    std::string line;
    if (c.venue == Venue::derive) {
        line = "Equity " + text(account, "subaccount_value") + " USD   Margin " +
               text(account, "initial_margin");
    } else {
        const json::Value& margin = json::memberOrNull(account, "marginSummary");
        line = "Equity " + text(margin, "accountValue") + " USD   Margin " + text(margin, "totalMarginUsed");
    }
    return line.size() <= paint::lineCapacity ? line : std::string{"Account summary unavailable"};
}

void orderRow(App& app, const paint::Ink& ink, const json::Value& row, std::size_t k, double y, double w) {
    const Controller& c = app.crypto;
    const auto& p = ink.palette();
    const bool derive = c.venue == Venue::derive;
    const std::string contract = text(row, derive ? "instrument_name" : "coin");
    const bool buy = json::memberText(row, derive ? "direction" : "side") == (derive ? "buy" : "B");
    const std::string size = text(row, derive ? "amount" : "sz");
    std::string line = contract + " " + (buy ? "BUY" : "SELL") + "  " + size + " @ " +
                       text(row, derive ? "limit_price" : "limitPx");
    if (line.size() > paint::lineCapacity) line = "Order amounts unavailable";
    const double fit = std::max(w - 2.0 * margin, 1.0);
    ink.fitted(Weight::regular, p.text, line, margin, y, fit, lineSize);

    const std::string type = text(row, derive ? "order_type" : "orderType");
    std::string details = type.empty() ? std::string{"Order"} : type;
    const bool reduce = [&] {
        const bool* v = json::memberOrNull(row, derive ? "reduce_only" : "reduceOnly").asBool();
        return v && *v;
    }();
    const std::optional<double> filled =
        derive ? json::number(json::memberOrNull(row, "filled_amount")) : std::nullopt;
    if (filled && *filled > 0) {
        if (reduce) details += " \u00B7 Reduce only";
        details += " \u00B7 Filled " + text(row, "filled_amount") + " / " + size;
    } else {
        const bool* trigger = json::memberOrNull(row, "isTrigger").asBool();
        if (!derive && trigger && *trigger) details += " \u00B7 " + text(row, "triggerCondition");
        if (reduce) details += " \u00B7 Reduce only";
    }
    if (details.size() > paint::lineCapacity) details = "Order details unavailable";
    ink.fitted(Weight::regular, p.secondaryText, details, margin, y + orderDetailsTop, fit, smallSize);

    auto& targets = app.crypto.cancel_targets;
    const CancelKey key{app.ui.scope.active ? app.ui.scope.pane : 0, k};
    const std::string id = rowId(row, derive ? "order_id" : "oid");
    if (!usableId(id)) {
        targets.erase(key);
        return;
    }
    targets[key] = *trading::order_journal::Text<orderIdCapacity>::from(id);
    ink.button(cancelId + static_cast<ui::ActionId>(k), "Review cancel\u2026", false, margin, y + cancelTop,
               std::min(fit, buttonWidth));
}

void fillRow(const paint::Ink& ink, Venue venue, const json::Value& row, double y) {
    const bool derive = venue == Venue::derive;
    std::string line =
        text(row, derive ? "instrument_name" : "coin") + " " + text(row, derive ? "direction" : "dir") +
        "  " + text(row, derive ? "trade_amount" : "sz") + " @ " + text(row, derive ? "trade_price" : "px") +
        "   Fee " + text(row, derive ? "trade_fee" : "fee");
    if (line.size() > paint::lineCapacity) line = paint::dash;
    ink.text(Font::mono, Weight::regular, ink.palette().text, line, margin, y, lineSize);
}

void positionRow(App& app, const paint::Ink& ink, const json::Value& row, double y) {
    const bool derive = app.crypto.venue == Venue::derive;
    const auto& p = ink.palette();
    const json::Value& position = derive ? row : json::memberOrNull(row, "position");
    std::string first = text(position, derive ? "instrument_name" : "coin") + "   Size " +
                        text(position, derive ? "amount" : "szi") + "   Entry " +
                        text(position, derive ? "average_price" : "entryPx");
    if (first.size() > paint::lineCapacity) first = paint::dash;
    ink.text(Font::mono, Weight::medium, p.text, first, margin, y, leadSize);

    const json::Value* liquidation =
        position.isObject() ? position.find(derive ? "liquidation_price" : "liquidationPx") : nullptr;
    const std::string liq = !liquidation || liquidation->isNull() ? std::string{paint::dash}
                            : liquidation->isString()             ? *liquidation->asString()
                                                                  : std::string{};
    std::string second = "PnL " + text(position, derive ? "unrealized_pnl" : "unrealizedPnl") + "   Margin " +
                         text(position, derive ? "initial_margin" : "marginUsed") + "   Liquidation " + liq;
    if (second.size() > paint::lineCapacity) second = paint::dash;
    ink.text(Font::mono, Weight::regular, p.secondaryText, second, margin, y + positionMarginTop, lineSize);

    const market_views::PositionMark mark = market_views::positionData(app, row);
    if (mark.estimated_pnl_usd) {
        const std::string distance = ui::text_fit::number(mark.liquidation_distance_percent, estimateDigits);
        ink.text(Font::mono, Weight::regular, *mark.estimated_pnl_usd >= 0 ? p.positive : p.negative,
                 "Est PnL $" + paint::fixed(*mark.estimated_pnl_usd, estimateDigits) +
                     " \u00B7 Excl fees/funding \u00B7 Liq distance " + distance + "%",
                 margin, y + positionEstimateTop, smallSize);
    } else {
        ink.text(Font::mono, Weight::regular, p.secondaryText, "Live mark estimate \u2014", margin,
                 y + positionEstimateTop, smallSize);
    }
}

} // namespace

AccountFigures accountFigures(const Controller& c) {
    AccountFigures figures;
    figures.walletMissing = currentScope(c).owner.empty();
    if (const json::Array* list = positionList(c)) figures.positions = list->size();
    if (!c.portfolio.account) return figures;
    const json::Value& account = *c.portfolio.account;
    if (c.venue == Venue::derive) {
        figures.equity = json::number(json::memberOrNull(account, "subaccount_value"));
        return figures;
    }
    // Hyperliquid's margin account holds the equity only outside the shared-collateral modes.
    const std::optional<std::uint8_t> mode = c.portfolio.account_mode;
    if (mode && !sharedCollateral(*mode))
        figures.equity =
            json::number(json::memberOrNull(json::memberOrNull(account, "marginSummary"), "accountValue"));
    return figures;
}

void syncIndicators(App& app) {
    app.indicators.tradingNetwork = app.crypto.network == trading::order_journal::VenueNetwork::live
                                        ? TradingNetwork::live
                                        : TradingNetwork::testnet;
}

std::uint64_t accountRowCount(const App& app) {
    const Controller& c = app.crypto;
    const json::Array* list = nullptr;
    switch (app.commands.cryptoView) {
    case CryptoView::positions:
        list = positionList(c);
        break;
    case CryptoView::orders:
        list = arrayOf(c.portfolio.open_orders);
        break;
    case CryptoView::activity:
        list = arrayOf(c.portfolio.fills);
        break;
    default:
        break;
    }
    return list ? list->size() : 0;
}

void positions(App& app, bool orders, bool fills, double w, double h) {
    const Controller& c = app.crypto;
    State& s = app.cryptoUi;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    const double pitch = orders ? orderPitch : fills ? fillPitch : positionPitch;
    const double scroll = static_cast<double>(app.panes.bound.listOffset);
    const bool short_ = h < shortPane;
    const double header = short_ ? shortHeader : 0;
    const double listTop = short_ ? bandTop : tallListTop;
    const double shift = short_ ? scroll : 0;
    const auto first = static_cast<std::size_t>(std::floor(std::max(scroll - header, 0.0) / pitch));
    const double bottom = h - listInset;
    const double visible = std::max(bottom - listTop, 0.0);

    button(app, refreshId, "Refresh account", false, margin, refreshTop - shift, buttonWidth);
    ink.fitted(Weight::regular, p.text, summary(c), margin, summaryTop - shift,
               std::max(w - 2.0 * margin, 1.0), lineSize);
    if (currentScope(c).owner.empty()) {
        ink.text(Font::sans, Weight::regular, p.secondaryText,
                 "Connect or watch your wallet in Settings \u2192 Wallets.", margin, walletHintTop - shift,
                 leadSize);
        return;
    }
    const std::string_view heading = orders
                                         ? (c.venue == Venue::derive ? "OPEN ORDERS \u00B7 DERIVE SUBACCOUNT"
                                                                     : "OPEN ORDERS \u00B7 SELECTED PERP DEX")
                                     : fills ? "FILLS \u00B7 VENUE HISTORY"
                                             : "POSITIONS \u00B7 MARGIN / LIQUIDATION FROM VENUE";
    ink.text(Font::mono, Weight::medium, p.secondaryText, heading, margin, headingTop - shift, smallSize);

    const ControlBand saved = s.band;
    s.band = {listTop, bottom, true};
    ink.clip({listInset, listTop, std::max(w - 2.0 * listInset, 1.0), visible});
    const json::Array* list = orders  ? arrayOf(c.portfolio.open_orders)
                              : fills ? arrayOf(c.portfolio.fills)
                                      : positionList(c);
    double y = tallListTop - scroll + static_cast<double>(first) * pitch;
    if (!list || list->empty()) {
        const std::string_view empty = orders ? "No open orders" : fills ? "No fills" : "No open positions";
        ink.text(Font::sans, Weight::regular, p.secondaryText, empty, margin, y, leadSize);
    } else {
        for (std::size_t i = first, k = 0; i < list->size() && y < bottom; ++i, ++k, y += pitch) {
            if (orders) {
                if (k >= maxOpenOrderRows) break;
                orderRow(app, ink, (*list)[i], k, y, w);
            } else if (fills) {
                fillRow(ink, c.venue, (*list)[i], y);
            } else {
                positionRow(app, ink, (*list)[i], y);
            }
        }
    }
    ink.unclip();
    ui::draw::scrollbar(app.ui, ui::ScrollbarKind::cryptoTicket, ui::Axis::vertical, p.mutedText,
                        {w - scrollbarRight, listTop, scrollbarWidth, visible}, scroll,
                        std::max(header + static_cast<double>(accountRowCount(app)) * pitch - visible, 0.0),
                        visible);
    s.band = saved;
}

} // namespace app::crypto::crypto_ui
