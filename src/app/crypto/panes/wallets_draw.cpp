#include "app/crypto/panes/wallets_draw.hpp"

#include "app/crypto/panes/painter.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "boundary/action_offsets.hpp"

#include <algorithm>

namespace app::crypto::wallets_ui {
namespace {

using namespace paint::measures;

using action_range::CryptoPane;
using crypto::Controller;
using trading::order_journal::Venue;
using trading::order_journal::VenueNetwork;
using ui::Font;
using ui::Weight;

constexpr double rowGap = 38;
// The gap between the section's two columns.
constexpr double columnGap = 12;
constexpr double labelSize = 10;
// A control sits this far under its label.
constexpr double controlBelowLabel = 17;
constexpr double networkRowHeight = 62;
constexpr double subaccountRowHeight = 58;
// A field: its label, the value under it and the row's height.
constexpr double valueBelowLabel = 16;
constexpr double valueSize = 11;
constexpr double fieldHeight = 40;
constexpr double paragraphGap = 8;
constexpr double watchButtonWidth = 96;
// The address field leaves room for the button and a gap before it.
constexpr double watchFieldReserve = watchButtonWidth + columnGap;
constexpr double watchRowExtra = 4;
constexpr double headingTop = 4;
constexpr double headingSize = 12;
constexpr double headingHeight = 26;

} // namespace

double drawWalletsSection(App& app, double x, double y, double w) {
    const Controller& c = app.crypto;
    const paint::Ink ink{app};
    const auto& p = ink.palette();
    const bool live = c.network == VenueNetwork::live;
    const bool derive = c.venue == Venue::derive;
    const trading::order_journal::VenueScope& scope = crypto::currentScope(c);
    const double half = std::max((w - columnGap) / 2.0, 1.0);
    const auto label = [&](std::string_view text, double at) {
        ink.text(Font::sans, Weight::regular, p.secondaryText, text, x, at, labelSize);
    };
    double r = y;

    // The window's title already names the section.
    label("Network", r);
    ink.text(Font::sans, Weight::regular, p.secondaryText, "Venue", x + half + columnGap, r, labelSize);
    constexpr std::array<std::string_view, 2> networks = {"Testnet", "Live"};
    constexpr std::array<std::string_view, 2> venues = {"Hyperliquid", "Derive"};
    ink.choice(action_range::id(CryptoPane::testnet), networks, live ? 1 : 0,
               {x, r + controlBelowLabel, half, inputHeight});
    ink.choice(action_range::id(CryptoPane::hyperliquid), venues, derive ? 1 : 0,
               {x + half + columnGap, r + controlBelowLabel, half, inputHeight});
    r += networkRowHeight;

    // Only a person, having read where the old journal is, may start a new one.
    if (c.journal_hold) {
        r += ink.paragraph(crypto::journalHoldText(*c.journal_hold), p.negative, x, w, r) + paragraphGap;
        ink.button(action_range::id(CryptoPane::newJournal), "Keep it aside and start a new journal", false,
                   x, r, w);
        r += rowGap;
    }

    // Who signs: the owner wallet of this venue and network, and the trading key it authorised.
    const auto field = [&](std::string_view name, std::string_view value, ui::Color32 color) {
        label(name, r);
        ink.fitted(Weight::regular, color, value, x, r + valueBelowLabel, w, valueSize);
        r += fieldHeight;
    };
    const bool owned = !scope.owner.empty();
    field("Owner wallet", owned ? scope.owner.view() : std::string_view{"No wallet connected"},
          owned ? p.text : p.mutedText);
    field("Trading key", c.agent.empty() ? std::string_view{"Not created yet"} : c.agent.view(),
          c.agent.empty() ? p.mutedText : p.text);
    const std::string_view authorised = !owned             ? "Connect or watch a wallet to see its account"
                                        : c.agent_verified ? "Trading agent authorised"
                                        : scope.local      ? "Local test wallet"
                                                      : "Watching only \u00B7 trading agent not authorised";
    field("Status", authorised, c.agent_verified ? p.positive : p.secondaryText);
    if (!c.status.empty() && !c.journal_hold) {
        r += ink.paragraph(c.status, p.secondaryText, x, w, r) + paragraphGap;
    }

    ink.button(action_range::id(CryptoPane::connect), "Connect wallet\u2026", false, x, r, half);
    ink.button(action_range::id(action_range::SettingsWindow::walletsForm),
               app.actions.walletsForm ? "Hide public address" : "Watch a public address",
               app.actions.walletsForm, x + half + columnGap, r, half);
    r += rowGap;
    if (app.actions.walletsForm) {
        ink.input(action_range::id(CryptoPane::owner), c.watch_address.view(),
                  "0x\u2026 public wallet address",
                  {x, r, std::max(w - watchFieldReserve, 1.0), inputHeight});
        ink.button(action_range::id(CryptoPane::watch), "Watch", false,
                   x + std::max(w - watchButtonWidth, 0.0), r, watchButtonWidth);
        r += rowGap + watchRowExtra;
    }
    // A local test wallet exists on the Hyperliquid test network only, and only in place of an
    // owner: anywhere else the button could only fail.
    if (owned) {
        ink.button(action_range::id(CryptoPane::disconnect), "Disconnect wallet", false, x, r, half);
        r += rowGap;
    } else if (!live && !derive) {
        ink.button(action_range::id(CryptoPane::testWallet), "Create test wallet", false, x, r, half);
        r += rowGap;
    }
    if (derive) {
        label("Derive subaccount", r);
        ink.input(action_range::id(CryptoPane::subaccount), scope.subaccount.view(), "Subaccount id",
                  {x, r + controlBelowLabel, half, inputHeight});
        r += subaccountRowHeight;
    }

    ink.text(Font::sans, Weight::medium, p.text, "Live trading", x, r + headingTop, headingSize);
    r += headingHeight;
    const std::string_view lock = !live ? "Orders go to the testnet. Choose Live above to trade real money."
                                  : c.live_consent
                                      ? "Live trading is unlocked until qiv quits."
                                      : "Live trading is locked. Only you can unlock it, until qiv quits.";
    r += ink.paragraph(lock, live && c.live_consent ? p.negative : p.secondaryText, x, w, r) + paragraphGap;
    if (live && !c.live_consent) {
        ink.button(action_range::id(CryptoPane::enableLive), "Enable live trading\u2026", false, x, r, half);
        r += rowGap;
    }
    const std::string_view site = !derive && !live ? "Open Hyperliquid testnet faucet"
                                  : derive         ? "Open Derive"
                                                   : "Open Hyperliquid";
    ink.button(action_range::id(CryptoPane::venueSite), site, false, x, r, half);
    r += rowGap;
    return r - y;
}

} // namespace app::crypto::wallets_ui
