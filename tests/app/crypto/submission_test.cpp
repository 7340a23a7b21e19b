#include "trading_fixture.hpp"

#include "app/crypto/panes/actions.hpp"
#include "app/crypto/reconcile.hpp"
#include "app/crypto/wallet_scope.hpp"

#include <gmock/gmock.h>

namespace {

namespace crypto = app::crypto::crypto;
using base::Error;
using recording_kesto::Kind;
using trading::order_journal::IntentOperation;
using trading::order_journal::IntentPhase;

const std::string signatureR = "0x" + std::string(64, '1');

class Submission : public crypto_fixture::Trading {
protected:
    void reviewed() { ASSERT_TRUE(crypto::review(c())); }

    // A restart: a new controller reads the state file the previous one left.
    void restart() {
        const trading::order_review::Clock held = clock();
        crypto::deinit(c());
        c() = crypto::Controller{};
        start(true);
        c().offline = false;
        c().held_clock = held;
    }

    // The order's status as the venue reports it for a client order id.
    static std::string orderStatus(const std::string& cloid, const char* venueStatus) {
        return R"({"status":"order","order":{"order":{"coin":"BTC","oid":91,"cloid":")" + cloid +
               R"("},"status":")" + venueStatus + R"("}})";
    }
};

TEST_F(Submission, JournalSaysSubmittingBeforeTheOneRequestLeaves) {
    reviewed();
    const trading::order_journal::OrderIntent stored = intent();
    ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));

    const auto& calls = recording_kesto::calls();
    const auto request =
        std::find_if(calls.begin(), calls.end(), [](const auto& k) { return k.kind == Kind::cryptoRequest; });
    ASSERT_NE(request, calls.end());
    const auto lastWrite = std::find_if(std::make_reverse_iterator(request), calls.rend(),
                                        [](const auto& k) { return k.kind == Kind::cryptoStateWrite; });
    ASSERT_NE(lastWrite, calls.rend());
    EXPECT_EQ(intent().phase, IntentPhase::submitting);
    const auto written = journal(lastWrite->text);
    EXPECT_EQ(written.at("phase"), "submitting");
    EXPECT_EQ(written.at("id"), stored.id.str());
    EXPECT_EQ(written.at("action"), stored.action.str());
    EXPECT_EQ(written.at("nonce"), std::to_string(stored.nonce));

    EXPECT_EQ(request->text, "/exchange");
    EXPECT_EQ(request->headers, "{}");
    EXPECT_EQ(request->text2, "{\"action\":" + stored.action.str() +
                                  ",\"nonce\":" + std::to_string(stored.nonce) + R"(,"signature":{"r":")" +
                                  signatureR + R"(","s":")" + signatureR + R"(","v":27},"expiresAfter":)" +
                                  std::to_string(stored.expires_ms) + "}");
    EXPECT_EQ(c().status, "Submitting once \xc2\xb7 waiting for venue acknowledgement");

    EXPECT_EQ(crypto::submit(c(), reviewId(), crypto::Origin::user).error(),
              Error::ReconcilePendingOrderBeforeRetry);
    EXPECT_EQ(requests(), 1u);
}

TEST_F(Submission, RefusesAnythingButTheShownLiveReview) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string_view id; // empty: the current review's id
        crypto::Origin origin;
        Error error;
    } cases[] = {
        {"a millisecond past its life",
         [&] { clock().wall_ms += trading::order_review::reviewLifeMs + 1; },
         {},
         crypto::Origin::user,
         Error::ReviewExpired},
        {"an earlier review", [] {},
         "0x"
         "0123456789abcdef0123456789abcdef",
         crypto::Origin::user, Error::StaleReview},
        {"another agent key",
         [&] { c().agent = *decltype(c().agent)::from("0x" + std::string(40, 'd')); },
         {},
         crypto::Origin::user,
         Error::ReviewScopeChanged},
        {"never reviewed",
         [&] { intent().phase = IntentPhase::accepted; },
         {},
         crypto::Origin::user,
         Error::OrderNotReviewed},
        {"a staged proposal, by the agent",
         [&] {
             c().proposal.emplace();
             c().proposal->owner = crypto::currentScope(c()).owner;
             (void)c().proposal->market.set("BTC");
             c().proposal->entry = c().ticket;
         },
         {},
         crypto::Origin::agent,
         Error::PreparedTradeRequiresUserConfirmation},
        {"a stale book",
         [&] {
             clock().media += 4;
             c().portfolio.last_refresh = clock().media;
         },
         {},
         crypto::Origin::user,
         Error::FreshVenueBookRequired},
    };
    for (const auto& k : cases) {
        SetUp();
        reviewed();
        k.arrange();
        const std::string id = k.id.empty() ? reviewId() : std::string{k.id};
        EXPECT_EQ(crypto::submit(c(), id, k.origin).error(), k.error) << k.what;
        EXPECT_EQ(requests(), 0u) << k.what;
        if (k.error != Error::OrderNotReviewed) {
            EXPECT_EQ(intent().phase, IntentPhase::reviewed) << k.what;
        }
        TearDown();
    }
}

TEST_F(Submission, ReviewLivesThirtySecondsInclusive) {
    reviewed();
    clock().wall_ms += trading::order_review::reviewLifeMs;
    book("100", "101");
    EXPECT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
}

TEST_F(Submission, AgentCannotSubmitOnLive) {
    useLive();
    reviewed();
    EXPECT_EQ(crypto::submit(c(), reviewId(), crypto::Origin::agent).error(), Error::AutomationIsTestnetOnly);
    EXPECT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
}

// Live trading unlocked for one owner and subaccount is locked again when either changes, by
// whatever path the change comes.
TEST_F(Submission, LiveUnlockEndsWithItsOwnerOrSubaccount) {
    const std::string other = "0x" + std::string(40, 'e');
    const std::pair<std::string_view, std::function<void()>> changes[] = {
        {"watch", [&] { ASSERT_TRUE(crypto::watch(c(), other)); }},
        {"accepted owner", [&] { ASSERT_TRUE(crypto::acceptOwner(c(), other)); }},
        {"subaccount", [&] { ASSERT_TRUE(crypto::setSubaccount(c(), "5")); }},
        {"owner set in place", [&] { ASSERT_TRUE(crypto::currentScope(c()).owner.set(other)); }},
    };
    for (const auto& [what, change] : changes) {
        SetUp();
        useLive();
        ASSERT_TRUE(crypto::liveUnlocked(c())) << what;
        reviewed();
        const std::string id = reviewId();
        const std::size_t signatures = recording_kesto::callsOf(Kind::cryptoSign).size();
        change();
        EXPECT_FALSE(crypto::liveUnlocked(c())) << what;
        c().agent_verified = true;
        c().portfolio.last_refresh = clock().media;
        EXPECT_EQ(crypto::submit(c(), id, crypto::Origin::user).error(), Error::LiveTradingLocked) << what;
        EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoSign).size(), signatures) << what;
        TearDown();
    }
}

TEST_F(Submission, UnwritableJournalSendsNothingAndKeepsTheReview) {
    reviewed();
    recording_kesto::answers().cryptoStateWritable = false;
    EXPECT_EQ(crypto::submit(c(), reviewId(), crypto::Origin::user).error(),
              Error::CannotPersistOrderJournal);
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);
    EXPECT_EQ(requests(), 0u);
    recording_kesto::answers().cryptoStateWritable = true;
    EXPECT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
}

// A request known not to leave (offline, too many pending) is refused before it is journalled, so
// the review stands and can be sent once the cause is gone.
TEST_F(Submission, RequestThatCannotBeHandedOverIsRefusedBeforeTheJournal) {
    for (const bool offline : {true, false}) {
        SetUp();
        reviewed();
        if (offline)
            c().offline = true;
        else
            c().pending.resize(crypto::maxPending);
        const std::size_t writes = recording_kesto::callsOf(Kind::cryptoStateWrite).size();
        EXPECT_EQ(crypto::submit(c(), reviewId(), crypto::Origin::user).error(),
                  offline ? Error::Offline : Error::VenueRequestsBusy);
        EXPECT_EQ(intent().phase, IntentPhase::reviewed);
        EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoStateWrite).size(), writes);
        EXPECT_EQ(requests(), 0u);
        c().offline = false;
        c().pending.clear();
        EXPECT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
        EXPECT_EQ(requests(), 1u);
        TearDown();
    }
}

// A request the transport refuses before the call returns never left: it is recorded as not sent,
// which settles the scope, and the status says why instead of waiting for the venue.
TEST_F(Submission, RequestTheTransportRefusesAtOnceIsRecordedAsNotSent) {
    reviewed();
    recording_kesto::answers().cryptoRequestRefusal = "Request path is not allowed";
    ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
    EXPECT_EQ(saved().phase, IntentPhase::rejected);
    EXPECT_EQ(saved().leg_status[0].view(), "Not sent \u00b7 Request path is not allowed");
    EXPECT_EQ(c().status, "Not sent \u00b7 Request path is not allowed");
    recording_kesto::answers().cryptoRequestRefusal.reset();
    // Nothing waits on it: a new review goes ahead.
    reviewed();
    EXPECT_EQ(intent().phase, IntentPhase::reviewed);
}

TEST_F(Submission, UncertainOutcomeStaysUnknownAcrossARestartUntilReconciled) {
    const struct {
        const char* what;
        std::int32_t status;
        std::string body;
        // Account refreshes: one after the reconciled order, and one after a reply the venue
        // gave and the journal read.
        std::size_t refreshes;
    } cases[] = {
        {"killed before any reply", -1, "", 1},         {"time-out or drop", 0, "", 1},
        {"server error", 500, R"({"status":"ok"})", 1}, {"garbage", 200, "<html>", 1},
        {"no statuses", 200, R"({"status":"ok"})", 2},
    };
    for (const auto& k : cases) {
        SetUp();
        reviewed();
        const std::string cloid = intent().cloid.str();
        ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
        if (k.status >= 0) answer(lastToken(), k.status, k.body);
        restart();
        EXPECT_EQ(intent().phase, IntentPhase::unknown) << k.what;

        ASSERT_TRUE(crypto::reconcile(c())) << k.what;
        EXPECT_EQ(lastRequest().text, "/info");
        EXPECT_EQ(lastRequest().text2,
                  R"({"type":"orderStatus","user":")" + owner + R"(","oid":")" + cloid + "\"}");
        answer(lastToken(), 200, orderStatus(cloid, "filled"));
        EXPECT_EQ(saved().phase, IntentPhase::resolved) << k.what;
        // Only the submission and the query ever went out, with the account refreshes.
        EXPECT_EQ(accountRefreshes(), k.refreshes) << k.what;
        EXPECT_EQ(requests(), 2u + k.refreshes * refreshRequests) << k.what;
        TearDown();
    }
}

TEST_F(Submission, UnidentifiedOrderStaysUnknown) {
    reviewed();
    ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
    answer(lastToken(), 0, "");
    ASSERT_TRUE(crypto::reconcile(c()));
    answer(lastToken(), 200, R"({"status":"unknownOid"})");
    EXPECT_EQ(saved().phase, IntentPhase::unknown);
    ASSERT_TRUE(crypto::reconcile(c()));
    answer(lastToken(), 200, orderStatus("0x" + std::string(32, 'f'), "filled"));
    EXPECT_EQ(saved().phase, IntentPhase::unknown);
}

TEST_F(Submission, ConfirmSubmitsTheReviewTheCardShowed) {
    reviewed();
    const std::string shown = reviewId();
    ticket("0.02", "100");
    reviewed();
    EXPECT_EQ(crypto::submitReview(c(), shown, crypto::Origin::user).error(), Error::StaleReview);
    EXPECT_EQ(crypto::submitReview(c(), "", crypto::Origin::user).error(), Error::StaleReview);
    EXPECT_EQ(requests(), 0u);
    EXPECT_TRUE(crypto::submitReview(c(), reviewId(), crypto::Origin::user));
}

TEST_F(Submission, LiveConsentCountsOnlyForTheScopeAsked) {
    ASSERT_TRUE(crypto::setNetwork(c(), trading::order_journal::VenueNetwork::live));
    const crypto::ConsentScope asked = crypto::consentScope(c());
    EXPECT_EQ(crypto::applyLiveConsent(c(), asked, true, crypto::Origin::agent).error(),
              Error::AutomationIsTestnetOnly);
    EXPECT_FALSE(c().live_consent);
    ASSERT_TRUE(crypto::setVenue(c(), trading::order_journal::Venue::derive));
    ASSERT_TRUE(crypto::setNetwork(c(), trading::order_journal::VenueNetwork::live));
    EXPECT_EQ(crypto::applyLiveConsent(c(), asked, true, crypto::Origin::user).error(),
              Error::LiveConsentScopeChanged);
    EXPECT_FALSE(c().live_consent);
    EXPECT_TRUE(crypto::applyLiveConsent(c(), crypto::consentScope(c()), true, crypto::Origin::user));
    EXPECT_TRUE(c().live_consent);
}

TEST_F(Submission, DeriveOrderCarriesItsSignatureAndCancelNone) {
    useDerive();
    reviewed();
    const trading::order_journal::OrderIntent stored = intent();
    ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
    const auto sent = lastRequest();
    EXPECT_EQ(sent.text, "/private/order");
    const std::string head{stored.action.view().substr(0, stored.action.size() - 1)};
    EXPECT_EQ(sent.text2,
              head + R"(,"nonce":")" + std::to_string(stored.nonce) + R"(","signer":")" + agent +
                  R"(","signature":"0x)" + std::string(128, '1') + R"(1b","signature_expiry_sec":)" +
                  std::to_string(stored.created_at / 1000 + crypto::deriveSignatureSeconds) + "}");
    EXPECT_THAT(sent.headers, ::testing::HasSubstr("X-DeriveSignature"));

    answer(lastToken(), 200, R"({"result":{"order":{"order_id":"o-1","subaccount_id":30769}}})");
    EXPECT_EQ(saved().phase, IntentPhase::accepted);
    c().portfolio.open_orders =
        *json::parse(R"([{"order_id":"o-1","subaccount_id":30769,"instrument_name":"ETH-PERP"}])");
    c().portfolio.last_refresh = clock().media;
    ASSERT_TRUE(crypto::reviewDeriveCancel(application, "o-1"));
    ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
    EXPECT_EQ(lastRequest().text, "/private/cancel");
    EXPECT_EQ(lastRequest().text2, intent().action.view());
}

TEST_F(Submission, ReconcileAsksForTheIntentsOwnIdentity) {
    const std::string user = R"({"type":"orderStatus","user":")" + owner + R"(","oid":)";
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string body;
    } cases[] = {
        {"cloid", [&] { (void)intent().cloid.set("0x" + std::string(32, 'c')); },
         user + "\"0x" + std::string(32, 'c') + "\"}"},
        {"venue order id",
         [&] {
             intent().cloid.clear();
             intent().order_id = 77;
         },
         user + "77}"},
        {"leverage", [&] { intent().operation = IntentOperation::leverage; },
         R"({"type":"activeAssetData","user":")" + owner + R"(","coin":"BTC"})"},
    };
    for (const auto& k : cases) {
        intent() = {};
        (void)intent().id.set("0x" + std::string(32, '9'));
        (void)intent().market.set("BTC");
        intent().phase = IntentPhase::unknown;
        k.arrange();
        ASSERT_TRUE(crypto::reconcile(c())) << k.what;
        EXPECT_EQ(lastRequest().text2, k.body) << k.what;
    }
    intent().operation = IntentOperation::order;
    intent().cloid.clear();
    intent().order_id = 0;
    EXPECT_EQ(crypto::reconcile(c()).error(), Error::NoOrderIdentityToReconcile);
}

TEST_F(Submission, ReconcileGroupedLegsOnceAtATime) {
    std::string orders;
    for (int i = 0; i < 3; ++i)
        orders += std::string(i ? "," : "") + R"({"a":3,"c":"0x)" + std::string(31, '0') + std::to_string(i) +
                  "\"}";
    intent() = {};
    (void)intent().id.set("0x" + std::string(32, '9'));
    (void)intent().action.set(R"({"type":"order","orders":[)" + orders + R"(],"grouping":"normalTpsl"})");
    intent().leg_count = 3;
    intent().leg_states[1] = trading::order_journal::LegState::rejected;
    intent().phase = IntentPhase::unknown;
    ASSERT_TRUE(crypto::reconcile(c()));
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(intent().reconcile_mask, 0b010);
    EXPECT_EQ(crypto::reconcile(c()).error(), Error::ReconciliationAlreadyInFlight);
}

TEST_F(Submission, DeriveHistoryQueryStartsAMinuteBeforeTheReview) {
    useDerive();
    intent() = {};
    (void)intent().id.set("0x" + std::string(32, '9'));
    (void)intent().cloid.set("0x" + std::string(32, 'l'));
    intent().subaccount = 30769;
    intent().created_at = 30000;
    intent().phase = IntentPhase::unknown;
    ASSERT_TRUE(crypto::reconcile(c()));
    EXPECT_EQ(lastRequest().text, "/private/get_order_history");
    EXPECT_EQ(lastRequest().text2, R"({"subaccount_id":30769,"from_timestamp":0,"page":1,"page_size":1000})");
    answer(lastToken(), 200,
           R"({"result":{"orders":[{"label":"x","subaccount_id":30769,"order_id":"o-1"},)"
           R"({"label":")" +
               intent().cloid.str() + R"(","subaccount_id":"30769","order_id":"o-9"}]}})");
    EXPECT_EQ(saved().phase, IntentPhase::resolved);
    EXPECT_EQ(intent().venue_order_id.view(), "o-9");
    intent().phase = IntentPhase::unknown;
    intent().subaccount = 1;
    EXPECT_EQ(crypto::reconcile(c()).error(), Error::ReviewScopeChanged);
}

} // namespace
