#include "trading/crypto_protocol/digest.hpp"
#include "trading/crypto_protocol/msgpack.hpp"

#include "support.hpp"

namespace trading::crypto_protocol {
namespace {

using test::bytesOfHex;
using test::FailsWith;

std::uint64_t integerOf(const json::Value& value) {
    if (const auto* integer = value.asInteger()) return static_cast<std::uint64_t>(*integer);
    return std::stoull(*value.asString());
}

std::string text(const json::Value& object, std::string_view key) { return *object.find(key)->asString(); }

TEST(Keccak, IsEthereumsKeccakNotSha3) {
    EXPECT_EQ(hex(hash("")), "0xc5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
    EXPECT_EQ(hex(hash("abc")), "0x4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
}

TEST(PersonalDigest, PrefixesTheDecimalLength) {
    EXPECT_EQ(hex(*personalDigest("Hello World")),
              "0xa1de988600a42c4b4ab089b619297c17d53cffae5d5120d82d8a92d0bb3b78f2");
    EXPECT_EQ(*personalDigest("1700000000000"), hash("\x19"
                                                     "Ethereum Signed Message:\n131700000000000"));
    EXPECT_TRUE(personalDigest(std::string(256, 'x')));
    EXPECT_THAT(personalDigest(std::string(257, 'x')), FailsWith(Error::MessageTooLarge));
}

TEST(AddressWord, AcceptsEitherCaseAndRefusesTheRest) {
    const auto lower = addressWord("0xeb8d770ec18db98db922e9d83260a585b9f0dead");
    ASSERT_TRUE(lower);
    EXPECT_EQ(*addressWord(deriveMatchingContract), *lower);
    EXPECT_EQ(std::count(lower->begin(), lower->begin() + 12, 0), 12);
    EXPECT_EQ(hex(std::array<std::uint8_t, 20>{}).size(), 42u);

    const std::string_view refused[] = {
        "0x0000000000000000000000000000000000000000",  // the zero address
        "0XeB8d770ec18DB98Db922E9D83260A585b9F0DeAD",  // capital X
        "eB8d770ec18DB98Db922E9D83260A585b9F0DeAD00",  // no prefix
        "0xeB8d770ec18DB98Db922E9D83260A585b9F0DeA",   // 41 bytes
        "0xeB8d770ec18DB98Db922E9D83260A585b9F0DeAD0", // 43 bytes
        "0xgB8d770ec18DB98Db922E9D83260A585b9F0DeAD",  // not hex
    };
    for (const auto address : refused)
        EXPECT_THAT(addressWord(address), FailsWith(Error::InvalidWalletAddress)) << address;
}

TEST(Hex, WritesFixedLowercaseTexts) {
    std::array<std::uint8_t, 65> signature{};
    signature.fill(0xAB);
    const std::string text = hex(signature);
    EXPECT_EQ(text.size(), 132u);
    EXPECT_EQ(text.substr(0, 6), "0xabab");
    EXPECT_EQ(hex(word(U256{0x1234})).substr(62), "1234");
}

TEST(ApproveAgent, DependsOnNetworkAndSigningChain) {
    const std::string agent = "0x5e9ee1089755c3435139848e47e6635505d5a13a";
    const auto live = approveAgentDigestOnChain(Network::live, agent, 1700000000000, U256{42161});
    const auto testnet = approveAgentDigestOnChain(Network::testnet, agent, 1700000000000, U256{42161});
    const auto otherChain = approveAgentDigestOnChain(Network::live, agent, 1700000000000, U256{421614});
    ASSERT_TRUE(live && testnet && otherChain);
    EXPECT_NE(*live, *testnet);
    EXPECT_NE(*live, *otherChain);
    EXPECT_THAT(approveAgentDigestOnChain(Network::live, "0x5e9e", 1, U256{1}),
                FailsWith(Error::InvalidWalletAddress));
}

TEST(HyperliquidVectors, DomainOfUserSignedActions) {
    QIV_FIXTURE_OR_FAIL(vectors, "hyperliquid/signing_vectors.json");
    for (const json::Value& action : *vectors->find("user_signed_actions")->asArray()) {
        const Digest separator =
            domain("HyperliquidSignTransaction", "1", U256{integerOf(*action.find("chain_id"))}, Word{});
        EXPECT_EQ(hex(separator), text(*action.find("derived"), "domain_separator"));
    }
}

TEST(HyperliquidVectors, ActionBytesHashesAndDigestsMatch) {
    QIV_FIXTURE_OR_FAIL(vectors, "hyperliquid/signing_vectors.json");
    int checked = 0;
    for (const json::Value& c : *vectors->find("exchange_actions")->asArray()) {
        if (!c.find("vault")->isNull()) continue; // vault actions are not ours to sign
        const std::string name = text(c, "name");
        const json::Value& derived = *c.find("derived");
        const std::uint64_t nonce = integerOf(*c.find("nonce"));

        PackWriter writer;
        ASSERT_TRUE(pack(writer, *c.find("action"))) << name;
        EXPECT_EQ(hex(writer.data()), text(derived, "msgpack")) << name;

        const auto connectionId = actionHash(*c.find("action"), nonce, std::nullopt);
        ASSERT_TRUE(connectionId) << name;
        EXPECT_EQ(hex(*connectionId), text(derived, "connection_id")) << name;
        EXPECT_EQ(hex(exchangeActionDigest(Network::live, *connectionId)), text(derived, "mainnet_digest"))
            << name;
        EXPECT_EQ(hex(exchangeActionDigest(Network::testnet, *connectionId)), text(derived, "testnet_digest"))
            << name;
        ++checked;
    }
    for (const json::Value& c : *vectors->find("connection_id_cases")->asArray()) {
        const auto connectionId = actionHash(*c.find("action"), integerOf(*c.find("nonce")), std::nullopt);
        ASSERT_TRUE(connectionId);
        EXPECT_EQ(hex(*connectionId), text(c, "connection_id"));
        ++checked;
    }
    EXPECT_GE(checked, 9);
}

TEST(DeriveVectors, DomainsAndServerCheckedTradeDigest) {
    QIV_FIXTURE_OR_FAIL(vectors, "derive/server_checked_vectors.json");
    const json::Value& separators = *vectors->find("domain_separators");
    EXPECT_EQ(hex(deriveDomain(Network::live)), text(separators, "1"));
    EXPECT_EQ(hex(deriveDomain(Network::testnet)), text(separators, "11155111"));

    const json::Value& trade = *vectors->find("trade");
    ASSERT_EQ(integerOf(*trade.find("chain_id")), deriveTestnetChainId);
    const std::vector<std::uint8_t> data = bytesOfHex(text(trade, "data"));
    const std::uint64_t subaccount = integerOf(*trade.find("subaccount_id"));
    const std::uint64_t nonce = integerOf(*trade.find("nonce"));
    const std::uint64_t expiry = integerOf(*trade.find("expiry"));
    const std::string module = text(trade, "module"), owner = text(trade, "owner"),
                      signer = text(trade, "signer");
    const std::vector<std::uint8_t>& bytes = data;
    EXPECT_EQ(hex(*deriveActionHash(subaccount, nonce, module, bytes, expiry, owner, signer)),
              text(trade, "action_hash"));
    EXPECT_EQ(hex(*deriveDigest(subaccount, nonce, module, bytes, expiry, owner, signer, Network::testnet)),
              text(trade, "digest"));
    EXPECT_THAT(deriveDigest(subaccount, nonce, module, bytes, expiry, "0x00", signer, Network::testnet),
                FailsWith(Error::InvalidWalletAddress));
}

TEST(DeriveVectors, GoldenEnvelopes) {
    QIV_FIXTURE_OR_FAIL(vectors, "derive/golden_vectors.json");
    std::array<std::uint8_t, 32> separator{};
    const auto separatorBytes = bytesOfHex(text(*vectors, "domainSeparator"));
    std::copy(separatorBytes.begin(), separatorBytes.end(), separator.begin());
    int checked = 0;
    for (const json::Value& c : *vectors->find("cases")->asArray()) {
        const json::Value& in = *c.find("inputs");
        if (!in.find("module") || !c.find("dataHex")) continue;
        const auto structHash = deriveActionHash(
            integerOf(*in.find("subaccount_id")), integerOf(*in.find("nonce")), text(in, "module"),
            bytesOfHex(text(c, "dataHex")), integerOf(*in.find("signature_expiry_sec")), text(in, "owner"),
            text(in, "signer"));
        ASSERT_TRUE(structHash) << text(c, "name");
        EXPECT_EQ(hex(*structHash), text(c, "actionHash")) << text(c, "name");
        EXPECT_EQ(hex(typedDataDigest(separator, *structHash)), text(c, "typedDataHash")) << text(c, "name");
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

} // namespace
} // namespace trading::crypto_protocol
