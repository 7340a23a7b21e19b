// The crypto panes: ticket fields, the action table, and what the trade column, review card,
// market list and volatility reading show for the controller's state.
#include "app/crypto/panes/actions.hpp"
#include "app/crypto/panes/market_views_draw.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/crypto/panes/volatility_draw.hpp"
#include "app/crypto/panes/wallets_draw.hpp"

#include "app/app_fixture.hpp"
#include "app/commands/commands.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace crypto = app::crypto::crypto;
namespace crypto_ui = app::crypto::crypto_ui;
using base::Error;
using recording_kesto::Kind;
using testing::Contains;
using testing::Not;
using trading::order_journal::IntentOperation;
using trading::order_journal::IntentPhase;
using trading::order_journal::Venue;
using trading::order_journal::VenueNetwork;

constexpr std::string_view owner = "0x1111111111111111111111111111111111111111";
constexpr std::string_view agent = "0x2222222222222222222222222222222222222222";

trading::crypto_model::Market market(std::string_view name, bool option = false, bool active = true) {
    trading::crypto_model::Market m;
    EXPECT_TRUE(m.name.set(name));
    m.option = option;
    m.active = active;
    return m;
}

class CryptoPanes : public app_test::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app->crypto = crypto::Controller{};
        app->ui.scope = ui::PaneScope::of(7, {0, 0, 1000, 900});
    }
    void TearDown() override {
        app->crypto = crypto::Controller{};
        recording_kesto::answers().liveConsent = {};
    }

    crypto::Controller& c() { return app->crypto; }
    crypto_ui::State& ui() { return app->cryptoUi; }
    trading::order_journal::OrderIntent& intent() { return crypto::currentScope(c()).intent; }

    void authorise() {
        ASSERT_TRUE(crypto::currentScope(c()).owner.set(owner));
        ASSERT_TRUE(c().agent.set(agent));
        c().agent_verified = true;
    }

    base::Result<bool> press(ui::ActionId id, bool automated = false) {
        return crypto::handleAction(*app, id, automated);
    }

    // The media clock the panes read, moved by the tests.
    static double& now() {
        static double seconds = 0;
        return seconds;
    }
    void holdClock(double seconds) {
        now() = seconds;
        app->clock.mediaSeconds = [] { return now(); };
    }

    static std::vector<std::string> texts() { return recording_kesto::drawnTexts(); }
    static std::vector<int> controls() {
        std::vector<int> ids;
        for (const auto& call : recording_kesto::callsOf(Kind::control))
            ids.push_back((call.action - 100000) % 16384);
        for (const auto& call : recording_kesto::callsOf(Kind::choice))
            ids.push_back((call.action - 100000) % 16384);
        for (const auto& call : recording_kesto::callsOf(Kind::input))
            ids.push_back((call.action - 100000) % 16384);
        return ids;
    }
    void drawTicket() {
        recording_kesto::reset();
        crypto_ui::ticket(*app, 700, 146, 275);
    }
};

TEST_F(CryptoPanes, FieldsOutsideTheCryptoPrefixAreLeftToOthers) {
    for (std::string_view name : {"crypto", "cryp", "chart.studies", "Crypto.size"})
        EXPECT_THAT(crypto::field(*app, name, "1"), testing::Optional(false)) << name;
    EXPECT_EQ(crypto::field(*app, "crypto.colour", "1").error(), Error::UnknownCryptoField);
}

TEST_F(CryptoPanes, FieldTextsKeepTheirBounds) {
    const struct {
        std::string_view name;
        std::size_t accepted;
    } cases[] = {{"crypto.size", 39},
                 {"crypto.price", 39},
                 {"crypto.leverage", 7},
                 {"crypto.market", 95},
                 {"crypto.owner", 43}};
    for (const auto& [name, accepted] : cases) {
        EXPECT_TRUE(crypto::field(*app, name, std::string(accepted, '1'))) << name;
        EXPECT_EQ(crypto::field(*app, name, std::string(accepted + 1, '1')).error(), Error::InvalidText)
            << name;
    }
    EXPECT_EQ(c().ticket.size.view(), std::string(39, '1'));
    EXPECT_EQ(crypto::field(*app, "crypto.size", "1\x01").error(), Error::InvalidText);
    EXPECT_EQ(crypto::field(*app, "crypto.price", "\xff").error(), Error::InvalidText);
    EXPECT_EQ(c().ticket.price.view(), std::string(39, '1'));
}

TEST_F(CryptoPanes, EditingTheTicketDropsAWaitingReviewButTheFilterDoesNot) {
    intent().phase = IntentPhase::reviewed;
    ASSERT_TRUE(crypto::field(*app, "crypto.market", "eth"));
    ASSERT_TRUE(crypto::field(*app, "crypto.data_network", "testnet"));
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);
    ASSERT_TRUE(crypto::field(*app, "crypto.size", "0.5"));
    EXPECT_EQ(intent().phase, IntentPhase::empty);

    for (ui::ActionId id : {16015, 16016, 16017, 16020, 16021, 16024, 16027, 16055}) {
        intent().phase = IntentPhase::reviewed;
        EXPECT_TRUE(press(id)) << id;
        EXPECT_EQ(intent().phase, IntentPhase::empty) << id;
    }
}

TEST_F(CryptoPanes, SubaccountIsADecimalThatOnlyAChangeApplies) {
    c().venue = Venue::derive;
    EXPECT_EQ(crypto::field(*app, "crypto.subaccount", "12a").error(), Error::InvalidSubaccount);
    ASSERT_TRUE(crypto::field(*app, "crypto.subaccount", "42"));
    EXPECT_EQ(crypto::currentScope(c()).subaccount.view(), "42");
    const std::uint64_t generation = c().generation;
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoDisconnect).size(), 1u);
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoStateWrite).size(), 1u);

    intent().phase = IntentPhase::reviewed;
    const std::uint64_t revision = c().revision;
    ASSERT_TRUE(crypto::field(*app, "crypto.subaccount", "42"));
    EXPECT_EQ(c().generation, generation);
    EXPECT_EQ(c().revision, revision + 1) << "a field edit runs, though it changes nothing";
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);
    EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoDisconnect).size(), 1u);
    ASSERT_TRUE(crypto::field(*app, "crypto.subaccount", ""));
    EXPECT_TRUE(crypto::currentScope(c()).subaccount.empty());
    EXPECT_EQ(intent().phase, IntentPhase::empty);

    intent().phase = IntentPhase::unknown;
    EXPECT_EQ(crypto::field(*app, "crypto.subaccount", "7").error(), Error::OrderInFlight);
}

// Creating a local test wallet fails on Derive, on Live and beside an owner, so only the
// Hyperliquid test network without an owner offers it.
TEST_F(CryptoPanes, TestWalletIsOfferedOnlyWhereItCanBeMade) {
    const struct {
        Venue venue;
        VenueNetwork network;
        bool owned;
        bool offered;
    } cases[] = {
        {Venue::hyperliquid, VenueNetwork::testnet, false, true},
        {Venue::hyperliquid, VenueNetwork::testnet, true, false},
        {Venue::derive, VenueNetwork::testnet, false, false},
        {Venue::hyperliquid, VenueNetwork::live, false, false},
    };
    for (const auto& [venue, network, owned, offered] : cases) {
        c().venue = venue;
        c().network = network;
        crypto::currentScope(c()).owner = {};
        if (owned) authorise();
        recording_kesto::reset();
        app::crypto::wallets_ui::drawWalletsSection(*app, 0, 0, 480);
        const auto drawn = recording_kesto::callsOf(Kind::control);
        EXPECT_EQ(
            std::ranges::any_of(drawn, [](const auto& call) { return call.text == "Create test wallet"; }),
            offered)
            << static_cast<int>(venue) << static_cast<int>(network) << owned;
    }
}

TEST_F(CryptoPanes, ActionsRefuseWhatTheyMayNotDo) {
    c().ticket_leverage = *trading::order_journal::Text<8>::from("256");
    const std::pair<ui::ActionId, Error> cases[] = {
        {16057, Error::InvalidLeverage},        {16029, Error::SelectLiveFirst},
        {16010, Error::UnknownCryptoAction},    {16014, Error::UnknownCryptoAction},
        {16032, Error::UnknownCryptoAction},    {16062, Error::UnknownCryptoAction},
        {16300, Error::UnknownCryptoAction},    {16200, Error::OpenOrderNotFoundForSelectedMarket},
        {15201, Error::VolatilityPaneRequired}, {15399, Error::VolatilityPaneRequired},
    };
    for (const auto& [id, error] : cases) EXPECT_EQ(press(id).error(), error) << id;
    c().ticket_leverage = {};
    EXPECT_EQ(press(16057).error(), Error::InvalidLeverage);
    EXPECT_EQ(press(16029, true).error(), Error::LiveEnableRequiresUser);
    EXPECT_THAT(press(15400), testing::Optional(false));
    EXPECT_THAT(press(16301), testing::Optional(false));
    // A row below the ones drawn does nothing.
    EXPECT_THAT(press(16150), testing::Optional(true));
}

TEST_F(CryptoPanes, ConfirmSubmitsTheReviewThePressedCardShowed) {
    authorise();
    app->panes.bound.pane = 7;
    EXPECT_EQ(press(16026).error(), Error::StaleReview);

    intent().phase = IntentPhase::reviewed;
    ASSERT_TRUE(intent().id.set("0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    ASSERT_TRUE(intent().action.set(R"({"type":"order","orders":[{"b":true,"s":"1","p":"10"}]})"));
    intent().expires_ms = crypto::millis() + 20000;
    ui().band = {0, 10000, true};
    holdClock(10);
    drawTicket();
    const auto tips = recording_kesto::callsOf(Kind::controlTip);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].text, "0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    // The card has been in front of the user long enough.
    holdClock(11);
    drawTicket();

    // The submission's checks all hold up to the review's id.
    c().held_clock = trading::order_review::Clock{.media = 100, .wall_ms = crypto::millis()};
    c().portfolio.last_refresh = 100;
    ASSERT_TRUE(intent().owner.set(owner));
    ASSERT_TRUE(intent().agent.set(agent));
    // An agent replaces the review under the user's click: the card's review is not the one held,
    // so nothing is signed or sent and the new review waits for its own card.
    ASSERT_TRUE(intent().id.set("0xbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
    recording_kesto::reset();
    EXPECT_EQ(press(16026).error(), Error::StaleReview);
    EXPECT_TRUE(recording_kesto::callsOf(Kind::cryptoRequest).empty());
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);
}

// Setting the subaccount already set is no edit: the waiting review stays.
TEST_F(CryptoPanes, TheCurrentSubaccountSetAgainKeepsTheReview) {
    ASSERT_TRUE(crypto::currentScope(c()).subaccount.set("5"));
    intent().phase = IntentPhase::reviewed;
    EXPECT_THAT(crypto::field(*app, "crypto.subaccount", "5"), testing::Optional(true));
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);
    EXPECT_THAT(crypto::field(*app, "crypto.subaccount", "6"), testing::Optional(true));
    EXPECT_EQ(intent().phase, IntentPhase::empty);
}

// Both venues' review cards say whether the order can only reduce a position.
TEST_F(CryptoPanes, ReviewCardsShowReduceOnlyOnBothVenues) {
    const struct {
        Venue venue;
        std::string_view action;
        std::string_view shown;
    } cases[] = {
        {Venue::hyperliquid, R"({"type":"order","orders":[{"b":false,"s":"1","p":"10","r":true}]})",
         "Reduce only  "},
        {Venue::hyperliquid, R"({"type":"order","orders":[{"b":true,"s":"1","p":"10","r":false}]})",
         "May increase exposure  "},
        {Venue::derive, R"({"direction":"sell","amount":"1","limit_price":"10","reduce_only":true})",
         "Reduce only"},
        {Venue::derive, R"({"direction":"buy","amount":"1","limit_price":"10","reduce_only":false})",
         "May increase exposure"},
    };
    for (const auto& k : cases) {
        c().venue = k.venue;
        intent().phase = IntentPhase::reviewed;
        ASSERT_TRUE(intent().action.set(k.action));
        intent().expires_ms = crypto::millis() + 20000;
        drawTicket();
        EXPECT_THAT(texts(), Contains(k.shown)) << k.action;
    }
}

// A person's Confirm acts only on a review its card has shown unchanged for a second and in two
// frames, so a review swapped in just before the click is never the one sent.
TEST_F(CryptoPanes, ConfirmWaitsUntilTheCardHasShownItsReviewForASecond) {
    authorise();
    app->panes.bound.pane = 7;
    c().held_clock = trading::order_review::Clock{.media = 100, .wall_ms = crypto::millis()};
    c().portfolio.last_refresh = 100;
    intent().phase = IntentPhase::reviewed;
    intent().operation = IntentOperation::cancel;
    ASSERT_TRUE(intent().owner.set(owner));
    ASSERT_TRUE(intent().agent.set(agent));
    ASSERT_TRUE(intent().id.set("0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    ASSERT_TRUE(intent().action.set(R"({"type":"cancel","cancels":[{"a":0,"o":7}]})"));
    intent().expires_ms = crypto::millis() + 20000;
    ui().band = {0, 10000, true};

    const struct {
        double at;
        bool settled;
    } presses[] = {{10, false}, {10.5, false}, {10.999, false}, {11, true}};
    for (const auto& press_ : presses) {
        holdClock(press_.at);
        drawTicket();
        if (press_.settled) break;
        recording_kesto::reset();
        EXPECT_EQ(press(16026).error(), Error::ReviewChanged) << press_.at;
        EXPECT_TRUE(recording_kesto::callsOf(Kind::cryptoSign).empty()) << press_.at;
    }
    EXPECT_THAT(texts(), Contains("Review changed; check it again"));

    // An agent replaces the review: its card starts over, however long the old one was shown.
    ASSERT_TRUE(intent().id.set("0xbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
    holdClock(20);
    drawTicket();
    EXPECT_THAT(texts(), Not(Contains("Review changed; check it again")));
    holdClock(20.8);
    drawTicket();
    EXPECT_EQ(press(16026).error(), Error::ReviewChanged);
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);

    holdClock(21);
    drawTicket();
    recording_kesto::reset();
    recording_kesto::cryptoKeys()[{0, 0}] = std::string{agent};
    const auto pressed = press(16026);
    ASSERT_TRUE(pressed) << base::errorName(pressed.error());
    EXPECT_FALSE(recording_kesto::callsOf(Kind::cryptoSign).empty());
    EXPECT_EQ(intent().phase, IntentPhase::submitting);
}

TEST_F(CryptoPanes, LiveConsentCountsOnlyForTheScopeItWasAskedFor) {
    c().network = VenueNetwork::live;
    recording_kesto::answers().liveConsent = [] { return true; };
    ASSERT_TRUE(press(16029));
    EXPECT_TRUE(c().live_consent);

    c().live_consent = false;
    recording_kesto::answers().liveConsent = [&] {
        ++c().generation;
        return true;
    };
    EXPECT_EQ(press(16029).error(), Error::LiveConsentScopeChanged);
    EXPECT_FALSE(c().live_consent);
}

TEST_F(CryptoPanes, TheTicketShowsItsExecutionEstimateForASelectedMarket) {
    drawTicket();
    EXPECT_THAT(texts(), Not(Contains("LIVE EXECUTION ESTIMATE")));

    c().market_data.markets = {market("ETH")};
    c().market_data.selected = 0;
    c().selected_market = *trading::order_journal::Text<96>::from("ETH");
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "Enter size for a received-depth estimate"},
        {"0.5", "Execution stream disconnected"},
    };
    for (const auto& [size, line] : cases) {
        ASSERT_TRUE(c().ticket.size.set(size));
        drawTicket();
        EXPECT_THAT(texts(), Contains("LIVE EXECUTION ESTIMATE")) << size;
        EXPECT_THAT(texts(), Contains("testnet \u00B7 hyperliquid \u00B7 received depth")) << size;
        EXPECT_THAT(texts(), Contains(std::string{line})) << size;
    }
}

TEST_F(CryptoPanes, TheTicketFollowsVenueAndOrderKind) {
    authorise();
    c().venue = Venue::derive;
    drawTicket();
    EXPECT_THAT(texts(), Contains("Maximum fee per unit \u00B7 USD"));
    EXPECT_THAT(controls(), Not(Contains(16054)));
    const auto kinds = recording_kesto::callsOf(Kind::choice);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[1].text, R"(["Market","Limit"])");

    c().venue = Venue::hyperliquid;
    c().ticket.kind = trading::crypto_model::OrderKind::stopLoss;
    drawTicket();
    EXPECT_THAT(texts(), Contains("Worst execution price"));
    EXPECT_THAT(texts(), Contains("Trigger price"));
    EXPECT_THAT(controls(), Not(Contains(16021)));
    EXPECT_THAT(controls(), Contains(16025));

    c().ticket.kind = trading::crypto_model::OrderKind::market;
    c().ticket.slippageBps = 125;
    drawTicket();
    EXPECT_THAT(texts(), Contains("Slippage limit 1.25% \u00B7 IOC"));

    c().agent_verified = false;
    drawTicket();
    EXPECT_THAT(texts(), Contains("Connect wallet to trade\u2026"));
    EXPECT_THAT(controls(), Not(Contains(16025)));
}

TEST_F(CryptoPanes, APendingOrderOffersOnlyReconcile) {
    authorise();
    intent().phase = IntentPhase::unknown;
    drawTicket();
    EXPECT_THAT(texts(), Contains("Submission pending / uncertain"));
    EXPECT_THAT(controls(), Contains(16028));
    EXPECT_THAT(controls(), Not(Contains(16025)));
}

TEST_F(CryptoPanes, TheReviewCardPrintsWhatWillBeSigned) {
    authorise();
    c().network = VenueNetwork::live;
    intent().phase = IntentPhase::reviewed;
    intent().leg_count = 3;
    ASSERT_TRUE(intent().market.set("ETH"));
    ASSERT_TRUE(intent().action.set(
        R"({"type":"order","orders":[{"a":1,"b":true,"p":"2000","s":"0.5","r":false,"t":{"limit":{"tif":"Gtc"}}},)"
        R"({"a":1,"b":false,"p":"1800","s":"0.5","r":true,"t":{"trigger":{"isMarket":true,"triggerPx":"1850","tpsl":"sl"}}},)"
        R"({"a":1,"b":false,"p":"2400","s":"0.5","r":true,"t":{"trigger":{"isMarket":true,"triggerPx":"2300","tpsl":"tp"}}}],"grouping":"normalTpsl"})"));
    intent().expires_ms = crypto::millis() + 20000;
    drawTicket();
    const auto shown = texts();
    for (std::string_view line :
         {"REVIEW \u00B7 LIVE MONEY", "BUY / LONG 0.5", "2000", "May increase exposure  Gtc",
          "STOP LOSS \u00B7 SELL 0.5 \u00B7 reduce only", "Mark trigger 1850 \u00B7 execution bound 1800",
          "TAKE PROFIT \u00B7 SELL 0.5 \u00B7 reduce only", "Confirm LIVE setup", "Back to editing"})
        EXPECT_THAT(shown, Contains(std::string{line})) << line;

    // Less than a second left: no confirm, a countdown at 0 s.
    intent().expires_ms = crypto::millis() + 500;
    drawTicket();
    EXPECT_THAT(texts(), Contains("Review expires in 0s"));
    EXPECT_THAT(controls(), Not(Contains(16026)));
    EXPECT_THAT(controls(), Contains(16027));

    ASSERT_TRUE(
        intent().action.set(R"({"type":"updateLeverage","asset":1,"isCross":false,"leverage":"20"})"));
    intent().operation = IntentOperation::leverage;
    drawTicket();
    EXPECT_THAT(texts(), Contains("SET LEVERAGE 20x"));
    EXPECT_THAT(texts(), Contains("Isolated margin"));

    ASSERT_TRUE(intent().action.set("not json"));
    drawTicket();
    EXPECT_THAT(controls(), Not(Contains(16027)));
}

TEST_F(CryptoPanes, TheMarketFilterIsACaseBlindSubstringOverActiveMarkets) {
    c().market_data.markets = {market("ETH-PERP"), market("BTC-PERP"), market("ETH-20270326-3000-C", true),
                               market("ETH-OLD", false, false)};
    const auto listed = [&](bool optionsOnly) {
        std::array<std::uint64_t, 10> out{};
        const std::size_t n = crypto_ui::filteredInto(*app, 0, optionsOnly, out);
        return std::vector<std::uint64_t>(out.begin(), out.begin() + n);
    };
    EXPECT_THAT(listed(false), testing::ElementsAre(0, 1, 2));
    EXPECT_THAT(listed(true), testing::ElementsAre(2));
    ASSERT_TRUE(crypto::field(*app, "crypto.market", "eth"));
    EXPECT_THAT(listed(false), testing::ElementsAre(0, 2));
    EXPECT_EQ(crypto_ui::filteredCount(*app), 2u);

    app->panes.bound.listOffset = 48;
    ASSERT_TRUE(press(16071));
    EXPECT_TRUE(ui().optionsOnly);
    EXPECT_EQ(app->panes.bound.listOffset, 0u);
}

TEST_F(CryptoPanes, ExpiryLabelsPadMonthAndDay) {
    EXPECT_EQ(crypto_ui::expiryLabel(20270307), "2027-03-07");
    EXPECT_EQ(crypto_ui::expiryLabel(20261231), "2026-12-31");
}

TEST_F(CryptoPanes, StrikeRowsFitThePaneAndTheTickerBudget) {
    // Strike rows are 30 points tall below the grid's 162 points of chrome; from 420 points on, the
    // skew chart takes another 146 beneath them.
    const std::pair<double, std::uint64_t> fit[] = {
        {161, 0}, {191, 0}, {192, 1}, {400, 7}, {419, 8}, {420, 3}, {900, 19},
    };
    for (const auto& [height, rows] : fit)
        EXPECT_EQ(app::crypto::market_views::strikeRowBudget(height), rows) << height;

    // Four expiries of thirty call strikes: the grid's cells share the 80 ticker subscriptions
    // with the names always wanted (the selected market and the positions).
    c().venue = Venue::derive;
    c().market_data.markets.clear();
    for (const char* expiry : {"20270326", "20270430", "20270528", "20270625"})
        for (int strike = 1000; strike < 4000; strike += 100)
            c().market_data.markets.push_back(
                market("ETH-" + std::string{expiry} + "-" + std::to_string(strike) + "-C", true));
    const struct {
        std::size_t always;
        double height;
        std::uint64_t rows;
    } budget[] = {
        {0, 2000, 20}, // 80 / 4, the grid's own limit too
        {1, 2000, 19}, // 79 / 4
        {9, 2000, 17}, // 71 / 4
        {9, 400, 7},   // the pane is the tighter limit
        {77, 2000, 0}, // 3 / 4
        {80, 2000, 0},
    };
    const workspace::Pane pane{.id = 3, .kind = workspace::PaneKind::volatility};
    for (const auto& k : budget) {
        c().selected_market.reset();
        c().portfolio.account.reset();
        std::string positions;
        for (std::size_t i = 0; i < k.always; ++i) {
            if (i == 0) {
                c().selected_market = *trading::order_journal::Text<96>::from("ETH-PERP");
                continue;
            }
            positions +=
                (positions.empty() ? "" : ",") + ("{\"instrument_name\":\"P" + std::to_string(i) + "\"}");
        }
        if (!positions.empty()) c().portfolio.account = *json::parse(R"({"positions":[)" + positions + "]}");
        ASSERT_EQ(app::crypto::market_views::primaryTickerCount(c()), k.always);
        const auto grid = app::crypto::market_views::volatilityGrid(*app, pane, k.height);
        EXPECT_EQ(grid.shownExpiryCount, 4u);
        EXPECT_EQ(grid.shownStrikeCount, k.rows) << k.always << " names, " << k.height << " points";
        EXPECT_LE(k.always + grid.shownStrikeCount * grid.shownExpiryCount, 80u);
    }
}

TEST_F(CryptoPanes, TheVolatilityReadingListsItsGridInOrder) {
    c().venue = Venue::derive;
    c().market_data.markets = {market("ETH-20270326-3000-C", true), market("ETH-20270326-3200-C", true),
                               market("ETH-20270430-3000-C", true)};
    // Two names are always wanted: the selected market and the account's position.
    c().selected_market = *trading::order_journal::Text<96>::from("ETH-20270326-3000-C");
    c().portfolio.account = *json::parse(R"({"positions":[{"instrument_name":"ETH-PERP"}]})");
    workspace::Pane pane{.id = 3, .kind = workspace::PaneKind::volatility};
    const std::string reply = app::crypto::volatility_ui::liveView(*app, pane, 800);
    const auto parsed = json::parse(reply);
    ASSERT_TRUE(parsed) << reply;
    std::vector<std::string> keys;
    for (const auto& member : parsed->asObject()->members()) keys.push_back(member.key);
    EXPECT_THAT(keys,
                testing::ElementsAre("network", "venue", "active", "currency", "basis", "puts", "connected",
                                     "expiry_offset", "available_expiries", "expiries", "strikes",
                                     "first_strike", "total_strikes", "cells", "skew_expiry", "skew_points",
                                     "subscription_capacity", "visible_instrument_limit",
                                     "visible_subscription_budget", "catalog_truncated", "interpolated"));
    EXPECT_THAT(reply, testing::HasSubstr(R"("expiries":[20270326,20270430])"));
    EXPECT_THAT(reply, testing::HasSubstr(R"("skew_expiry":20270326)"));
    EXPECT_THAT(reply, testing::HasSubstr(R"("visible_instrument_limit":78)"));
    // The cell without an instrument is the all-zero point.
    EXPECT_THAT(reply, testing::HasSubstr(
                           R"({"contract":"","expiry":0,"strike":0,"puts":false,"basis":"model","iv":null)"));
}

TEST_F(CryptoPanes, CryptoWordsDriveTheTicketAndTheScope) {
    ASSERT_TRUE(app::commands::execute(*app, "SELL"));
    EXPECT_EQ(c().ticket.side, trading::crypto_model::OrderSide::sell);
    ASSERT_TRUE(app::commands::execute(*app, "BUY"));
    EXPECT_EQ(c().ticket.side, trading::crypto_model::OrderSide::buy);
    ASSERT_TRUE(app::commands::execute(*app, "MODE LIVE"));
    EXPECT_EQ(c().network, VenueNetwork::live);

    intent().phase = IntentPhase::reviewed;
    ASSERT_TRUE(app::commands::execute(*app, "esc"));
    EXPECT_EQ(intent().phase, IntentPhase::empty);
    EXPECT_FALSE(recording_kesto::callsOf(Kind::cryptoStateWrite).empty());

    c().ticket.kind = trading::crypto_model::OrderKind::stopLoss;
    ASSERT_TRUE(app::commands::execute(*app, "OPTIONS"));
    EXPECT_EQ(c().venue, Venue::derive);
    EXPECT_EQ(c().ticket, crypto::defaultTicket);
    EXPECT_TRUE(ui().optionsOnly);
    intent().phase = IntentPhase::unknown;
    EXPECT_EQ(app::commands::execute(*app, "CRYPTO AAPL").error(),
              Error::ReconcilePendingOrderBeforeChangingVenue);
}

TEST_F(CryptoPanes, AccountListsDrawTheVenueDocuments) {
    authorise();
    const auto draw = [&](app::commands::CryptoView view) {
        app->commands.cryptoView = view;
        recording_kesto::reset();
        crypto_ui::positions(*app, view == app::commands::CryptoView::orders,
                             view == app::commands::CryptoView::activity, 800, 700);
        return texts();
    };
    c().portfolio.account = *json::parse(
        R"({"marginSummary":{"accountValue":"1000.5","totalMarginUsed":"20"},"assetPositions":[{"position":)"
        R"({"coin":"ETH","szi":"0.5","entryPx":"3000","unrealizedPnl":"5","marginUsed":"300","liquidationPx":null}}]})");
    c().portfolio.open_orders = *json::parse(
        R"([{"coin":"ETH","side":"B","sz":"0.2","limitPx":"2950","orderType":"Limit","oid":12345},)"
        R"({"coin":"ETH","side":"A","sz":"1","limitPx":"3500","orderType":"Limit"}])");
    c().portfolio.account_mode = 1;
    EXPECT_THAT(draw(app::commands::CryptoView::positions), Contains("Equity 1000.5 USD   Margin 20"));
    EXPECT_THAT(texts(), Contains("PnL 5   Margin 300   Liquidation \u2014"));
    EXPECT_THAT(texts(), Contains("Live mark estimate \u2014"));

    c().cancel_targets[{7, 1}] = *trading::order_journal::Text<128>::from("stale");
    const auto orders = draw(app::commands::CryptoView::orders);
    EXPECT_THAT(orders, Contains("ETH BUY  0.2 @ 2950"));
    EXPECT_THAT(orders, Contains("ETH SELL  1 @ 3500"));
    EXPECT_THAT(controls(), Contains(16200));
    EXPECT_THAT(controls(), Not(Contains(16201)));
    ASSERT_EQ(c().cancel_targets.size(), 1u);
    EXPECT_EQ(c().cancel_targets.begin()->second.view(), "12345");

    // The drawn row's cancel goes to the order path's review, which first wants a fresh account.
    app->panes.bound.pane = 7;
    EXPECT_EQ(press(16200).error(), Error::RefreshAccountBeforeTrading);
    EXPECT_EQ(press(16201).error(), Error::OpenOrderNotFoundForSelectedMarket);

    c().portfolio.account_mode.reset();
    EXPECT_THAT(draw(app::commands::CryptoView::positions),
                Contains("Loading collateral account mode\u2026"));
    c().portfolio.account_mode = crypto_ui::unifiedAccount;
    EXPECT_THAT(draw(app::commands::CryptoView::positions),
                Contains("Shared collateral \u00B7 balance unavailable"));
    // The amounts read as the venue wrote them, trailing zeros included.
    c().portfolio.collateral_token = 0;
    c().portfolio.spot =
        *json::parse(R"({"balances":[{"coin":"USDC","token":0,"total":"100.50","hold":2.5}]})");
    EXPECT_THAT(draw(app::commands::CryptoView::positions), Contains("Shared USDC 100.50 \u00B7 Held 2.5"));

    crypto::currentScope(c()).owner = {};
    EXPECT_THAT(draw(app::commands::CryptoView::positions),
                Contains("Connect or watch your wallet in Settings \u2192 Wallets."));
}

TEST_F(CryptoPanes, AMarketRowSelectsWhatTheListShowed) {
    c().venue = Venue::derive;
    c().market_data.markets = {market("ETH-PERP"), market("BTC-PERP", false, false),
                               market("ETH-20270326-3000-C", true)};
    app->commands.cryptoView = app::commands::CryptoView::markets;
    recording_kesto::reset();
    crypto_ui::marketList(*app, 800, 600);
    EXPECT_THAT(controls(), Contains(16100));
    EXPECT_THAT(controls(), Contains(16101));
    EXPECT_THAT(controls(), Not(Contains(16102)));
    EXPECT_THAT(texts(), Contains("IV \u2014%  \u0394 \u2014  \u0393 \u2014  \u0398 \u2014  Vega \u2014"));

    ASSERT_TRUE(press(16101));
    ASSERT_TRUE(c().market_data.selected);
    EXPECT_EQ(*c().market_data.selected, 2u);
    EXPECT_EQ(app->commands.cryptoView, app::commands::CryptoView::summary);
}

// In a narrow pane the short quote leaves the name room for the strike and the call or put letter.
TEST_F(CryptoPanes, ANarrowListKeepsAnOptionNameWhole) {
    constexpr std::string_view name = "ETH-20270326-3000-C";
    c().venue = Venue::derive;
    c().market_data.markets = {market(name, true)};
    app->commands.cryptoView = app::commands::CryptoView::markets;
    recording_kesto::reset();
    crypto_ui::marketList(*app, 300, 600);
    const auto& calls = recording_kesto::calls();
    const auto text = std::ranges::find_if(
        calls, [&](const auto& call) { return call.kind == Kind::text && call.text == name; });
    ASSERT_NE(text, calls.end());
    const auto clip = std::find_if(std::make_reverse_iterator(text), calls.rend(),
                                   [](const auto& call) { return call.kind == Kind::clip; });
    ASSERT_NE(clip, calls.rend());
    EXPECT_GE(clip->x + clip->w, text->x + recording_kesto::textWidth(name, true, text->size));
}

// The media clock of the pulse test, in seconds.
double pulseClock = 1000;

TEST_F(CryptoPanes, AStreamedRowPulsesOnlyWhenItsQuoteChanges) {
    c().venue = Venue::derive;
    c().market_data.markets = {market("ETH-PERP")};
    app->commands.cryptoView = app::commands::CryptoView::markets;
    app->clock.mediaSeconds = [] { return pulseClock; };
    c().stream.connected = true;
    trading::live_tickers::TickerSlot slot{*trading::order_journal::Text<96>::from("ETH-PERP"), {}};
    slot.quote.mark = 3000;
    c().stream.tickers.slots = {slot};
    const auto flashes = [&](double mark) {
        pulseClock += 0.5;
        // An unchanged quote only grows older.
        auto& quote = c().stream.tickers.slots[0].quote;
        if (quote.venueTime == 0 || quote.mark != mark) {
            quote.mark = mark;
            quote.venueTime = crypto::millis();
            quote.receivedAt = pulseClock;
        }
        recording_kesto::reset();
        crypto_ui::marketList(*app, 800, 600);
        return recording_kesto::callsOf(Kind::flash).size();
    };
    EXPECT_EQ(flashes(3000), 0u);
    EXPECT_EQ(flashes(3000), 0u);
    EXPECT_EQ(flashes(3001), 1u);
}

TEST_F(CryptoPanes, AHyperliquidRowReadsThePublicContextOfItsContract) {
    using market::public_stream::StreamEvent;
    c().market_data.markets = {market("BTC"), market("NOCONTRACT")};
    app->view.marketDataNetwork = app::DataNetwork::live;
    auto& stream = app->feed.stream.emplace(
        market::public_stream::Transport{[](std::string_view, std::uint64_t) {},
                                         [](std::uint64_t, const std::string&) {}, [](std::uint64_t) {}},
        market::public_stream::Decoders{});
    stream.setActive(true);
    stream.setLive(true);
    const std::uint64_t btc = *app->registry.findContract("BTC");
    ASSERT_TRUE(stream.wantMetrics(app->registry, btc));
    ASSERT_TRUE(stream.maintainMain(app->registry, app->feed.tokens, app_test::unixNow));
    const std::uint64_t nowMs = static_cast<std::uint64_t>(app_test::unixNow) * 1000;
    const auto event = [&](StreamEvent kind, std::string_view text, std::uint64_t at) {
        return stream.handle(app->registry, app->feed.tokens, stream.mainLane().id, kind, text, at);
    };
    ASSERT_TRUE(event(StreamEvent::opened, {}, nowMs));
    ASSERT_TRUE(
        event(StreamEvent::message,
              R"({"channel":"activeAssetCtx","data":{"coin":"BTC","ctx":{"markPx":"99","prevDayPx":"90",)"
              R"("funding":"0.0001","openInterest":"5","dayNtlVlm":"1000"}}})",
              nowMs - 1000));

    const crypto_ui::MarketDataView view = app::crypto::market_views::marketData(*app, 0);
    EXPECT_EQ(view.source, crypto_ui::MarketDataView::Source::public_context);
    EXPECT_TRUE(view.fresh);
    EXPECT_EQ(view.network, 1);
    EXPECT_EQ(view.source_timestamp_ms, 0u);
    EXPECT_EQ(view.age_ms, 1000.0);
    EXPECT_EQ(view.mark, 99.0);
    ASSERT_TRUE(view.change_percent);
    EXPECT_NEAR(*view.change_percent, 10, 1e-9);
    EXPECT_EQ(view.day_volume_usd, 1000.0);
    EXPECT_EQ(view.open_interest, 5.0);
    EXPECT_EQ(view.funding_rate, 0.0001);
    EXPECT_FALSE(view.bid || view.ask || view.iv);

    // No registry contract, a stale context, or a stream of the other network.
    EXPECT_EQ(app::crypto::market_views::marketData(*app, 1), crypto_ui::MarketDataView{.network = 1});
    app_test::unixMillisecond = 14001;
    EXPECT_FALSE(app::crypto::market_views::marketData(*app, 0).fresh) << "15001 ms old";
    EXPECT_EQ(app::crypto::market_views::marketData(*app, 0).mark, 99.0);
    app->view.marketDataNetwork = app::DataNetwork::testnet;
    EXPECT_EQ(app::crypto::market_views::marketData(*app, 0), crypto_ui::MarketDataView{});
}

TEST_F(CryptoPanes, VolatilityActionsKeepTheirSettingsInThePane) {
    ASSERT_TRUE(start());
    c() = crypto::Controller{};
    c().venue = Venue::derive;
    c().market_data.markets = {market("ETH-20270326-3000-C", true), market("ETH-20270430-3000-C", true),
                               market("ETH-20270326-3000-P", true)};
    const auto added = app::pane_actions::addDockedPane(*app, workspace::PaneKind::volatility, "ETHUSD",
                                                        workspace::DockZone::right);
    ASSERT_TRUE(added);
    workspace::Pane* pane = app::pane_actions::paneForId(*app, *added);
    pane->scroll = 60;
    app::pane_actions::bindPane(*app, *pane);

    // Puts have one expiry, calls two.
    ASSERT_TRUE(press(15201));
    EXPECT_EQ(press(15211).error(), Error::InvalidExpiryOffset);
    ASSERT_TRUE(press(15204));
    ASSERT_TRUE(press(15200));
    ASSERT_TRUE(press(15211));
    EXPECT_EQ(press(15212).error(), Error::InvalidExpiryOffset);
    EXPECT_EQ(press(15381).error(), Error::InvalidExpiry);
    EXPECT_EQ(press(15300).error(), Error::UnknownVolatilityAction);
    ASSERT_TRUE(press(15380));
    const auto settings = app::crypto::market_views::volatilitySettings(*app, *pane);
    EXPECT_FALSE(settings.puts);
    EXPECT_EQ(settings.basis, app::crypto::market_views::Basis::ask);
    EXPECT_EQ(settings.expiryOffset, 1u);
    EXPECT_EQ(settings.skewExpiry, 20270430u);
    EXPECT_EQ(app->panes.bound.listOffset, 0u);
}

} // namespace
