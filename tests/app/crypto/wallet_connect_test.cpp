#include "controller_fixture.hpp"

#include "app/crypto/wallet.hpp"
#include "app/crypto/wallet_connect.hpp"
#include "app/crypto/wallet_page.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/derive_protocol.hpp"
#include "json/value.hpp"

#include <cstring>

namespace {

namespace crypto = app::crypto::crypto;
namespace wallet = app::crypto::wallet;
namespace protocol = trading::crypto_protocol;
using base::Error;
using recording_kesto::Kind;

constexpr double startMedia = 500;
constexpr std::uint64_t nowMs = 1'750'000'000'123;

class WalletConnect : public crypto_fixture::Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        recording_kesto::cryptoKeys()[{0, 0}] = agent;
        recording_kesto::cryptoKeys()[{2, 0}] = agent;
        start(true);
        c().offline = false;
        c().held_clock = trading::order_review::Clock{.media = startMedia, .wall_ms = nowMs};
        std::array<std::uint8_t, 65> key{};
        key[0] = 0x04;
        for (std::size_t i = 1; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
        recording_kesto::answers().recoveredKey = key;
        std::array<std::uint8_t, 20> signer{};
        crypto::addressFromPublicKey(key.data(), signer.data());
        owner = protocol::hex(signer);
    }

    void useDerive(std::string_view subaccount) {
        c().offline = true;
        ASSERT_TRUE(crypto::setVenue(c(), trading::order_journal::Venue::derive));
        ASSERT_TRUE(crypto::currentScope(c()).subaccount.set(subaccount));
        c().offline = false;
    }

    // The request the last connect handed to the bridge, as its text and read.
    std::string shownText() {
        const auto& calls = recording_kesto::calls();
        const auto found = std::find_if(calls.rbegin(), calls.rend(),
                                        [](const auto& call) { return call.kind == Kind::cryptoConnect; });
        EXPECT_NE(found, calls.rend());
        return found != calls.rend() ? found->text : std::string{};
    }
    json::Value shownRequest() { return json::parse(shownText()).value_or(json::Value{}); }

    static std::string text(const json::Value& value, std::initializer_list<std::string_view> path) {
        const json::Value* at = &value;
        for (const std::string_view name : path) at = &json::memberOrNull(*at, name);
        if (const auto* s = at->asString()) return *s;
        if (const auto i = json::integer(*at)) return std::to_string(*i);
        return "<missing>";
    }

    const std::string agent = "0x" + std::string(40, 'a');
    std::string owner;
};

TEST_F(WalletConnect, HyperliquidArmsTheApprovalAndShowsThePageWithItsNonceAndAgent) {
    ASSERT_TRUE(crypto::connect(c()));
    const auto& calls = recording_kesto::calls();
    const auto shown = std::find_if(calls.begin(), calls.end(),
                                    [](const auto& call) { return call.kind == Kind::cryptoConnect; });
    ASSERT_NE(shown, calls.end());
    EXPECT_EQ(shown->text2, app::crypto::wallet_page::page());
    EXPECT_EQ(shown->script, app::crypto::wallet_page::script());
    EXPECT_NE(shown->text2.find("<title>Connect wallet to qiv</title>"), std::string::npos);
    EXPECT_EQ(shown->token, c().generation);

    EXPECT_TRUE(c().awaiting_verification);
    EXPECT_EQ(c().approval.nonce, nowMs) << "the signing nonce, floored at the wall clock";
    EXPECT_EQ(c().approval.generation, c().generation);
    EXPECT_EQ(c().approval.page_deadline, clock().media + 300);
    EXPECT_EQ(c().agent.view(), agent);
    EXPECT_FALSE(c().agent_verified);
    EXPECT_EQ(c().status, "Scan the QR with your phone wallet and approve the trading key");

    const json::Value request = shownRequest();
    EXPECT_EQ(text(request, {"venue"}), "Hyperliquid");
    EXPECT_EQ(text(request, {"network"}), "testnet");
    EXPECT_EQ(text(request, {"expected_owner"}), "") << "any wallet may approve a scope without an owner";
    EXPECT_EQ(text(request, {"typed_data", "domain", "chainId"}), "421614");
    EXPECT_EQ(text(request, {"typed_data", "primaryType"}), "HyperliquidTransaction:ApproveAgent");
    EXPECT_EQ(text(request, {"typed_data", "message", "hyperliquidChain"}), "Testnet");
    EXPECT_EQ(text(request, {"typed_data", "message", "agentAddress"}), agent);
    EXPECT_EQ(text(request, {"typed_data", "message", "nonce"}), std::to_string(nowMs));
    EXPECT_EQ(*json::memberOrNull(request, "dynamic_signing_chain").asBool(), true);
}

// The requests' exact bytes: the wallet page signs what it is handed, member by member.
TEST_F(WalletConnect, TheRequestsKeepTheirBytes) {
    ASSERT_TRUE(crypto::connect(c()));
    EXPECT_EQ(
        shownText(),
        R"({"venue":"Hyperliquid","dynamic_signing_chain":true,"network":"testnet",)"
        R"("agent":"0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
        R"("permission":"Approve a trading agent. It can place and cancel orders and change leverage across )"
        R"(this wallet's Hyperliquid accounts. It cannot withdraw. Trading can lose collateral. Revoke in Hy)"
        R"(perliquid API wallet settings.","expected_owner":"","owner_field":"",)"
        R"("typed_data":{"domain":{"name":"HyperliquidSignTransaction","version":"1","chainId":421614,)"
        R"("verifyingContract":"0x0000000000000000000000000000000000000000"},)"
        R"("primaryType":"HyperliquidTransaction:ApproveAgent","types":{"EIP712Domain":[{"name":"name",)"
        R"("type":"string"},{"name":"version","type":"string"},{"name":"chainId","type":"uint256"},)"
        R"({"name":"verifyingContract","type":"address"}],)"
        R"("HyperliquidTransaction:ApproveAgent":[{"name":"hyperliquidChain","type":"string"},)"
        R"({"name":"agentAddress","type":"address"},{"name":"agentName","type":"string"},{"name":"nonce",)"
        R"("type":"uint64"}]},"message":{"hyperliquidChain":"Testnet",)"
        R"("agentAddress":"0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","agentName":"qiv",)"
        R"("nonce":1750000000123}}})");
}

TEST_F(WalletConnect, AWatchedOwnerIsTheOneExpectedAndASecondConnectTakesAFreshNonce) {
    ASSERT_TRUE(crypto::acceptOwner(c(), owner));
    ASSERT_TRUE(crypto::connect(c()));
    EXPECT_EQ(text(shownRequest(), {"expected_owner"}), owner);
    const std::uint64_t first = c().approval.nonce;
    clock().media += 10;
    ASSERT_TRUE(crypto::connect(c()));
    EXPECT_GT(c().approval.nonce, first);
    EXPECT_EQ(c().approval.page_deadline, clock().media + 300);
}

TEST_F(WalletConnect, RefusesWithoutArmingAnything) {
    const struct {
        std::string_view name;
        std::function<void()> arrange;
        Error error;
    } cases[] = {
        {"offline", [this] { c().offline = true; }, Error::Offline},
        {"order in flight",
         [this] { crypto::currentScope(c()).intent.phase = trading::order_journal::IntentPhase::unknown; },
         Error::ReconcilePendingOrderBeforeConnecting},
        {"no keychain", [] { recording_kesto::answers().keychainAvailable = false; },
         Error::KeychainUnavailable},
        {"Derive subaccount 0", [this] { useDerive("0"); }, Error::ExplicitSubaccountRequired},
    };
    for (const auto& k : cases) {
        SetUp();
        k.arrange();
        EXPECT_EQ(crypto::connect(c()).error(), k.error) << k.name;
        EXPECT_FALSE(c().awaiting_verification) << k.name;
        EXPECT_EQ(c().approval.nonce, 0u) << k.name;
        EXPECT_EQ(count(Kind::cryptoConnect), 0u) << k.name;
        crypto::deinit(c());
    }
}

TEST_F(WalletConnect, AWindowThatCannotOpenDisarmsTheApproval) {
    recording_kesto::answers().walletConnectAccepted = false;
    EXPECT_EQ(crypto::connect(c()).error(), Error::WalletWindowUnavailable);
    EXPECT_FALSE(c().awaiting_verification);
    EXPECT_EQ(c().approval.nonce, 0u);
}

class DeriveWallet : public WalletConnect {
protected:
    void SetUp() override {
        WalletConnect::SetUp();
        useDerive("7");
        ASSERT_TRUE(crypto::connect(c()));
    }

    std::string reply(std::string_view timestamp) const {
        const std::string signature = "0x" + std::string(128, '1') + "1b";
        return R"({"address":")" + owner + R"(","signature":")" + signature + R"(","timestamp":")" +
               std::string{timestamp} + R"(","auth_signature":")" + signature + R"("})";
    }
};

TEST_F(DeriveWallet, TheRequestKeepsItsBytes) {
    EXPECT_EQ(
        shownText(),
        R"({"venue":"Derive","network":"testnet","mode":"derive_session","subaccount":"7",)"
        R"("key_expiry_sec":1750003600,"agent":"0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
        R"("owner_field":"owner","expected_owner":"",)"
        R"("permission":"Authorize perp and option order-book trading on ONE explicit subaccount for ONE hou)"
        R"(r. No withdrawals, transfers, administration or delegation. Your wallet also signs a timestamp to)"
        R"( authenticate this registration. Revoke through Derive; local disconnect immediately stops qiv si)"
        R"(gning.","typed_data":{"domain":{"name":"Matching","version":"1.0","chainId":11155111,)"
        R"("verifyingContract":"0xeB8d770ec18DB98Db922E9D83260A585b9F0DeAD"},"primaryType":"Action",)"
        R"("types":{"EIP712Domain":[{"name":"name","type":"string"},{"name":"version","type":"string"},)"
        R"({"name":"chainId","type":"uint256"},{"name":"verifyingContract","type":"address"}],)"
        R"("Action":[{"name":"subaccountId","type":"uint256"},{"name":"nonce","type":"uint256"},)"
        R"({"name":"module","type":"address"},{"name":"data","type":"bytes"},{"name":"expiry",)"
        R"("type":"uint256"},{"name":"owner","type":"address"},{"name":"signer","type":"address"}]},)"
        R"("message":{"subaccountId":0,"nonce":"0x00000000000000000000000000000000000000000000000018493fba6c)"
        R"(43d4c0","module":"0xe330CF64ff6EbF41699aad344Cb21d78db1D2bb6",)"
        R"("data":"0x000000000000000000000000aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa00000000000000000000000)"
        R"(000000000000000000000000000000000684eef9000000000000000000000000000000000000000000000000000000000)"
        R"(0000008000000000000000000000000000000000000000000000000000000000000000e00000000000000000000000000)"
        R"(0000000000000000000000000000000000000020000000000000000000000000000000000000000000000000000000000)"
        R"(0000050000000000000000000000000000000000000000000000000000000000000006000000000000000000000000000)"
        R"(0000000000000000000000000000000000001000000000000000000000000000000000000000000000000000000000000)"
        R"(0007","expiry":1750000300,"owner":"0x0000000000000000000000000000000000000000",)"
        R"("signer":"0x0000000000000000000000000000000000000000"}}})");
}

TEST_F(DeriveWallet, TheRequestCarriesTheSessionRegistrationToSign) {
    const std::uint64_t nowSec = nowMs / 1000;
    EXPECT_EQ(c().approval.nonce, 1u);
    EXPECT_EQ(c().approval.derive_nonce, nowMs * 1'000'000);
    EXPECT_EQ(c().approval.derive_subaccount, 7u);
    EXPECT_EQ(c().approval.derive_deadline, nowSec + 300);
    EXPECT_EQ(c().approval.session_expiry, nowSec + 3600);
    EXPECT_EQ(c().status, "Scan the QR and approve the scoped Derive session in your wallet");

    const json::Value request = shownRequest();
    const auto data = *trading::derive_protocol::sessionData(agent, nowSec + 3600, 7);
    EXPECT_EQ(text(request, {"mode"}), "derive_session");
    EXPECT_EQ(text(request, {"subaccount"}), "7");
    EXPECT_EQ(text(request, {"owner_field"}), "owner");
    EXPECT_EQ(text(request, {"typed_data", "domain", "chainId"}), "11155111");
    EXPECT_EQ(text(request, {"typed_data", "message", "subaccountId"}), "0");
    EXPECT_EQ(text(request, {"typed_data", "message", "nonce"}),
              protocol::hex(protocol::word(protocol::U256{nowMs * 1'000'000})));
    EXPECT_EQ(text(request, {"typed_data", "message", "data"}),
              protocol::hex(std::span<const std::uint8_t>{data}));
    EXPECT_EQ(text(request, {"typed_data", "message", "owner"}), "0x" + std::string(40, '0'));
    EXPECT_EQ(text(request, {"typed_data", "message", "expiry"}), std::to_string(nowSec + 300));
}

TEST_F(DeriveWallet, AnAcceptedReplyRegistersTheSessionKeyUnderTheOwnersOwnHeaders) {
    const std::string r = reply(std::to_string(nowMs + 4000));
    wallet::walletReceived(c(), c().generation, r);
    EXPECT_EQ(crypto::owner(c()), owner) << c().status;
    const auto& calls = recording_kesto::calls();
    const auto sent = std::find_if(calls.rbegin(), calls.rend(),
                                   [](const auto& call) { return call.kind == Kind::cryptoRequest; });
    ASSERT_NE(sent, calls.rend());
    EXPECT_EQ(sent->text, "/private/set_session_key");
    const auto body = json::parse(sent->text2);
    ASSERT_TRUE(body);
    EXPECT_EQ(text(*body, {"wallet"}), owner);
    EXPECT_EQ(text(*body, {"public_session_key"}), agent);
    EXPECT_EQ(text(*body, {"nonce"}), std::to_string(nowMs * 1'000'000));
    EXPECT_EQ(text(*body, {"signature"}), "0x" + std::string(128, '1') + "1b");
    const auto headers = json::parse(sent->headers);
    ASSERT_TRUE(headers);
    EXPECT_EQ(text(*headers, {"X-DeriveWallet"}), owner);
    EXPECT_EQ(text(*headers, {"X-DeriveTimestamp"}), std::to_string(nowMs + 4000));
    EXPECT_TRUE(c().awaiting_verification) << "until the venue answers the registration";
}

TEST_F(DeriveWallet, RefusesAStaleOrMalformedTimestampAndClosesThePage) {
    const std::pair<std::string, Error> cases[] = {
        {std::string(12, '1'), Error::InvalidAuthenticationTimestamp},
        {std::to_string(nowMs) + "x", Error::InvalidAuthenticationTimestamp},
        {std::to_string(nowMs - 61'000), Error::AuthenticationExpired},
        {std::to_string(nowMs + 6'000), Error::AuthenticationExpired},
        {std::string(20, '9'), Error::AuthenticationExpired},
    };
    for (const auto& [timestamp, error] : cases) {
        ASSERT_TRUE(crypto::connect(c()));
        const std::size_t closed = count(Kind::cryptoDisconnect);
        wallet::walletReceived(c(), c().generation, reply(timestamp));
        EXPECT_EQ(c().status, base::errorName(error)) << timestamp;
        EXPECT_TRUE(crypto::owner(c()).empty()) << timestamp;
        EXPECT_EQ(c().approval.nonce, 0u) << timestamp;
        EXPECT_GT(count(Kind::cryptoDisconnect), closed) << timestamp;
    }
    EXPECT_EQ(count(Kind::cryptoRequest), 0u);
}

} // namespace
