#include "trading_fixture.hpp"

#include "app/crypto/markets.hpp"
#include "app/crypto/wallet_scope.hpp"

namespace {

namespace crypto = app::crypto::crypto;
using base::Error;
using trading::order_journal::IntentPhase;

class WalletScope : public crypto_fixture::Trading {};

TEST_F(WalletScope, TestWalletOwnsAndSignsForTheTestScopeOnly) {
    crypto::currentScope(c()).owner.clear();
    ASSERT_TRUE(crypto::createTestWallet(c()));
    const std::string address = recording_kesto::cryptoKeys()[{0, 1}];
    EXPECT_EQ(crypto::currentScope(c()).owner.view(), address);
    EXPECT_TRUE(crypto::currentScope(c()).local);
    EXPECT_EQ(c().agent.view(), address);
    EXPECT_TRUE(c().agent_verified);
    EXPECT_EQ(c().status, "Local test wallet created in Keychain \xc2\xb7 fund on the testnet faucet");
    EXPECT_EQ(crypto::createTestWallet(c()).error(), Error::DisconnectWalletFirst);

    c().portfolio.last_refresh = clock().media;
    // The owner's new stream starts without a book; its first one arrives.
    book("100", "101");
    ASSERT_TRUE(crypto::review(c()));
    ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
    const auto signs = recording_kesto::callsOf(recording_kesto::Kind::cryptoSign);
    ASSERT_FALSE(signs.empty());
    EXPECT_EQ(signs.back().role, 1);

    intent().phase = IntentPhase::resolved;
    useLive();
    crypto::currentScope(c()).owner.clear();
    EXPECT_EQ(crypto::createTestWallet(c()).error(), Error::TestnetOnly);
}

TEST_F(WalletScope, WatchAndDisconnectWaitForAnUnsettledOrder) {
    const std::string mixed = "0xAbCdEf" + std::string(34, '1');
    for (const char* bad :
         {"0X1111111111111111111111111111111111111111", "0x111111111111111111111111111111111111111",
          "0x0000000000000000000000000000000000000000"})
        EXPECT_EQ(crypto::watch(c(), bad).error(), Error::InvalidWalletAddress) << bad;
    intent().phase = IntentPhase::unknown;
    EXPECT_EQ(crypto::watch(c(), mixed).error(), Error::ReconcilePendingOrderBeforeChangingWallet);
    EXPECT_EQ(crypto::disconnect(c()).error(), Error::ReconcilePendingOrderBeforeDisconnecting);
    EXPECT_EQ(crypto::setNetwork(c(), trading::order_journal::VenueNetwork::live).error(),
              Error::ReconcilePendingOrderBeforeChangingNetwork);
    intent().phase = IntentPhase::resolved;
    ASSERT_TRUE(crypto::watch(c(), mixed));
    EXPECT_EQ(crypto::currentScope(c()).owner.view(), "0xabcdef" + std::string(34, '1'));
    EXPECT_EQ(intent().phase, IntentPhase::empty);
    ASSERT_TRUE(crypto::disconnect(c()));
    EXPECT_EQ(crypto::currentScope(c()), trading::order_journal::VenueScope{});
    EXPECT_EQ(c().status, "Wallet disconnected locally. Revoke its agent in the venue wallet settings.");
}

// The fixture's book carries a best bid and offer update at the held wall clock. A snapshot is ignored only
// when older than the last applied snapshot; one older than the update keeps the update's levels.
TEST_F(WalletScope, BookSnapshotsOfTheSelectedMarketAreIgnoredOnlyWhenOlderThanTheLast) {
    const auto depth = [&](const std::string& coin, std::uint64_t time, const std::string& ask) {
        const json::Value reply = *json::parse(R"({"coin":")" + coin + R"(","time":)" + std::to_string(time) +
                                               R"(,"levels":[[{"px":"98","sz":"1","n":1}],[{"px":")" + ask +
                                               R"(","sz":"2","n":1}]]})");
        return app::crypto::markets::receiveExecutionDepth(
            c(), reply, trading::crypto_model::BookFormat::hyperliquid, clock().media);
    };
    EXPECT_EQ(depth("ETH", clock().wall_ms, "99").error(), Error::BookContractMismatch);
    EXPECT_FALSE(c().book_snapshot);

    ASSERT_TRUE(depth("BTC", clock().wall_ms - 2, "99.5"));
    EXPECT_EQ(c().book.bestAsk()->price.view(), "101") << "the newer best offer stays";
    EXPECT_EQ(c().book.venueTime, clock().wall_ms);
    ASSERT_TRUE(c().book_snapshot);
    EXPECT_EQ(c().book_snapshot->venue_time, clock().wall_ms - 2);
    EXPECT_EQ(c().book_snapshot->received_at, clock().media);
    EXPECT_EQ(c().book_snapshot->market.view(), "BTC");
    EXPECT_EQ(c().book_snapshot->venue, c().venue);
    EXPECT_EQ(c().book_snapshot->network, c().network);

    ASSERT_TRUE(depth("BTC", clock().wall_ms - 3, "97"));
    EXPECT_EQ(c().book_snapshot->venue_time, clock().wall_ms - 2) << "an older snapshot is ignored";
    ASSERT_TRUE(depth("BTC", clock().wall_ms + 1, "99"));
    EXPECT_EQ(c().book.bestAsk()->price.view(), "99");
    ASSERT_TRUE(depth("BTC", clock().wall_ms + 1, "99.5"));
    EXPECT_EQ(c().book.bestAsk()->price.view(), "99.5") << "a snapshot of the same time is applied";
    EXPECT_EQ(c().book.receivedAt, clock().media);
}

} // namespace
