#include "controller_fixture.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/derive.hpp"
#include "trading/order_journal.hpp"

namespace {

namespace account = app::crypto::account;
namespace crypto = app::crypto::crypto;
namespace derive = app::crypto::derive;
using base::Error;
using trading::order_journal::IntentPhase;

class DeriveSession : public crypto_fixture::Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        recording_kesto::cryptoKeys()[{2, 0}] = agent;
        start(true);
        ASSERT_TRUE(crypto::setVenue(c(), trading::order_journal::Venue::derive));
        ASSERT_TRUE(crypto::acceptOwner(c(), owner));
        ASSERT_TRUE(crypto::currentScope(c()).subaccount.set("30769"));
        c().offline = false;
    }

    base::Result<bool> reply(crypto::RequestKind kind, const std::string& text) {
        return derive::response(c(), crypto::Request{.kind = kind}, *json::parse(text));
    }

    const std::string agent = "0x" + std::string(40, 'a');
    const std::string owner = "0x" + std::string(40, 'b');
};

TEST_F(DeriveSession, HeadersAreSignedByTheScopeKey) {
    const auto headers = derive::authHeaders(c());
    ASSERT_TRUE(headers);
    const auto parsed = json::parse(*headers);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed->find("X-DeriveWallet")->asString(), owner);
    EXPECT_EQ(*parsed->find("X-DeriveSignature")->asString(), "0x" + std::string(128, '1') + "1b");
    EXPECT_EQ(headers->rfind(R"({"X-DeriveWallet":")", 0), 0u);

    // The stream login is signed the same way, its time a number rather than a text.
    const auto login = derive::loginMessage(c());
    ASSERT_TRUE(login);
    const auto message = json::parse(*login);
    ASSERT_TRUE(message);
    EXPECT_EQ(login->rfind(R"({"id":90,"method":"public/login","params":{"wallet":")" + owner, 0), 0u);
    const json::Value& params = *message->find("params");
    EXPECT_NE(params.find("timestamp")->asInteger(), nullptr);
    EXPECT_EQ(*params.find("signature")->asString(), "0x" + std::string(128, '1') + "1b");

    crypto::currentScope(c()).owner.clear();
    EXPECT_EQ(derive::authHeaders(c()).error(), Error::WalletApprovalRequired);
    EXPECT_EQ(derive::loginMessage(c()).error(), Error::WalletApprovalRequired);
}

TEST_F(DeriveSession, SessionKeyMustCoverTheSubaccountAndBothScopes) {
    const auto later = std::to_string(crypto::millis() / 1000 + 3600);
    const auto soon = std::to_string(crypto::millis() / 1000 + 300);
    const auto entry = [&](const std::string& expiry, const std::string& ids, const std::string& scopes) {
        return R"({"result":{"public_session_keys":[{"public_session_key":"0x)" + std::string(40, 'A') +
               R"(","expiry_sec":)" + expiry + R"(,"subaccount_ids":)" + ids + R"(,"protocol_scopes":)" +
               scopes + "}]}}";
    };
    const std::string both = R"(["trade:orderbook:option","trade:orderbook:perp"])";
    const struct {
        std::string reply;
        bool verified;
    } cases[] = {
        {entry(later, "[30769]", both), true},
        {entry(later, R"(["30769"])", both), true},
        {entry(soon, "[30769]", both), false},
        {entry(later, "[30769,1]", both), false},
        {entry(later, "[1]", both), false},
        {entry(later, "[30769]", R"(["trade:orderbook:perp"])"), false},
        {R"({"result":{}})", false},
    };
    for (const auto& k : cases) {
        c().agent_verified = !k.verified;
        ASSERT_TRUE(*reply(crypto::RequestKind::agents, k.reply));
        EXPECT_EQ(c().agent_verified, k.verified) << k.reply;
    }
}

TEST_F(DeriveSession, SubmissionErrorsSayWhetherTheOrderMayExist) {
    const struct {
        std::string error;
        IntentPhase phase;
    } cases[] = {
        {R"("boom")", IntentPhase::unknown},
        {R"({"code":9001,"message":"x"})", IntentPhase::unknown},
        {R"({"code":-32603,"message":"x"})", IntentPhase::unknown},
        {R"({"code":11000,"message":"Gateway Timeout"})", IntentPhase::unknown},
        {R"({"code":11000,"message":"Insufficient funds"})", IntentPhase::rejected},
    };
    for (const auto& k : cases) {
        crypto::currentScope(c()).intent.phase = IntentPhase::submitting;
        ASSERT_TRUE(*reply(crypto::RequestKind::submission, R"({"error":)" + k.error + "}"));
        EXPECT_EQ(crypto::currentScope(c()).intent.phase, k.phase) << k.error;
        EXPECT_EQ(trading::order_journal::read(*recording_kesto::cryptoState())->scopes[2].intent.phase,
                  k.phase);
    }
    EXPECT_EQ(c().status, "Insufficient funds");

    // A late duplicate of an error never undoes an intent already settled or not yet sent.
    for (const IntentPhase settled : {IntentPhase::resolved, IntentPhase::accepted, IntentPhase::reviewed}) {
        crypto::currentScope(c()).intent.phase = settled;
        ASSERT_TRUE(
            *reply(crypto::RequestKind::submission, R"({"error":{"code":11000,"message":"Duplicate"}})"));
        EXPECT_EQ(crypto::currentScope(c()).intent.phase, settled);
    }
}

TEST_F(DeriveSession, RegistrationAnswerEndsTheApprovalAndClosesTheWalletBridge) {
    using recording_kesto::Kind;
    for (const std::string answer : {R"({"error":{"code":14000,"message":"Invalid signature"}})",
                                     R"({"result":{"public_session_key":"0x"}})"}) {
        const std::size_t before = recording_kesto::callsOf(Kind::cryptoDisconnect).size();
        c().awaiting_verification = true;
        c().approval.nonce = 1;
        c().approval.derive_nonce = 5;
        c().stream.login_stream = 7;
        c().stream.refresh_trigger = true;
        ASSERT_TRUE(*reply(crypto::RequestKind::approval, answer));
        EXPECT_FALSE(c().awaiting_verification) << answer;
        EXPECT_EQ(c().approval.nonce, 0u) << answer;
        EXPECT_EQ(recording_kesto::callsOf(Kind::cryptoDisconnect).size(), before + 1) << answer;
    }
    EXPECT_EQ(c().approval.derive_nonce, 0u) << "a registered session clears the Derive approval";
    EXPECT_EQ(c().stream.login_stream, 0u) << "the stream logs in again with the new session";
    EXPECT_FALSE(c().stream.refresh_trigger);
    EXPECT_EQ(c().status, "Derive session registered \xc2\xb7 verifying scopes and account");
}

TEST_F(DeriveSession, AccountAndOrdersBelongToTheSubaccount) {
    EXPECT_EQ(reply(crypto::RequestKind::account, R"({"result":{"subaccount_id":1}})").error(),
              Error::InvalidAccountResponse);
    ASSERT_TRUE(
        *reply(crypto::RequestKind::account, R"({"result":{"subaccount_id":30769,"signature":"s"}})"));
    EXPECT_EQ(json::write(*c().portfolio.account), R"({"subaccount_id":30769})");
    EXPECT_EQ(reply(crypto::RequestKind::openOrders,
                    R"({"result":{"orders":[{"subaccount_id":30769},{"subaccount_id":2}]}})")
                  .error(),
              Error::InvalidOrdersResponse);
    EXPECT_FALSE(c().portfolio.open_orders);
    ASSERT_TRUE(*reply(crypto::RequestKind::openOrders,
                       R"({"result":{"orders":[{"subaccount_id":"30769","order_id":"o1"}]}})"));
    EXPECT_EQ(c().portfolio.open_orders->asArray()->size(), 1u);
    EXPECT_FALSE(*reply(crypto::RequestKind::book, R"({"result":{}})"));
}

TEST_F(DeriveSession, AccountRefreshSignsEachPrivateCall) {
    ASSERT_TRUE(account::refreshAccount(c(), crypto::mediaNow(c())));
    std::vector<recording_kesto::Call> sent;
    for (const auto& call : recording_kesto::calls())
        if (call.kind == recording_kesto::Kind::cryptoRequest) sent.push_back(call);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].text, "/private/session_keys");
    EXPECT_EQ(sent[0].text2, R"({"wallet":")" + owner + R"("})");
    EXPECT_EQ(sent[3].text, "/private/get_trade_history");
    EXPECT_EQ(sent[3].text2, R"({"subaccount_id":30769,"page":1,"page_size":100})");
    for (const auto& call : sent) EXPECT_EQ(call.headers.rfind(R"({"X-DeriveWallet":")" + owner, 0), 0u);
    ASSERT_TRUE(crypto::currentScope(c()).subaccount.set("0"));
    EXPECT_EQ(account::refreshAccount(c(), crypto::mediaNow(c())).error(), Error::ExplicitSubaccountRequired);
}

} // namespace
