#include "controller_fixture.hpp"

#include "app/crypto/account.hpp"
#include "trading/order_journal.hpp"

#include "support/fixtures.hpp"

#include <fstream>
#include <sstream>

namespace {

namespace crypto = app::crypto::crypto;
namespace account = app::crypto::account;
using base::Error;
using recording_kesto::Kind;

std::optional<json::Value> sample(std::string_view name) {
    const auto text = test_support::fixtureText("hyperliquid/rest/" + std::string{name});
    if (!text) return std::nullopt;
    auto value = json::parse(*text);
    return value ? std::optional<json::Value>{std::move(*value)} : std::nullopt;
}

class Account : public crypto_fixture::Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        recording_kesto::cryptoKeys()[{0, 0}] = "0x" + std::string(40, 'a');
        start(true);
        c().offline = false;
        ASSERT_TRUE(crypto::acceptOwner(c(), owner));
    }

    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const auto& call : recording_kesto::calls())
            if (call.kind == Kind::cryptoRequest) out.push_back(call.text2);
        return out;
    }

    const std::string owner = "0x" + std::string(40, 'b');
};

TEST_F(Account, RefreshAsksForTheWholeAccountOfTheSelectedDex) {
    c().selected_market = *trading::order_journal::Text<96>::from("xyz:TSLA");
    ASSERT_TRUE(account::refreshAccount(c(), 100));
    const auto sent = bodies();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], R"({"type":"clearinghouseState","user":")" + owner + R"(","dex":"xyz"})");
    EXPECT_EQ(sent[2], R"({"type":"frontendOpenOrders","user":")" + owner + R"(","dex":"xyz"})");
    EXPECT_EQ(sent[3], R"({"type":"userFills","user":")" + owner + R"(","aggregateByTime":false})");
    EXPECT_EQ(sent[4], R"({"type":"extraAgents","user":")" + owner + R"("})");
    EXPECT_EQ(c().portfolio.last_refresh, 100);

    crypto::currentScope(c()).local = true;
    ASSERT_TRUE(account::refreshAccount(c(), 200));
    EXPECT_EQ(bodies().size(), 9u);
}

TEST_F(Account, TimersRefreshOnTheirCadence) {
    account::tick(c(), 14);
    EXPECT_EQ(bodies().size(), 0u);
    account::tick(c(), 15);
    EXPECT_EQ(bodies().size(), 5u);
    c().awaiting_verification = true;
    account::tick(c(), 17);
    EXPECT_EQ(bodies().size(), 10u);
    c().awaiting_verification = false;
    c().portfolio.refresh_soon = true;
    account::tick(c(), 17.5);
    EXPECT_EQ(bodies().size(), 10u);
    account::tick(c(), 18);
    EXPECT_EQ(bodies().size(), 15u);
    EXPECT_FALSE(c().portfolio.refresh_soon);
}

TEST_F(Account, RecordedRepliesAreStoredWithoutSignatures) {
    const auto clearinghouse = sample("clearinghouse_state.json");
    const auto spot = sample("spot_clearinghouse_state.json");
    const auto orders = sample("frontend_open_orders.json");
    if (!clearinghouse || !spot || !orders) FAIL() << "a recorded reply is missing from the fixtures";
    ASSERT_TRUE(account::receiveAccount(c(), *clearinghouse, 5));
    ASSERT_TRUE(account::receiveSpotAccount(c(), *spot, 5));
    EXPECT_EQ(*c().portfolio.account, *clearinghouse);
    EXPECT_EQ(c().portfolio.spot_updated, 5);
    const auto epoch = c().owner_epoch;
    ASSERT_TRUE(account::receiveOrdersSnapshot(c(), *orders));
    ASSERT_TRUE(account::receiveOrdersSnapshot(c(), *orders));
    EXPECT_EQ(c().owner_epoch, epoch + 1);
    EXPECT_EQ(c().portfolio.open_orders->asArray()->size(), 3u);
    const auto fills = sample("user_fills.json");
    const auto empty = sample("clearinghouse_state_empty.json");
    if (fills && empty) {
        // Readable whole; which rows are kept depends on the markets loaded (tested below).
        ASSERT_TRUE(account::receiveFillsSnapshot(c(), *fills));
        // An account without positions is an account, not a malformed reply.
        ASSERT_TRUE(account::receiveAccount(c(), *empty, 6));
        EXPECT_EQ(*c().portfolio.account, *empty);
        ASSERT_TRUE(account::receiveAccount(c(), *clearinghouse, 5));
    }

    EXPECT_EQ(account::receiveAccount(c(), *json::parse("{}"), 6).error(), Error::InvalidAccountResponse);
    EXPECT_EQ(account::receiveSpotAccount(c(), *json::parse("{}"), 6).error(),
              Error::InvalidSpotAccountResponse);
    EXPECT_EQ(account::receiveOrdersSnapshot(c(), *json::parse("{}")).error(), Error::InvalidOrdersResponse);
    EXPECT_EQ(account::receiveFillsSnapshot(c(), *json::parse("{}")).error(), Error::InvalidFillsResponse);
    EXPECT_EQ(*c().portfolio.account, *clearinghouse);

    auto signedRows =
        *json::parse(R"([{"oid":1,"signature":"x","inner":[{"auth_signature":"y","keep":1}]}])");
    ASSERT_TRUE(account::receiveOrdersSnapshot(c(), signedRows));
    EXPECT_EQ(json::write(*c().portfolio.open_orders), R"([{"oid":1,"inner":[{"keep":1}]}])");
}

TEST_F(Account, OrdersClosedOnTheStreamAreLeftOut) {
    auto& seen = c().portfolio.seen_orders;
    ASSERT_TRUE(seen.entries[0].key.set("7"));
    seen.entries[0].final = true;
    seen.count = 1;
    ASSERT_TRUE(account::receiveOrdersSnapshot(c(), *json::parse(R"([{"oid":7},{"oid":"8"}])")));
    EXPECT_EQ(json::write(*c().portfolio.open_orders), R"([{"oid":"8"}])");
}

TEST_F(Account, FillsOfTheSelectedDexNewestFirst) {
    c().selected_market = *trading::order_journal::Text<96>::from("BTC");
    const auto now = crypto::millis();
    const auto at = [&](std::int64_t offset) {
        return std::to_string(static_cast<std::int64_t>(now) + offset);
    };
    const auto fills = json::parse(R"([
        {"coin":"BTC","time":)" + at(-5000) +
                                   R"(,"tid":1},
        {"coin":"ETH","time":)" + at(-1000) +
                                   R"(,"tid":2},
        {"coin":"BTC","time":)" + at(-1000) +
                                   R"(,"tid":1},
        {"coin":"xyz:TSLA","time":)" +
                                   at(-1000) + R"(,"tid":3},
        {"coin":"@107","time":)" + at(-1000) +
                                   R"(,"tid":4},
        {"coin":"BTC","time":)" + at(60000) +
                                   R"(,"tid":5},
        {"coin":"BTC","time":0,"tid":6}])");
    ASSERT_TRUE(account::receiveFillsSnapshot(c(), *fills));
    const auto& rows = *c().portfolio.fills->asArray();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0].find("coin")->asString(), "ETH");
    EXPECT_EQ(*rows[1].find("coin")->asString(), "BTC");
    EXPECT_EQ(json::integer(*rows[1].find("time")), now - 1000);
}

// On Derive every named instrument is of the execution context; a row without a name is not.
TEST_F(Account, DeriveFillsWithoutAnInstrumentAreLeftOut) {
    ASSERT_TRUE(crypto::setVenue(c(), trading::order_journal::Venue::derive));
    ASSERT_TRUE(crypto::currentScope(c()).subaccount.set("30769"));
    const auto time = std::to_string(crypto::millis() - 1000);
    const auto fills = json::parse(R"([
        {"subaccount_id":30769,"instrument_name":"ETH-PERP","timestamp":)" +
                                   time + R"(,"trade_id":"a"},
        {"subaccount_id":30769,"instrument_name":"","timestamp":)" +
                                   time + R"(,"trade_id":"b"},
        {"subaccount_id":30769,"timestamp":)" +
                                   time + R"(,"trade_id":"c"}])");
    ASSERT_TRUE(account::receiveFillsSnapshot(c(), *fills));
    const auto& rows = *c().portfolio.fills->asArray();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0].find("trade_id")->asString(), "a");
}

} // namespace
