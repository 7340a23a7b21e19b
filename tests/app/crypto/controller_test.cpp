#include "controller_fixture.hpp"

#include "app/crypto/panes/actions.hpp"
#include "app/crypto/review.hpp"
#include "app/crypto/wallet_connect.hpp"
#include "app/crypto/wallet_scope.hpp"
#include "trading/order_journal.hpp"

#include <gmock/gmock.h>

namespace {

using crypto_fixture::Controller;
using recording_kesto::Kind;
namespace crypto = app::crypto::crypto;
using base::Error;

using CryptoScopes = Controller;

trading::order_journal::Saved ownedScopes() {
    trading::order_journal::Saved saved;
    EXPECT_TRUE(saved.scopes[0].owner.set("0x" + std::string(40, 'a')));
    saved.scopes[0].intent.phase = trading::order_journal::IntentPhase::submitting;
    EXPECT_TRUE(saved.scopes[0].intent.id.set("intent-1"));
    return saved;
}

TEST_F(CryptoScopes, FirstRunOnlyWithoutAFile) {
    start();
    EXPECT_TRUE(c().first_run);
    EXPECT_EQ(count(Kind::cryptoStateLoaded), 0u);
    EXPECT_EQ(count(Kind::cryptoInit), 1u);
}

TEST_F(CryptoScopes, CleanLoadLetsTheFileBeReplaced) {
    recording_kesto::cryptoState() = trading::order_journal::write(ownedScopes());
    // The order left in flight holds the market refresh back.
    EXPECT_EQ(crypto::init(c(), notice, false, callbacks()).error(), Error::OrderInFlight);
    EXPECT_FALSE(c().first_run);
    EXPECT_EQ(count(Kind::cryptoStateLoaded), 1u);
    EXPECT_EQ(crypto::owner(c()), "0x" + std::string(40, 'a'));
    EXPECT_EQ(crypto::currentScope(c()).intent.phase, trading::order_journal::IntentPhase::unknown);
}

TEST_F(CryptoScopes, AFileThatFailsToLoadIsNeverMarkedLoaded) {
    const struct {
        std::optional<std::string> file;
        bool unusable;
        Error error;
    } cases[] = {
        {std::string{"{\"version\":2}"}, false, Error::UnsupportedCryptoState},
        {std::string{"{\"scopes\":[]}"}, false, Error::LengthMismatch},
        {std::string{"not json"}, false, Error::SyntaxError},
        {std::nullopt, true, Error::InvalidCryptoState},
    };
    for (const auto& k : cases) {
        SetUp();
        recording_kesto::cryptoState() = k.file;
        recording_kesto::answers().cryptoStateUnusable = k.unusable;
        const auto result = crypto::init(c(), notice, true, callbacks());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), k.error);
        EXPECT_FALSE(c().first_run);
        EXPECT_EQ(count(Kind::cryptoStateLoaded), 0u);
        EXPECT_EQ(c().saved, trading::order_journal::Saved{});
    }
}

// A journal that cannot be loaded may hold an order still unknown: it stays where it is, every
// trading path refuses by name while market data loads, and only a person starts a new journal.
TEST_F(CryptoScopes, AnUnreadableJournalKeepsTradingOffUntilAPersonStartsANewOne) {
    const std::string damaged = "{\"version\":1,\"scopes\":[{\"owner\":";
    recording_kesto::cryptoState() = damaged;
    EXPECT_EQ(crypto::init(c(), notice, false, callbacks()).error(), Error::UnexpectedEndOfInput);
    ASSERT_TRUE(c().journal_hold);
    EXPECT_EQ(c().journal_hold->path, "/data/crypto-v1.json");
    EXPECT_GT(count(Kind::cryptoRequest), 0u) << "the market lists are asked for";
    EXPECT_TRUE(notice.isError);
    EXPECT_THAT(notice.text, testing::HasSubstr("could not be read (UnexpectedEndOfInput)"));
    EXPECT_THAT(notice.text, testing::HasSubstr("stays at /data/crypto-v1.json"));

    ASSERT_TRUE(crypto::currentScope(c()).owner.set("0x" + std::string(40, 'b')));
    ASSERT_TRUE(c().agent.set("0x" + std::string(40, 'c')));
    c().agent_verified = true;
    const std::pair<std::string_view, base::Result<void>> refused[] = {
        {"review", crypto::review(c())},
        {"submission", crypto::submit(c(), "intent-1", crypto::Origin::user)},
        {"cancel", crypto::reviewCancel(application, 7)},
        {"Derive cancel", crypto::reviewDeriveCancel(application, "order-7")},
        {"leverage", crypto::reviewLeverage(c(), 3, true)},
        {"watch", crypto::watch(c(), "0x" + std::string(40, 'd'))},
        {"disconnect", crypto::disconnect(c())},
        {"connect", crypto::connect(c())},
        {"subaccount", crypto::setSubaccount(c(), "5")},
        {"test wallet", crypto::createTestWallet(c())},
        {"save", crypto::persist(c())},
    };
    for (const auto& [what, result] : refused) {
        ASSERT_FALSE(result) << what;
        EXPECT_EQ(result.error(), Error::OrderJournalUnreadable) << what;
    }
    // Changing what is looked at still works, and the file is never written over.
    ASSERT_TRUE(crypto::setNetwork(c(), trading::order_journal::VenueNetwork::live));
    ASSERT_TRUE(crypto::setVenue(c(), trading::order_journal::Venue::derive));
    EXPECT_EQ(count(Kind::cryptoStateWrite), 0u);
    EXPECT_EQ(recording_kesto::cryptoState(), damaged);

    EXPECT_EQ(crypto::startNewJournal(c(), crypto::Origin::agent).error(), Error::NewJournalRequiresUser);
    EXPECT_TRUE(c().journal_hold);
    ASSERT_TRUE(crypto::startNewJournal(c(), crypto::Origin::user));
    EXPECT_FALSE(c().journal_hold);
    EXPECT_EQ(recording_kesto::cryptoStateKeptAside(), std::vector<std::string>{damaged});
    EXPECT_EQ(trading::order_journal::read(*recording_kesto::cryptoState()).value(),
              trading::order_journal::Saved{});
    EXPECT_EQ(c().status,
              "Started a new order journal; the old one is kept as /data/crypto-v1.json.rejected-0");
    ASSERT_TRUE(crypto::persist(c()));
}

TEST_F(CryptoScopes, PersistWritesTheWholeStateOrReportsTheFailure) {
    start();
    crypto::currentScope(c()).intent.nonce = 7;
    ASSERT_TRUE(crypto::persist(c()));
    EXPECT_EQ(*trading::order_journal::read(*recording_kesto::cryptoState()), c().saved);
    recording_kesto::answers().cryptoStateWritable = false;
    const auto result = crypto::persist(c());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Error::CannotPersistOrderJournal);
}

TEST_F(CryptoScopes, VenueChangeWaitsForAPendingOrder) {
    recording_kesto::cryptoState() = trading::order_journal::write(ownedScopes());
    start(true);
    c().live_consent = true;
    const auto generation = c().generation;
    ASSERT_TRUE(crypto::setVenue(c(), trading::order_journal::Venue::hyperliquid));
    EXPECT_TRUE(c().live_consent);
    const auto refused = crypto::setVenue(c(), trading::order_journal::Venue::derive);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Error::ReconcilePendingOrderBeforeChangingVenue);
    EXPECT_EQ(c().venue, trading::order_journal::Venue::hyperliquid);
    EXPECT_EQ(c().generation, generation);

    crypto::currentScope(c()).intent.phase = trading::order_journal::IntentPhase::accepted;
    ASSERT_TRUE(crypto::setVenue(c(), trading::order_journal::Venue::derive));
    EXPECT_FALSE(c().live_consent);
    EXPECT_EQ(c().generation, generation + 1);
    EXPECT_TRUE(crypto::owner(c()).empty());
    EXPECT_EQ(trading::order_journal::read(*recording_kesto::cryptoState())->scopes[0].intent.phase,
              trading::order_journal::IntentPhase::accepted);
}

TEST_F(CryptoScopes, StatusLineShowsEveryTextItIsGiven) {
    start(true);
    crypto::status(c(), "Order rejected", true);
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {std::string(600, 'x'), std::string(511, 'x')},
        // A cut inside a two-byte character drops the whole character.
        {std::string(510, 'x') + "\xc3\xa9", std::string(510, 'x')},
        {"Rejected:\nmargin\x7f", "Rejected: margin "},
    };
    for (const auto& k : cases) {
        crypto::status(c(), k.text, true);
        EXPECT_EQ(c().status, k.shown);
        EXPECT_EQ(notice.text, k.shown.substr(0, 256));
        EXPECT_TRUE(notice.isError);
    }
    crypto::notice(c(), "Wallet approved");
    EXPECT_EQ(c().status, "Wallet approved");
    EXPECT_NE(notice.text, "Wallet approved");
}

TEST_F(CryptoScopes, KeysAreLowerCaseAddressesOfTheCurrentScope) {
    start(true);
    recording_kesto::cryptoKeys()[{0, 0}] = "0x" + std::string(40, 'A');
    const auto agent = crypto::key(c(), 0, false);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->view(), "0x" + std::string(40, 'a'));
    recording_kesto::cryptoKeys()[{0, 0}] = "0x" + std::string(40, '0');
    EXPECT_EQ(crypto::key(c(), 0, false).error(), Error::InvalidWalletAddress);
    EXPECT_EQ(crypto::key(c(), 1, false).error(), Error::KeychainUnavailable);
}

TEST_F(CryptoScopes, LocalWalletIsVerifiedOnlyOnTheTestNetwork) {
    const std::string wallet = "0x" + std::string(40, 'b');
    trading::order_journal::Saved saved;
    for (const std::size_t scope : {0u, 1u}) {
        ASSERT_TRUE(saved.scopes[scope].owner.set(wallet));
        saved.scopes[scope].local = true;
    }
    recording_kesto::cryptoState() = trading::order_journal::write(saved);
    recording_kesto::cryptoKeys()[{0, 1}] = wallet;
    recording_kesto::cryptoKeys()[{1, 1}] = wallet;
    start(true);
    EXPECT_EQ(c().agent.view(), wallet);
    EXPECT_TRUE(c().agent_verified);
    ASSERT_TRUE(crypto::setNetwork(c(), trading::order_journal::VenueNetwork::live));
    EXPECT_FALSE(c().agent_verified);
}

TEST_F(CryptoScopes, AcceptedOwnerIsStoredLowerCase) {
    start(true);
    const auto epoch = c().owner_epoch;
    EXPECT_EQ(crypto::acceptOwner(c(), "0x" + std::string(40, '0')).error(), Error::InvalidWalletAddress);
    ASSERT_TRUE(crypto::acceptOwner(c(), "0x" + std::string(39, 'C') + "1"));
    EXPECT_EQ(crypto::owner(c()), "0x" + std::string(39, 'c') + "1");
    EXPECT_EQ(c().owner_epoch, epoch + 1);
    EXPECT_EQ(trading::order_journal::read(*recording_kesto::cryptoState())->scopes[0].owner.view(),
              crypto::owner(c()));
}

} // namespace
