#include "trading_fixture.hpp"

#include "app/crypto/panes/actions.hpp"

#include <gmock/gmock.h>

namespace {

namespace crypto = app::crypto::crypto;
using base::Error;
using trading::crypto_model::OrderSide;
using trading::order_journal::IntentOperation;
using trading::order_journal::IntentPhase;

class Review : public crypto_fixture::Trading {};

TEST_F(Review, StoresTheExactRequestOnDisk) {
    ASSERT_TRUE(crypto::review(c()));
    const trading::order_journal::OrderIntent& stored = intent();
    EXPECT_EQ(stored.phase, IntentPhase::reviewed);
    EXPECT_EQ(stored.operation, IntentOperation::order);
    EXPECT_EQ(stored.owner.view(), owner);
    EXPECT_EQ(stored.agent.view(), agent);
    EXPECT_EQ(stored.market.view(), "BTC");
    EXPECT_EQ(stored.id.size(), trading::crypto_model::clientOrderIdLength);
    EXPECT_EQ(stored.cloid.size(), trading::crypto_model::clientOrderIdLength);
    EXPECT_NE(stored.id, stored.cloid);
    EXPECT_EQ(stored.action.view(),
              R"({"type":"order","orders":[{"a":3,"b":true,"p":"100","s":"0.01","r":false,)"
              R"("t":{"limit":{"tif":"Gtc"}},"c":")" +
                  stored.cloid.str() + R"("}],"grouping":"na"})");
    EXPECT_EQ(stored.nonce, startMs);
    EXPECT_EQ(stored.created_at, startMs);
    EXPECT_EQ(stored.expires_ms, startMs + trading::order_review::reviewLifeMs);
    EXPECT_EQ(stored.leg_count, 0);
    const std::map<std::string, std::string> expected = {
        {"network", "testnet"},
        {"venue", "hyperliquid"},
        {"owner", owner},
        {"agent", agent},
        {"market", "BTC"},
        {"id", stored.id.str()},
        {"cloid", stored.cloid.str()},
        {"action", R"({"type":"order","orders":[{"a":3,"b":true,"p":"100","s":"0.01","r":false,)"
                   R"("t":{"limit":{"tif":"Gtc"}},"c":")" +
                       stored.cloid.str() + R"("}],"grouping":"na"})"},
        {"nonce", "1767000000000"},
        {"order_id", "0"},
        {"venue_order_id", ""},
        {"subaccount", "0"},
        {"expires_ms", std::to_string(startMs + trading::order_review::reviewLifeMs)},
        {"created_at", "1767000000000"},
        {"phase", "reviewed"},
        {"operation", "order"},
        {"leg_count", "0"},
        {"leg_states", R"(["unknown","unknown","unknown"])"},
        {"leg_status", R"(["","",""])"},
        {"reconcile_mask", "0"},
    };
    EXPECT_EQ(journal(), expected);
    EXPECT_EQ(c().status, "Review this exact request \xc2\xb7 expires in 30 seconds");
}

TEST_F(Review, RefusesWhatCannotBeTraded) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        Error error;
    } cases[] = {
        {"book 3.5 s old",
         [&] {
             clock().media += 3.5;
             c().portfolio.last_refresh = clock().media;
         },
         Error::FreshVenueBookRequired},
        {"venue time 3001 ms behind", [&] { clock().wall_ms += 3001; }, Error::FreshVenueBookRequired},
        {"live, not unlocked", [&] { c().network = trading::order_journal::VenueNetwork::live; },
         Error::LiveTradingLocked},
        {"agent not approved", [&] { c().agent_verified = false; }, Error::WalletApprovalRequired},
        {"no owner", [&] { crypto::currentScope(c()).owner.clear(); }, Error::WalletApprovalRequired},
        {"account 31 s old", [&] { c().portfolio.last_refresh = clock().media - 31; },
         Error::RefreshAccountBeforeTrading},
        {"submitting", [&] { intent().phase = IntentPhase::submitting; },
         Error::ReconcilePendingOrderBeforeRetry},
        {"unknown", [&] { intent().phase = IntentPhase::unknown; }, Error::ReconcilePendingOrderBeforeRetry},
        {"worth a cent over 10000", [&] { ticket("100.0001", "100"); }, Error::OrderValueLimit},
        {"sell under the bid valued at the bid", [&] { ticket("101", "1", OrderSide::sell); },
         Error::OrderValueLimit},
        {"no random source", [&] { recording_kesto::answers().randomAvailable = false; },
         Error::SecureRandomUnavailable},
        {"Keychain gone", [&] { recording_kesto::answers().keychainAvailable = false; },
         Error::CannotPersistSigningNonce},
    };
    for (const auto& k : cases) {
        SetUp();
        intent() = {};
        k.arrange();
        const IntentPhase before = intent().phase;
        EXPECT_EQ(crypto::review(c()).error(), k.error) << k.what;
        EXPECT_EQ(intent().phase, before) << k.what;
        TearDown();
    }
}

TEST_F(Review, WithoutAKeychainTheStatusSaysWhy) {
    recording_kesto::answers().keychainAvailable = false;
    EXPECT_EQ(crypto::review(c()).error(), Error::CannotPersistSigningNonce);
    EXPECT_EQ(c().status, recording_kesto::answers().keychainReason);
    EXPECT_EQ(intent().phase, IntentPhase::empty);
}

TEST_F(Review, ReplacesSettledIntentsOnly) {
    for (const IntentPhase phase : {IntentPhase::accepted, IntentPhase::rejected, IntentPhase::resolved}) {
        intent().phase = phase;
        const std::string previous = reviewId();
        ASSERT_TRUE(crypto::review(c()));
        EXPECT_NE(reviewId(), previous);
    }
}

TEST_F(Review, FailedPersistDropsTheNewReview) {
    ASSERT_TRUE(crypto::review(c()));
    const trading::order_journal::OrderIntent first = intent();
    recording_kesto::answers().cryptoStateWritable = false;
    ticket("0.02", "100");
    EXPECT_EQ(crypto::review(c()).error(), Error::CannotPersistOrderJournal);
    EXPECT_EQ(intent(), first);
    recording_kesto::answers().cryptoStateWritable = true;
    intent() = {};
    recording_kesto::answers().cryptoStateWritable = false;
    EXPECT_FALSE(crypto::review(c()));
    EXPECT_EQ(intent().phase, IntentPhase::empty);
    EXPECT_EQ(crypto::submit(c(), intent().id.view(), crypto::Origin::user).error(), Error::OrderNotReviewed);
}

TEST_F(Review, TicketEditDropsAWaitingReview) {
    ASSERT_TRUE(crypto::review(c()));
    crypto::ticketChanged(c());
    EXPECT_EQ(intent().phase, IntentPhase::empty);
    intent().phase = IntentPhase::unknown;
    crypto::ticketChanged(c());
    EXPECT_EQ(intent().phase, IntentPhase::unknown);
}

TEST_F(Review, Leverage) {
    EXPECT_EQ(crypto::reviewLeverage(c(), 0, true).error(), Error::InvalidLeverage);
    EXPECT_EQ(crypto::reviewLeverage(c(), 21, true).error(), Error::InvalidLeverage);
    ASSERT_TRUE(crypto::reviewLeverage(c(), 5, true));
    EXPECT_EQ(intent().action.view(), R"({"type":"updateLeverage","asset":3,"isCross":true,"leverage":5})");
    EXPECT_EQ(intent().operation, IntentOperation::leverage);
    EXPECT_TRUE(intent().cloid.empty());
    useDerive();
    EXPECT_EQ(crypto::reviewLeverage(c(), 5, true).error(), Error::DeriveLeverageSetByVenueMargin);
}

TEST_F(Review, CancelFindsTheOrderOnTheSelectedDex) {
    selectMarket("ETH", 4);
    selectMarket("xyz:GOLD", 110000);
    ASSERT_TRUE(crypto::selectCancelMarket(c(), "BTC"));
    c().portfolio.open_orders =
        *json::parse(R"([{"coin":"xyz:GOLD","oid":7},{"coin":"ETH","oid":"8","cloid":"0x)" +
                     std::string(32, 'e') + R"("}])");
    c().offline = true;
    application.commands.cryptoView = app::commands::CryptoView::orders;
    EXPECT_EQ(crypto::reviewCancel(application, 7).error(), Error::OpenOrderNotFoundForSelectedMarket);
    EXPECT_EQ(application.commands.cryptoView, app::commands::CryptoView::orders) << "nothing to show";
    ASSERT_TRUE(crypto::reviewCancel(application, 8));
    EXPECT_EQ(application.commands.cryptoView, app::commands::CryptoView::summary) << "the review shows";
    EXPECT_EQ(c().selected_market->view(), "ETH");
    EXPECT_EQ(intent().action.view(), R"({"type":"cancel","cancels":[{"a":4,"o":8}]})");
    EXPECT_EQ(intent().cloid.view(), "0x" + std::string(32, 'e'));
    EXPECT_EQ(intent().order_id, 8u);
    const auto onDisk = journal();
    EXPECT_EQ(onDisk.at("operation"), "cancel");
    EXPECT_EQ(onDisk.at("phase"), "reviewed");
    EXPECT_EQ(onDisk.at("market"), "ETH");
    EXPECT_EQ(onDisk.at("action"), R"({"type":"cancel","cancels":[{"a":4,"o":8}]})");
    EXPECT_EQ(onDisk.at("cloid"), "0x" + std::string(32, 'e'));
    EXPECT_EQ(onDisk.at("order_id"), "8");
}

TEST_F(Review, DeriveOrder) {
    useDerive();
    ASSERT_TRUE(crypto::review(c()));
    const std::string label = intent().cloid.str();
    EXPECT_EQ(intent().action.view(),
              R"({"subaccount_id":30769,"instrument_name":"ETH-PERP","direction":"buy","amount":"1",)"
              R"("limit_price":"2000","max_fee":"10","order_type":"limit","time_in_force":"gtc",)"
              R"("reduce_only":false,"label":")" +
                  label + "\"}");
    EXPECT_EQ(intent().nonce, startMs * trading::order_review::deriveNonceScale);
    EXPECT_EQ(intent().subaccount, 30769u);
    const auto onDisk = journal();
    EXPECT_EQ(onDisk.at("venue"), "derive");
    EXPECT_EQ(onDisk.at("phase"), "reviewed");
    EXPECT_EQ(onDisk.at("operation"), "order");
    EXPECT_EQ(onDisk.at("action"), intent().action.str());
    EXPECT_EQ(onDisk.at("nonce"), std::to_string(startMs * trading::order_review::deriveNonceScale));
    EXPECT_EQ(onDisk.at("subaccount"), "30769");
    // A limit order needs no fresh book; a market order does.
    clock().media += 10;
    c().portfolio.last_refresh = clock().media;
    EXPECT_TRUE(crypto::review(c()));
    c().ticket.kind = trading::crypto_model::OrderKind::market;
    EXPECT_EQ(crypto::review(c()).error(), Error::FreshVenueBookRequired);
}

// A Derive preview is judged within the band of the market's live ticker.
TEST_F(Review, DerivePreviewTakesTheLiveTickersBand) {
    using trading::execution_preview::PreviewStatus;
    useDerive();
    c().stream.connected = true;
    ticket("1", "100.5");
    ASSERT_TRUE(c().ticket.maxFee.set("10"));
    const auto withoutBand = crypto::executionPreview(c());
    ASSERT_TRUE(withoutBand);
    EXPECT_EQ(withoutBand->status, PreviewStatus::venueLimitsUnavailable);

    trading::live_tickers::TickerSlot slot;
    ASSERT_TRUE(slot.name.set("ETH-PERP"));
    ASSERT_TRUE(slot.quote.minimumPrice.set("90"));
    ASSERT_TRUE(slot.quote.maximumPrice.set("110"));
    slot.quote.venueTime = clock().wall_ms;
    slot.quote.receivedAt = clock().media;
    c().stream.tickers.slots.push_back(slot);
    const auto withBand = crypto::executionPreview(c());
    ASSERT_TRUE(withBand);
    EXPECT_NE(withBand->status, PreviewStatus::venueLimitsUnavailable);
    EXPECT_EQ(withBand->venueMaximumPrice, 110);
    EXPECT_EQ(withBand->venueMinimumPrice, 90);
}

TEST_F(Review, DeriveCancel) {
    useDerive();
    c().portfolio.open_orders =
        *json::parse(R"([{"order_id":"abc","subaccount_id":1,"instrument_name":"ETH-PERP"},)"
                     R"({"order_id":"abc","subaccount_id":"30769","instrument_name":"ETH-PERP"}])");
    EXPECT_EQ(crypto::reviewDeriveCancel(application, "").error(), Error::InvalidOrderId);
    EXPECT_EQ(crypto::reviewDeriveCancel(application, "abd").error(),
              Error::OpenOrderNotFoundForSelectedMarket);
    ASSERT_TRUE(crypto::reviewDeriveCancel(application, "abc"));
    EXPECT_EQ(intent().action.view(),
              R"({"subaccount_id":30769,"order_id":"abc","instrument_name":"ETH-PERP"})");
    EXPECT_EQ(intent().venue_order_id.view(), "abc");
    EXPECT_EQ(intent().subaccount, 30769u);
    const auto onDisk = journal();
    EXPECT_EQ(onDisk.at("operation"), "cancel");
    EXPECT_EQ(onDisk.at("phase"), "reviewed");
    EXPECT_EQ(onDisk.at("action"),
              R"({"subaccount_id":30769,"order_id":"abc","instrument_name":"ETH-PERP"})");
    EXPECT_EQ(onDisk.at("venue_order_id"), "abc");
    EXPECT_EQ(onDisk.at("subaccount"), "30769");
}

} // namespace
