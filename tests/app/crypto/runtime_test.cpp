#include "app/app_fixture.hpp"
#include "app/commands/commands.hpp"
#include "app/crypto/crypto.hpp"
#include "app/crypto/panes/actions.hpp"
#include "app/crypto/wallet_scope.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/lifecycle.hpp"
#include "support/fixtures.hpp"

#include <algorithm>
#include <functional>

namespace {

namespace crypto = app::crypto::crypto;
using app_test::AppTest;
using recording_kesto::Kind;

TEST_F(AppTest, CryptoControllerStartsTicksAndStopsWithTheCore) {
    recording_kesto::cryptoState().reset();
    ASSERT_TRUE(start());
    crypto::Controller& c = app->crypto;
    EXPECT_EQ(c.notice, &app->status);
    EXPECT_TRUE(app->session.cryptoStateAbsent);
    const auto requests = recording_kesto::callsOf(Kind::cryptoRequest);
    const bool marketsAsked =
        std::any_of(requests.begin(), requests.end(), [](const recording_kesto::Call& call) {
            return call.text == "/info" && call.text2 == R"({"type":"perpDexs"})";
        });
    EXPECT_TRUE(marketsAsked);

    c.cancel_targets[{.pane = 0, .row = 1}] = {};
    c.cancel_targets[{.pane = 999999, .row = 2}] = {};
    app::lifecycle::tick(*app);
    EXPECT_EQ(c.cancel_targets.size(), 1u);
    EXPECT_TRUE(c.cancel_targets.contains({.pane = 0, .row = 1}));

    recording_kesto::reset();
    app::lifecycle::shutdown(*app);
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoDisconnect).size(), 1u);
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoStateWrite).size(), 1u);
}

// Changing scope by any path closes the wallet page, resets the ticket and clears the market
// filter; pressing the network already chosen changes nothing.
TEST_F(AppTest, LeavingAScopeLeavesNothingOfItBehind) {
    ASSERT_TRUE(start());
    crypto::Controller& c = app->crypto;
    const auto dirty = [&] {
        ASSERT_TRUE(c.ticket.size.set("3"));
        ASSERT_TRUE(c.market_filter.set("ETH"));
        recording_kesto::reset();
    };
    const auto leftBehind = [&] {
        return !c.ticket.size.empty() || !c.market_filter.empty() ||
               recording_kesto::callsOf(Kind::cryptoDisconnect).empty();
    };
    dirty();
    ASSERT_TRUE(crypto::handleAction(*app, 16000, false)) << "testnet, already chosen";
    EXPECT_EQ(c.ticket.size.view(), "3");
    EXPECT_EQ(c.market_filter.view(), "ETH");
    const std::pair<std::string_view, std::function<base::Result<void>()>> paths[] = {
        {"network", [&] { return crypto::setNetwork(c, crypto::VenueNetwork::live); }},
        {"venue", [&] { return crypto::setVenue(c, crypto::Venue::derive); }},
        {"watch", [&] { return crypto::watch(c, "0x" + std::string(40, 'a')); }},
    };
    for (const auto& [what, change] : paths) {
        dirty();
        ASSERT_TRUE(change()) << what;
        EXPECT_FALSE(leftBehind()) << what;
    }
}

// Only a run without a crypto state file adds the portfolio pane to the workspace it shows.
TEST_F(AppTest, OnlyAFirstRunOpensThePortfolioPane) {
    const auto portfolioPanes = [this] {
        const auto& panes = app->panes.workspace->panes();
        return std::count_if(panes.begin(), panes.end(),
                             [](const auto& pane) { return pane.kind == workspace::PaneKind::portfolio; });
    };
    ASSERT_TRUE(start());
    EXPECT_EQ(portfolioPanes(), 0);
    app::lifecycle::shutdown(*app);

    recording_kesto::cryptoState().reset();
    fresh();
    ASSERT_TRUE(start());
    EXPECT_EQ(portfolioPanes(), 1);
    EXPECT_TRUE(app->session.cryptoStateAbsent);
}

// The venue follows the focused pane: a volatility pane shows Derive's options, unless an order
// on Hyperliquid still waits for reconciliation.
TEST_F(AppTest, FocusingAVolatilityPaneTurnsTheVenueToDerive) {
    using trading::order_journal::IntentPhase;
    using trading::order_journal::Venue;
    ASSERT_TRUE(start());
    crypto::Controller& c = app->crypto;
    ASSERT_EQ(c.venue, Venue::hyperliquid);
    crypto::currentScope(c).intent.phase = IntentPhase::unknown;
    EXPECT_EQ(app::commands::execute(*app, "VOLMAP").error(),
              base::Error::ReconcilePendingOrderBeforeChangingVenue);
    EXPECT_EQ(c.venue, Venue::hyperliquid);

    crypto::currentScope(c).intent.phase = IntentPhase::empty;
    ASSERT_TRUE(app::pane_actions::focusPane(*app, 1));
    EXPECT_EQ(c.venue, Venue::hyperliquid) << "a chart leaves the venue alone";
    ASSERT_TRUE(app::commands::execute(*app, "VOLMAP"));
    EXPECT_EQ(c.venue, Venue::derive);

    // Activating an options or volatility pane in any way turns the venue: a click, FOCUS or Tab,
    // and the pane left focused when a popout closes.
    const auto volatility = app->panes.workspace->focusedId();
    ASSERT_TRUE(volatility);
    const std::vector<std::pair<std::string, std::function<void()>>> activations = {
        {"focus", [&] { ASSERT_TRUE(app::pane_actions::focusPane(*app, *volatility)); }},
        {"FOCUS", [&] { ASSERT_TRUE(app::commands::execute(*app, "FOCUS " + std::to_string(*volatility))); }},
        {"Tab", [&] { ASSERT_TRUE(app::commands::execute(*app, "FOCUS NEXT")); }},
    };
    for (const auto& [name, activate] : activations) {
        ASSERT_TRUE(app::pane_actions::focusPane(*app, 1));
        ASSERT_TRUE(crypto::setVenue(c, Venue::hyperliquid));
        activate();
        EXPECT_EQ(c.venue, Venue::derive) << name;
    }
}

// Every active market the venue lists becomes a security the command bar can name, once, and the
// registry file keeps it; a delisted one does not.
TEST_F(AppTest, VenueMarketsBecomeSecurities) {
    const std::optional<std::string> dexs = test_support::fixtureText("hyperliquid/rest/perp_dexs.json");
    const std::optional<std::string> meta =
        test_support::fixtureText("hyperliquid/rest/meta_and_asset_ctxs.json");
    ASSERT_TRUE(dexs && meta) << "a recorded reply is missing from the fixtures";
    ASSERT_TRUE(start());
    // The venue's replies come through the native callbacks, which reach the installed App.
    app::exports::install(app.get());
    EXPECT_EQ(app::commands::execute(*app, "SUI GP").error(), base::Error::NoCryptoContract);
    const auto answerLast = [](const std::string& body) {
        const auto requests = recording_kesto::callsOf(Kind::cryptoRequest);
        const auto last =
            std::find_if(requests.rbegin(), requests.rend(), [](const recording_kesto::Call& call) {
                return call.text == "/info" && call.text2.find("candleSnapshot") == std::string::npos;
            });
        ASSERT_NE(last, requests.rend());
        recording_kesto::cryptoCallbacks().received(last->token, 200, body.data(), body.size());
    };
    answerLast(*dexs);
    const std::size_t before = app->registry.count();
    answerLast(*meta);
    const std::optional<std::size_t> sui = app->registry.findContract("SUI");
    ASSERT_TRUE(sui);
    EXPECT_EQ(app->registry.record(*sui).securityClass, market::securities::SecurityClass::crypto);
    EXPECT_FALSE(app->registry.findContract("MATIC")) << "delisted";
    EXPECT_GE(app->securitySlots.size(), app->registry.count());
    const std::size_t registered = app->registry.count();
    EXPECT_GT(registered, before);
    ASSERT_TRUE(app::commands::execute(*app, "SUI GP"));
    EXPECT_EQ(app->registry.record(app->view.selected).contract, std::optional<std::string_view>{"SUI"});

    answerLast(*meta);
    EXPECT_EQ(app->registry.count(), registered) << "registered once";
    EXPECT_NE(contents(dataFile("registry.json")).find(R"("SUI")"), std::string::npos);
}

// A new local test wallet is the owner the Wallets section shows in its address field.
TEST_F(AppTest, ATestWalletFillsTheWatchAddressField) {
    ASSERT_TRUE(start());
    crypto::Controller& c = app->crypto;
    ASSERT_TRUE(crypto::currentScope(c).owner.empty());
    ASSERT_TRUE(crypto::handleAction(*app, 16009, false));
    EXPECT_FALSE(crypto::currentScope(c).owner.empty());
    EXPECT_EQ(c.watch_address.view(), crypto::currentScope(c).owner.view());
}

} // namespace
