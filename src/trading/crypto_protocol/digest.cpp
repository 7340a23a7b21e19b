#include "trading/crypto_protocol/digest.hpp"

#include <cryptopp/keccak.h>

#include <algorithm>

namespace trading::crypto_protocol {
namespace {

constexpr std::string_view domainType =
    "EIP712Domain(string name,string version,uint256 chainId,address verifyingContract)";
constexpr std::string_view approveAgentType =
    "HyperliquidTransaction:ApproveAgent(string hyperliquidChain,address agentAddress,string "
    "agentName,uint64 nonce)";
constexpr std::string_view agentType = "Agent(string source,bytes32 connectionId)";
constexpr std::string_view deriveActionType =
    "Action(uint256 subaccountId,uint256 nonce,address module,bytes data,uint256 expiry,address "
    "owner,address signer)";
constexpr std::string_view agentName = "qiv";

// Concatenates 32-byte members and hashes them: the EIP-712 encodeData of one structure.
template <std::size_t Count>
Digest hashMembers(const std::array<Word, Count>& members) {
    std::array<std::uint8_t, Count * 32> bytes{};
    for (std::size_t i = 0; i < Count; ++i)
        std::copy(members[i].begin(), members[i].end(), bytes.begin() + i * 32);
    return hash(std::span<const std::uint8_t>{bytes});
}

Word wordOf(std::uint64_t value) { return word(U256{value}); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Digest hash(std::span<const std::uint8_t> bytes) {
    Digest digest{};
    CryptoPP::Keccak_256 keccak;
    keccak.Update(bytes.data(), bytes.size());
    keccak.Final(digest.data());
    return digest;
}

Digest hash(std::string_view bytes) {
    return hash(
        std::span<const std::uint8_t>{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

Result<Digest> personalDigest(std::string_view message) {
    if (message.size() > maxPersonalMessage) return base::fail(Error::MessageTooLarge);
    std::string bytes = "\x19"
                        "Ethereum Signed Message:\n";
    bytes += std::to_string(message.size());
    bytes += message;
    return hash(bytes);
}

Word word(const U256& value) {
    Word out{};
    for (std::size_t limb = 0; limb < 4; ++limb) {
        const std::uint64_t bits = value.limbs()[3 - limb];
        for (std::size_t byte = 0; byte < 8; ++byte)
            out[limb * 8 + byte] = static_cast<std::uint8_t>(bits >> (56 - 8 * byte));
    }
    return out;
}

Result<Word> addressWord(std::string_view address) {
    if (address.size() != 42 || address[0] != '0' || address[1] != 'x')
        return base::fail(Error::InvalidWalletAddress);
    Word out{};
    bool anyNonZero = false;
    for (std::size_t i = 0; i < 20; ++i) {
        const int high = hexValue(address[2 + 2 * i]);
        const int low = hexValue(address[3 + 2 * i]);
        if (high < 0 || low < 0) return base::fail(Error::InvalidWalletAddress);
        out[12 + i] = static_cast<std::uint8_t>(high * 16 + low);
        anyNonZero = anyNonZero || out[12 + i] != 0;
    }
    if (!anyNonZero) return base::fail(Error::InvalidWalletAddress);
    return out;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string out = "0x";
    out.reserve(2 + bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

Digest domain(std::string_view name, std::string_view version, const U256& chainId, const Word& contract) {
    return hashMembers(
        std::array<Word, 5>{hash(domainType), hash(name), hash(version), word(chainId), contract});
}

Digest typedDataDigest(const Digest& domainSeparator, const Digest& structHash) {
    std::array<std::uint8_t, 66> bytes{0x19, 0x01};
    std::copy(domainSeparator.begin(), domainSeparator.end(), bytes.begin() + 2);
    std::copy(structHash.begin(), structHash.end(), bytes.begin() + 34);
    return hash(std::span<const std::uint8_t>{bytes});
}

Result<Digest> approveAgentDigestOnChain(Network network, std::string_view agentAddress, std::uint64_t nonce,
                                         const U256& signingChainId) {
    const Word agent = TRY(addressWord(agentAddress));
    const std::string_view chain = network == Network::live ? "Mainnet" : "Testnet";
    const Digest structHash = hashMembers(
        std::array<Word, 5>{hash(approveAgentType), hash(chain), agent, hash(agentName), wordOf(nonce)});
    const Digest separator = domain("HyperliquidSignTransaction", "1", signingChainId, Word{});
    return typedDataDigest(separator, structHash);
}

Digest exchangeActionDigest(Network network, const Digest& connectionId) {
    // Every order signs under the same domain, type and source: their hashes are worked out once,
    // which leaves three Keccak blocks per order instead of nine.
    static const Digest separator = domain("Exchange", "1", U256{hyperliquidExchangeChainId}, Word{});
    static const Digest type = hash(agentType);
    static const std::array<Digest, 2> sources = {hash(std::string_view{"a"}), hash(std::string_view{"b"})};
    const Digest& source = sources[network == Network::live ? 0 : 1];
    // A bytes32 member enters the structure as it is, not hashed again.
    const Digest structHash = hashMembers(std::array<Word, 3>{type, source, connectionId});
    return typedDataDigest(separator, structHash);
}

Result<Digest> deriveActionHash(std::uint64_t subaccountId, std::uint64_t nonce, std::string_view module,
                                std::span<const std::uint8_t> data, std::uint64_t expiry,
                                std::string_view owner, std::string_view signer) {
    const Word moduleWord = TRY(addressWord(module));
    const Word ownerWord = TRY(addressWord(owner));
    const Word signerWord = TRY(addressWord(signer));
    return hashMembers(std::array<Word, 8>{hash(deriveActionType), wordOf(subaccountId), wordOf(nonce),
                                           moduleWord, hash(data), wordOf(expiry), ownerWord, signerWord});
}

Digest deriveDomain(Network network) {
    const std::uint64_t chainId = network == Network::live ? deriveLiveChainId : deriveTestnetChainId;
    return domain("Matching", "1.0", U256{chainId}, *addressWord(deriveMatchingContract));
}

Result<Digest> deriveDigest(std::uint64_t subaccountId, std::uint64_t nonce, std::string_view module,
                            std::span<const std::uint8_t> data, std::uint64_t expiry, std::string_view owner,
                            std::string_view signer, Network network) {
    const Digest structHash = TRY(deriveActionHash(subaccountId, nonce, module, data, expiry, owner, signer));
    return typedDataDigest(deriveDomain(network), structHash);
}

} // namespace trading::crypto_protocol
