#include "controller_fixture.hpp"

#include "app/crypto/wallet.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/order_journal.hpp"

namespace {

namespace crypto = app::crypto::crypto;
namespace wallet = app::crypto::wallet;
using base::Error;
using recording_kesto::Kind;

constexpr double startMedia = 1000;

class WalletApproval : public crypto_fixture::Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        recording_kesto::cryptoKeys()[{0, 0}] = agent;
        start(true);
        c().offline = false;
        std::array<std::uint8_t, 65> key{};
        key[0] = 0x04;
        for (std::size_t i = 1; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
        recording_kesto::answers().recoveredKey = key;
        std::array<std::uint8_t, 20> signer{};
        crypto::addressFromPublicKey(key.data(), signer.data());
        owner = trading::crypto_protocol::hex(signer);
        c().held_clock = trading::order_review::Clock{.media = startMedia, .wall_ms = crypto::millis()};
        open();
    }

    // The page as connecting opens it.
    void open() {
        c().awaiting_verification = true;
        c().approval = {
            .nonce = 1700000000000, .generation = c().generation, .page_deadline = clock().media + 300};
    }

    std::string reply(std::string_view address, std::string_view signature = "",
                      std::string_view chain = "0x66eee") {
        const std::string sig =
            signature.empty() ? "0x" + std::string(128, '1') + "00" : std::string{signature};
        return R"({"address":")" + std::string{address} + R"(","signature":")" + sig +
               R"(","signing_chain":")" + std::string{chain} + R"("})";
    }

    const std::string agent = "0x" + std::string(40, 'a');
    std::string owner;
};

TEST_F(WalletApproval, ApprovedOwnerIsSavedBeforeTheAgentIsSentForApproval) {
    std::string upper = owner;
    std::transform(upper.begin() + 2, upper.end(), upper.begin() + 2,
                   [](char ch) { return static_cast<char>(std::toupper(ch)); });
    clock().media += 299;
    recording_kesto::cryptoCallbacks().walletReceived(c().generation, reply(upper).c_str(),
                                                      reply(upper).size());
    EXPECT_EQ(crypto::owner(c()), owner);
    const auto& calls = recording_kesto::calls();
    const auto write = std::find_if(calls.begin(), calls.end(),
                                    [](const auto& call) { return call.kind == Kind::cryptoStateWrite; });
    const auto request = std::find_if(calls.begin(), calls.end(),
                                      [](const auto& call) { return call.kind == Kind::cryptoRequest; });
    ASSERT_NE(request, calls.end());
    EXPECT_LT(write, request);
    EXPECT_EQ(trading::order_journal::read(write->text)->scopes[0].owner.view(), owner);
    EXPECT_EQ(request->text, "/exchange");
    EXPECT_EQ(
        request->text2,
        R"({"action":{"type":"approveAgent","hyperliquidChain":"Testnet","signatureChainId":"0x66eee","agentAddress":")" +
            agent +
            R"(","agentName":"qiv","nonce":1700000000000},"nonce":1700000000000,"signature":{"r":"0x)" +
            std::string(64, '1') + R"(","s":"0x)" + std::string(64, '1') + R"(","v":27}})");
    EXPECT_TRUE(c().awaiting_verification);

    answer(request->token, 200, R"({"status":"ok","response":{"type":"default"}})");
    EXPECT_FALSE(c().awaiting_verification);
    EXPECT_EQ(c().status, "Wallet approved \xc2\xb7 verifying trading agent");
}

TEST_F(WalletApproval, RefusedRepliesClearThePendingApproval) {
    const struct {
        std::string reply;
        Error error;
    } cases[] = {
        {R"({"canceled":true})", Error::WalletConnectionCanceled},
        {"[]", Error::InvalidWalletAddress},
        {reply("0x1234"), Error::InvalidWalletAddress},
        {reply(owner, "0x12"), Error::InvalidWalletSignature},
        {reply(owner, "0x" + std::string(129, '1') + "g"), Error::InvalidCharacter},
        {reply(owner, "", "0x000"), Error::InvalidSigningChain},
        {reply(owner, "", "66eee"), Error::InvalidSigningChain},
        {reply("0x" + std::string(40, 'c')), Error::InvalidWalletSignature},
        {"{", Error::UnexpectedEndOfInput},
    };
    for (const auto& k : cases) {
        open();
        wallet::walletReceived(c(), c().generation, k.reply);
        EXPECT_EQ(c().status, base::errorName(k.error)) << k.reply;
        EXPECT_FALSE(c().awaiting_verification);
        EXPECT_EQ(c().approval.nonce, 0u);
        EXPECT_TRUE(crypto::owner(c()).empty());
    }
    EXPECT_EQ(count(Kind::cryptoRequest), 0u);
}

TEST_F(WalletApproval, StaleRepliesAreRefused) {
    const auto generation = c().generation;
    clock().media += 301;
    EXPECT_EQ(wallet::acceptWalletReply(c(), generation, reply(owner)).error(), Error::StaleWalletApproval);
    clock().media -= 301;
    ASSERT_TRUE(crypto::setNetwork(c(), trading::order_journal::VenueNetwork::live));
    open();
    c().approval.generation = generation;
    EXPECT_EQ(wallet::acceptWalletReply(c(), generation, reply(owner)).error(), Error::StaleWalletApproval);
    c().approval.generation = c().generation;
    ASSERT_TRUE(crypto::acceptOwner(c(), "0x" + std::string(40, 'd')));
    EXPECT_EQ(wallet::acceptWalletReply(c(), c().generation, reply(owner)).error(),
              Error::WrongWalletSelected);
}

TEST_F(WalletApproval, AgentVerificationIsAnnouncedOnce) {
    const std::uint64_t now = clock().wall_ms;
    const std::string listed = R"([{"address":"0x)" + std::string(40, 'A') + R"(","validUntil":)" +
                               std::to_string(now + 60000) + "}]";
    ASSERT_TRUE(wallet::receiveAgents(c(), *json::parse(listed)));
    EXPECT_TRUE(c().agent_verified);
    EXPECT_EQ(c().status, "Wallet agent verified with Hyperliquid \xc2\xb7 Testnet");
    EXPECT_EQ(notice.text, wallet::verifiedTestnet);
    crypto::notice(c(), "other");
    ASSERT_TRUE(wallet::receiveAgents(c(), *json::parse(listed)));
    EXPECT_EQ(c().status, "other");
    const std::string expired =
        R"([{"address":")" + agent + R"(","validUntil":)" + std::to_string(now - 1) + "}]";
    ASSERT_TRUE(wallet::receiveAgents(c(), *json::parse(expired)));
    EXPECT_FALSE(c().agent_verified);
}

// An approval without an end lasts for ever, one that ends now has ended, and only a whole
// 42-byte address matches.
TEST_F(WalletApproval, AgentListCountsOnlyLiveApprovalsOfTheWholeAddress) {
    constexpr std::uint64_t nowMs = 1'700'000'000'000;
    const std::string agentAddress = "0x" + std::string(40, 'a');
    const auto entry = [&](std::string_view address, std::string_view until) {
        return std::string{R"([{"address":")"} + std::string{address} + "\"" + std::string{until} + "}]";
    };
    const struct {
        std::string list;
        std::string_view agent;
        bool authorised;
    } cases[] = {
        {entry(agentAddress, R"(,"validUntil":null)"), agentAddress, true},
        {entry("0x" + std::string(40, 'A'), R"(,"validUntil":1700000000001)"), agentAddress, true},
        {entry(agentAddress, R"(,"validUntil":"1700000000001")"), agentAddress, true},
        {entry(agentAddress, R"(,"validUntil":1700000000000)"), agentAddress, false},
        {entry(agentAddress, ""), agentAddress, false},
        {entry(agentAddress, R"(,"validUntil":true)"), agentAddress, false},
        {entry("0x" + std::string(39, 'a'), R"(,"validUntil":null)"),
         std::string_view{agentAddress}.substr(0, 41), false},
        {"[]", agentAddress, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(wallet::hasAgent(*json::parse(k.list), k.agent, nowMs), k.authorised) << k.list;
}

TEST_F(WalletApproval, VenueRefusalShowsItsText) {
    c().agent_verified = true;
    ASSERT_TRUE(wallet::receiveApproval(
        c(), *json::parse(R"({"status":"err","response":"Extra agent already used."})")));
    EXPECT_FALSE(c().agent_verified);
    EXPECT_EQ(c().status, "Extra agent already used.");
    EXPECT_TRUE(notice.isError);
}

} // namespace
