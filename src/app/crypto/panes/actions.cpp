#include "app/crypto/panes/actions.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/markets.hpp"
#include "app/crypto/panes/market_views_draw.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/crypto/proposal.hpp"
#include "app/crypto/reconcile.hpp"
#include "app/crypto/review.hpp"
#include "app/crypto/submission.hpp"
#include "app/crypto/venue_stream.hpp"
#include "app/crypto/wallet_connect.hpp"
#include "app/crypto/wallet_scope.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "boundary/action_offsets.hpp"
#include "boundary/kesto.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace app::crypto::crypto {
namespace {

using action_range::CryptoPane;
using action_range::CryptoVolatility;
using base::Error;
using base::fail;
using trading::crypto_model::OrderDraft;
using trading::crypto_model::OrderKind;
using trading::crypto_model::OrderSide;
using trading::crypto_model::TimeInForce;
using trading::order_journal::IntentPhase;
using Result = base::Result<bool>;

constexpr std::string_view prefix = "crypto.";

// The id of one of the crypto panes' own controls, and of one of the volatility views'.
consteval ui::ActionId control(CryptoPane offset) { return action_range::id(offset); }
consteval ui::ActionId control(CryptoVolatility offset) { return action_range::id(offset); }

// The market and cancel rows' buttons.
constexpr std::int32_t listRows = 100;
constexpr action_range::Range marketRows = action_range::rows(CryptoPane::marketRow, listRows);
constexpr action_range::Range cancelRows = action_range::rows(CryptoPane::cancelRow, listRows);
// The volatility views' button rows: the model, bid and ask bases, the steps through the expiries
// and the skew columns.
constexpr std::int32_t basisChoices = 3, expiryOffsets = 60, skewColumns = 4;
constexpr action_range::Range basisButtons = action_range::rows(CryptoVolatility::basis, basisChoices);
constexpr action_range::Range expiryOffsetButtons =
    action_range::rows(CryptoVolatility::expiryOffset, expiryOffsets);
constexpr action_range::Range skewButtons = action_range::rows(CryptoVolatility::skewExpiry, skewColumns);

// The four venue sites by venue and network; Hyperliquid's testnet opens its faucet.
constexpr std::string_view hyperliquidSite = "https://app.hyperliquid.xyz";
constexpr std::string_view hyperliquidFaucet = "https://app.hyperliquid-testnet.xyz/drip";
constexpr std::string_view deriveSite = "https://app.derive.xyz";
constexpr std::string_view deriveTestnetSite = "https://testnet.app.derive.xyz";

bool inFlight(const Controller& c) {
    const IntentPhase phase = currentScope(c).intent.phase;
    return phase == IntentPhase::submitting || phase == IntentPhase::unknown;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

template <std::size_t N>
base::Result<void> setText(Text<N>& target, std::string_view value) {
    Text<N> checked;
    TRY(checked.set(value));
    target = checked;
    return {};
}

ui::PaneId boundPane(const App& app) { return app.panes.bound.pane.value_or(0); }

// The bound pane when it is a volatility pane that may be acted on.
base::Result<workspace::Pane*> volatilityPane(App& app) {
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    if (!bound) return fail(Error::VolatilityPaneRequired);
    if (*bound == workspace::settingsPaneId && !app.settingsWindow.open)
        return fail(Error::VolatilityPaneRequired);
    workspace::Pane* pane = pane_actions::paneForId(app, *bound);
    if (!pane || pane->kind != workspace::PaneKind::volatility) return fail(Error::VolatilityPaneRequired);
    return pane;
}

// Grids asked for by the actions are sized as a pane 800 points tall would be.
constexpr double actionGridHeight = 800;

Result volatilityAction(App& app, ui::ActionId action) {
    workspace::Pane* pane = TRY(volatilityPane(app));
    market_views::VolatilitySettings settings = market_views::volatilitySettings(app, *pane);
    bool resetScroll = false;
    if (action == control(CryptoVolatility::calls) || action == control(CryptoVolatility::puts)) {
        settings.puts = action == control(CryptoVolatility::puts);
        resetScroll = true;
    } else if (basisButtons.contains(action)) {
        settings.basis = static_cast<market_views::Basis>(action - basisButtons.first);
    } else if (expiryOffsetButtons.contains(action)) {
        const auto offset = static_cast<std::uint64_t>(action - expiryOffsetButtons.first);
        if (offset >= market_views::volatilityGrid(app, *pane, actionGridHeight).expiryCount)
            return fail(Error::InvalidExpiryOffset);
        settings.expiryOffset = offset;
        resetScroll = true;
    } else if (skewButtons.contains(action)) {
        const auto column = static_cast<std::uint64_t>(action - skewButtons.first);
        const auto grid = market_views::volatilityGrid(app, *pane, actionGridHeight);
        if (column >= grid.shownExpiryCount) return fail(Error::InvalidExpiry);
        settings.skewExpiry = grid.shownExpiries[column];
    } else {
        return fail(Error::UnknownVolatilityAction);
    }
    TRY(market_views::storeVolatilitySettings(app, *pane, settings));
    if (resetScroll) {
        pane->scroll = 0;
        app.panes.bound.listOffset = 0;
    }
    return true;
}

Result done(base::Result<void> result) {
    TRY(std::move(result));
    return true;
}

// A stored review shows in the crypto pane's trade view, which the focused pane keeps.
void showReview(App& app) {
    app.commands.cryptoView = commands::CryptoView::summary;
    pane_actions::syncFocused(app);
}

// The cancelled order's market loads only after its review is shown.
base::Result<void> shownCancel(App& app, base::Result<bool> stored) {
    const bool changed = TRY(std::move(stored));
    showReview(app);
    loadCancelMarket(app.crypto, changed);
    return {};
}

Origin originOf(bool automated) { return automated ? Origin::agent : Origin::user; }

Result enableLive(Controller& c, bool automated) {
    if (automated) return fail(Error::LiveEnableRequiresUser);
    if (c.network != trading::order_journal::VenueNetwork::live) return fail(Error::SelectLiveFirst);
    // The prompt runs the event loop: its answer counts only for the scope it was asked about.
    const ConsentScope asked = consentScope(c);
    const bool agreed = kesto_crypto_live_consent() != 0;
    return done(applyLiveConsent(c, asked, agreed, Origin::user));
}

Result openVenueSite(const Controller& c) {
    const bool live = c.network == trading::order_journal::VenueNetwork::live;
    const std::string_view url = c.venue == trading::order_journal::Venue::derive
                                     ? (live ? deriveSite : deriveTestnetSite)
                                     : (live ? hyperliquidSite : hyperliquidFaucet);
    kesto_open_url(std::string{url}.c_str());
    return true;
}

Result reviewManualLeverage(App& app, Controller& c) {
    const std::optional<std::uint64_t> value = decimal(c.ticket_leverage.view());
    if (!value || *value > 255) return fail(Error::InvalidLeverage);
    return done(shown(app, reviewLeverage(c, static_cast<std::uint8_t>(*value), app.cryptoUi.crossMargin)));
}

Result proposalAction(App& app, Controller& c, ui::ActionId action) {
    const trading::trade_proposal::Plan* plan = activeProposal(c);
    if (!plan) return fail(Error::PreparedTradeChanged);
    if (action == control(CryptoPane::proposalLeverage))
        return done(
            shown(app, reviewLeverage(c, plan->leverage,
                                      plan->marginMode == trading::trade_proposal::MarginMode::cross)));
    if (!proposalLeverageMatches(c)) return fail(Error::VerifyPreparedLeverageFirst);
    return done(shown(app, review(c)));
}

// The pressed card's review id goes out, never whichever review is current by now.
Result confirm(App& app, Controller& c, bool automated) {
    const crypto_ui::State& ui = app.cryptoUi;
    const auto shown = ui.shownReview.find(boundPane(app));
    if (shown == ui.shownReview.end()) return fail(Error::StaleReview);
    const std::string id{shown->second.view()};
    // A person confirms only what has been in front of them; an agent knows what it reviewed.
    if (!automated) {
        if (auto settled = crypto_ui::reviewSettled(ui, shown->first, id, app.clock.mediaSeconds());
            !settled) {
            app.cryptoUi.reviewRefused[shown->first] = shown->second;
            return fail(settled.error());
        }
    }
    return done(submitReview(c, id, originOf(automated)));
}

Result marketRow(App& app, Controller& c, std::size_t row) {
    const std::size_t count = crypto_ui::filteredFrom(app, app.panes.bound.listOffset / 48);
    if (row >= count) return true;
    const std::uint64_t index = app.cryptoUi.visibleRows[row];
    const std::string name{c.market_data.markets[index].name.view()};
    TRY(markets::selectMarket(c, name));
    app.commands.cryptoView = commands::CryptoView::summary;
    return true;
}

Result cancelRow(App& app, Controller& c, std::uint64_t row) {
    const std::optional<std::string_view> target = cancelTarget(c, boundPane(app), row);
    if (!target) return fail(Error::OpenOrderNotFoundForSelectedMarket);
    // A review may redraw and replace the buttons' map, so the id is copied first.
    const std::string orderId{*target};
    if (c.venue == trading::order_journal::Venue::derive) return done(reviewDeriveCancel(app, orderId));
    const std::optional<std::uint64_t> order = decimal(orderId);
    if (!order) return fail(Error::InvalidOrderId);
    return done(reviewCancel(app, *order));
}

void setDataNetwork(App& app, DataNetwork network) {
    quote_feed::setDataNetwork(app, network == DataNetwork::live);
    ++app.crypto.revision;
}

// The ids from the environment choice on.
Result general(App& app, Controller& c, ui::ActionId action, bool automated) {
    crypto_ui::State& ui = app.cryptoUi;
    OrderDraft& t = c.ticket;
    const auto edit = [&c](auto&& change) {
        change();
        ticketChanged(c);
        return Result{true};
    };
    switch (action) {
    case control(CryptoPane::testnet):
    case control(CryptoPane::live): {
        // The network already chosen changes nothing.
        const auto network = action == control(CryptoPane::live)
                                 ? trading::order_journal::VenueNetwork::live
                                 : trading::order_journal::VenueNetwork::testnet;
        if (network == c.network) return true;
        TRY(setNetwork(c, network));
        return true;
    }
    case control(CryptoPane::hyperliquid):
    case control(CryptoPane::derive):
        TRY(setVenue(c, action == control(CryptoPane::derive) ? trading::order_journal::Venue::derive
                                                              : trading::order_journal::Venue::hyperliquid));
        return true;
    case control(CryptoPane::connect):
        return done(connect(c));
    case control(CryptoPane::watch): {
        const std::string address{c.watch_address.view()};
        return done(watch(c, address));
    }
    case control(CryptoPane::disconnect):
        return done(disconnect(c));
    case control(CryptoPane::refreshMarkets):
        TRY(markets::refreshMarkets(c));
        return true;
    case control(CryptoPane::refreshAccount):
        TRY(account::refreshAccount(c, app.clock.mediaSeconds()));
        return true;
    case control(CryptoPane::testWallet):
        return done(createTestWallet(c));
    case control(CryptoPane::newJournal):
        return done(startNewJournal(c, originOf(automated)));
    case control(CryptoPane::buy):
    case control(CryptoPane::sell):
        return edit([&] { t.side = action == control(CryptoPane::sell) ? OrderSide::sell : OrderSide::buy; });
    case control(CryptoPane::kind):
    case control(CryptoPane::kind) + 1:
    case control(CryptoPane::kind) + 2:
    case control(CryptoPane::kind) + 3:
        return edit([&] { t.kind = static_cast<OrderKind>(action - control(CryptoPane::kind)); });
    case control(CryptoPane::tif):
    case control(CryptoPane::tif) + 1:
    case control(CryptoPane::tif) + 2:
        return edit([&] { t.tif = static_cast<TimeInForce>(action - control(CryptoPane::tif)); });
    case control(CryptoPane::reduceOnly):
        return edit([&] { t.reduceOnly = !t.reduceOnly; });
    case control(CryptoPane::review):
        return done(shown(app, review(c)));
    case control(CryptoPane::confirm):
        return confirm(app, c, automated);
    case control(CryptoPane::back):
        return edit([] {});
    case control(CryptoPane::reconcile):
        return done(reconcile(c));
    case control(CryptoPane::enableLive):
        return enableLive(c, automated);
    case control(CryptoPane::venueSite):
        return openVenueSite(c);
    case control(CryptoPane::leveragePanel):
        ui.leveragePanel = !ui.leveragePanel;
        return true;
    case control(CryptoPane::crossMargin):
        return edit([&] { ui.crossMargin = !ui.crossMargin; });
    case control(CryptoPane::dismissProposal):
        return done(dismissProposal(c));
    case control(CryptoPane::reviewLeverage):
        return reviewManualLeverage(app, c);
    case control(CryptoPane::proposalLeverage):
    case control(CryptoPane::proposalOrder):
        return proposalAction(app, c, action);
    case control(CryptoPane::dataTestnet):
    case control(CryptoPane::dataLive):
        setDataNetwork(app,
                       action == control(CryptoPane::dataLive) ? DataNetwork::live : DataNetwork::testnet);
        return true;
    case control(CryptoPane::allMarkets):
    case control(CryptoPane::optionsOnly):
        ui.optionsOnly = action == control(CryptoPane::optionsOnly);
        app.panes.bound.listOffset = 0;
        return true;
    default:
        break;
    }
    if (marketRows.contains(action))
        return marketRow(app, c, static_cast<std::size_t>(action - marketRows.first));
    if (cancelRows.contains(action))
        return cancelRow(app, c, static_cast<std::uint64_t>(action - cancelRows.first));
    return fail(Error::UnknownCryptoAction);
}

} // namespace

base::Result<void> shown(App& app, base::Result<void> reviewed) {
    TRY(std::move(reviewed));
    showReview(app);
    return {};
}

base::Result<void> reviewCancel(App& app, std::uint64_t orderId) {
    return shownCancel(app, storeCancelReview(app.crypto, orderId));
}

base::Result<void> reviewDeriveCancel(App& app, std::string_view orderId) {
    return shownCancel(app, storeDeriveCancelReview(app.crypto, orderId));
}

base::Result<void> setSubaccount(Controller& c, std::string_view value) {
    TRY(journalUsable(c));
    if (inFlight(c)) return fail(Error::OrderInFlight);
    if (!value.empty() && !decimal(value)) return fail(Error::InvalidSubaccount);
    Text<24> subaccount;
    TRY(subaccount.set(value));
    trading::order_journal::VenueScope& scope = currentScope(c);
    if (scope.subaccount.view() == subaccount.view()) return {};
    // The new generation drops every reply still pending. The market lists and the selected
    // market's book do not depend on the subaccount, so what was on its way is asked for again.
    const auto pendingNow = [&](auto&& wanted) {
        return std::any_of(c.pending.begin(), c.pending.end(), [&](const Request& request) {
            return request.generation == c.generation && wanted(request.kind);
        });
    };
    const bool listsPending = pendingNow([](RequestKind k) { return k < RequestKind::optionTickers; });
    const bool marketPending =
        pendingNow([](RequestKind k) { return k == RequestKind::book || k == RequestKind::candles; });
    scope.subaccount = subaccount;
    relockLive(c);
    ++c.generation;
    ++c.revision;
    ticketChanged(c);
    kesto_crypto_disconnect();
    venue_stream::closeStream(c);
    account::resetAccount(c);
    TRY(persist(c));
    if (listsPending) return markets::refreshMarkets(c);
    if (marketPending && c.selected_market) return markets::loadSelectedMarket(c);
    return {};
}

base::Result<bool> escapeReview(Controller& c) {
    trading::order_journal::OrderIntent& intent = currentScope(c).intent;
    if (intent.phase != IntentPhase::reviewed) return false;
    intent.phase = IntentPhase::empty;
    ++c.revision;
    TRY(persist(c));
    return true;
}

base::Result<void> runCryptoOperation(App& app, ui::ActionId action) {
    TRY(handleAction(app, action, false));
    return {};
}

base::Result<bool> field(App& app, std::string_view name, std::string_view value) {
    if (name.size() < prefix.size() || !name.starts_with(prefix)) return false;
    Controller& c = app.crypto;
    // Every field edit is a change the agent snapshot and the controls' tokens see.
    ++c.revision;
    const std::string_view key = name.substr(prefix.size());
    if (key == "market") {
        TRY(setText(c.market_filter, value));
        app.panes.bound.listOffset = 0;
        return true;
    }
    if (key == "data_network") {
        if (value != "live" && value != "testnet") return fail(Error::InvalidNetwork);
        setDataNetwork(app, value == "live" ? DataNetwork::live : DataNetwork::testnet);
        return true;
    }
    if (key == "size")
        TRY(setText(c.ticket.size, value));
    else if (key == "price")
        TRY(setText(c.ticket.price, value));
    else if (key == "trigger")
        TRY(setText(c.ticket.trigger, value));
    else if (key == "fee")
        TRY(setText(c.ticket.maxFee, value));
    else if (key == "leverage")
        TRY(setText(c.ticket_leverage, value));
    else if (key == "owner")
        TRY(setText(c.watch_address, value));
    else if (key == "subaccount") {
        // Only a real change drops a waiting review; setSubaccount decides.
        TRY(setSubaccount(c, value));
        return true;
    } else
        return fail(Error::UnknownCryptoField);
    // An edited ticket always needs a new review.
    ticketChanged(c);
    return true;
}

base::Result<bool> input(App& app, ui::ActionId action, std::string_view text) {
    static constexpr std::array<std::pair<ui::ActionId, std::string_view>, 8> fields = {{
        {control(CryptoPane::owner), "crypto.owner"},
        {control(CryptoPane::market), "crypto.market"},
        {control(CryptoPane::size), "crypto.size"},
        {control(CryptoPane::price), "crypto.price"},
        {control(CryptoPane::trigger), "crypto.trigger"},
        {control(CryptoPane::subaccount), "crypto.subaccount"},
        {control(CryptoPane::fee), "crypto.fee"},
        {control(CryptoPane::leverage), "crypto.leverage"},
    }};
    for (const auto& [id, name] : fields)
        if (id == action) return field(app, name, text);
    return false;
}

base::Result<bool> handleAction(App& app, ui::ActionId action, bool automated) {
    Controller& c = app.crypto;
    if (action >= control(CryptoPane::firstDex) && action < control(CryptoPane::testnet)) {
        TRY(markets::setDex(c, static_cast<std::size_t>(action - control(CryptoPane::firstDex))));
        return true;
    }
    base::Result<bool> handled = false;
    if (actions::range::cryptoLow.contains(action))
        handled = volatilityAction(app, action);
    else if (action >= control(CryptoPane::testnet) && action <= actions::range::cryptoHigh.last)
        handled = general(app, c, action, automated);
    else
        return false;
    crypto_ui::syncIndicators(app);
    if (handled && *handled) {
        ++c.revision;
        kesto_redraw();
    }
    return handled;
}

} // namespace app::crypto::crypto

namespace app::commands {

base::Result<void> cryptoSelect(App& app, std::string_view text) {
    crypto::crypto::Controller& c = app.crypto;
    std::optional<std::size_t> found = app.registry.findContract(text);
    if (!found) found = app.registry.find(text);
    if (!found) return crypto::markets::selectContract(c, text);
    const std::optional<std::string_view> contract = app.registry.record(*found).contract;
    if (!contract) return base::fail(base::Error::NoCryptoContract);
    TRY(crypto::crypto::setVenue(c, trading::order_journal::Venue::hyperliquid));
    return crypto::markets::selectContract(c, *contract);
}

} // namespace app::commands
