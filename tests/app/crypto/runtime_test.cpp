#include "app/app_fixture.hpp"
#include "app/commands.hpp"
#include "app/crypto/actions_ui.hpp"
#include "app/crypto/crypto.hpp"
#include "app/crypto/wallet_scope.hpp"
#include "app/lifecycle.hpp"
#include "app/pane_actions.hpp"

#include <algorithm>
#include <functional>

namespace {

namespace crypto = app::crypto::crypto;
using app_test::AppTest;
using recording_kesto::Kind;

TEST_F(AppTest, CryptoControllerStartsTicksAndStopsWithTheCore) {
    recording_kesto::cryptoState().reset();
    ASSERT_TRUE(start());
    crypto::Controller& c = crypto::controller();
    EXPECT_TRUE(c.running);
    EXPECT_TRUE(app->globals.crypto_state_absent);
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
    EXPECT_FALSE(c.running);
}

// Changing scope by any path closes the wallet page, resets the ticket and clears the market
// filter; pressing the network already chosen changes nothing.
TEST_F(AppTest, LeavingAScopeLeavesNothingOfItBehind) {
    ASSERT_TRUE(start());
    crypto::Controller& c = crypto::controller();
    const auto dirty = [&] {
        ASSERT_TRUE(c.ticket.size.set("3"));
        ASSERT_TRUE(app->cryptoUi.marketFilter.set("ETH"));
        recording_kesto::reset();
    };
    const auto leftBehind = [&] {
        return !c.ticket.size.empty() || !app->cryptoUi.marketFilter.empty() ||
               recording_kesto::callsOf(Kind::cryptoDisconnect).empty();
    };
    dirty();
    ASSERT_TRUE(crypto::handleAction(*app, 16000, false)) << "testnet, already chosen";
    EXPECT_EQ(c.ticket.size.view(), "3");
    EXPECT_EQ(app->cryptoUi.marketFilter.view(), "ETH");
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
    EXPECT_TRUE(app->globals.crypto_state_absent);
}

// The venue follows the focused pane: a volatility pane shows Derive's options, unless an order
// on Hyperliquid still waits for reconciliation.
TEST_F(AppTest, FocusingAVolatilityPaneTurnsTheVenueToDerive) {
    using app::crypto::state::IntentPhase;
    using app::crypto::state::Venue;
    ASSERT_TRUE(start());
    crypto::Controller& c = crypto::controller();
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
}

} // namespace
