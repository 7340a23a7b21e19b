#include "app/crypto/wallet.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/venue_stream.hpp"
#include "base/ascii.hpp"

#include "boundary/kesto.h"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/crypto_protocol/uint256.hpp"

#include <algorithm>
#include <charconv>

namespace app::crypto::wallet {
namespace {

using base::Error;
using base::fail;
using trading::crypto_protocol::U256;

constexpr std::size_t signatureText = 132;
constexpr std::size_t minChainText = 3;
constexpr std::size_t maxChainText = 66;

std::optional<std::uint8_t> hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

using base::ascii::lowerCopy;

base::Result<std::array<std::uint8_t, 65>> signatureBytes(const json::Value& value) {
    const auto* text = value.asString();
    if (text == nullptr || text->size() != signatureText || !text->starts_with("0x"))
        return fail(Error::InvalidWalletSignature);
    std::array<std::uint8_t, 65> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto high = hexDigit((*text)[2 + 2 * i]), low = hexDigit((*text)[3 + 2 * i]);
        if (!high || !low) return fail(Error::InvalidCharacter);
        bytes[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    if (bytes[64] <= 1) bytes[64] = static_cast<std::uint8_t>(bytes[64] + 27);
    return bytes;
}

base::Result<U256> signingChain(const json::Value& value) {
    const auto* text = value.asString();
    if (text == nullptr || text->size() < minChainText || text->size() > maxChainText ||
        !text->starts_with("0x"))
        return fail(Error::InvalidSigningChain);
    std::array<std::uint64_t, 4> limbs{};
    const std::string_view digits = std::string_view{*text}.substr(2);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const auto digit = hexDigit(digits[digits.size() - 1 - i]);
        if (!digit) return fail(Error::InvalidSigningChain);
        limbs[i / 16] |= std::uint64_t{*digit} << (4 * (i % 16));
    }
    const U256 chain = U256::fromLimbs(limbs);
    if (chain.isZero()) return fail(Error::InvalidSigningChain);
    return chain;
}

// The approval is over: nothing more is awaited and the wallet page closes.
void endApproval(crypto::Controller& c) {
    c.awaiting_verification = false;
    c.approval.nonce = 0;
    kesto_crypto_disconnect();
}

base::Result<void> sendApproveAgent(crypto::Controller& c, std::string_view chain,
                                    const std::array<std::uint8_t, 65>& signature) {
    const bool live = c.network == crypto::VenueNetwork::live;
    const auto nonce = static_cast<std::int64_t>(c.approval.nonce);
    json::Object action;
    action.add("type", "approveAgent");
    action.add("hyperliquidChain", live ? "Mainnet" : "Testnet");
    action.add("signatureChainId", chain);
    action.add("agentAddress", c.agent.view());
    action.add("agentName", agentName);
    action.add("nonce", nonce);
    json::Object body;
    body.add("action", std::move(action));
    body.add("nonce", nonce);
    body.add("signature", signatureObject(signature));
    const json::Value value{std::move(body)};
    return crypto::send(c, {.kind = crypto::RequestKind::approval, .path = "/exchange", .body = &value});
}

} // namespace

json::Value signatureObject(const std::array<std::uint8_t, 65>& signature) {
    json::Object out;
    out.add("r", trading::crypto_protocol::hex(std::span<const std::uint8_t>{signature.data(), 32}));
    out.add("s", trading::crypto_protocol::hex(std::span<const std::uint8_t>{signature.data() + 32, 32}));
    out.add("v", static_cast<std::int64_t>(signature[64]));
    return out;
}

base::Result<void> acceptWalletReply(crypto::Controller& c, std::uint64_t generation, std::string_view text) {
    if (generation != c.generation || generation != c.approval.generation || !c.awaiting_verification ||
        c.approval.nonce == 0 || crypto::mediaNow(c) > c.approval.page_deadline)
        return fail(Error::StaleWalletApproval);
    const bool derive = c.venue == crypto::Venue::derive;
    if (derive) {
        if (c.approval.derive_nonce == 0 || c.approval.derive_deadline <= crypto::wallNow(c) / 1000)
            return fail(Error::StaleWalletApproval);
        const std::string_view digits = crypto::currentScope(c).subaccount.view();
        std::uint64_t subaccount = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), subaccount);
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || subaccount == 0)
            return fail(Error::ExplicitSubaccountRequired);
        if (subaccount != c.approval.derive_subaccount) return fail(Error::StaleWalletApproval);
    }
    const json::Value reply = TRY(json::parse(text));
    if (!reply.isObject()) return fail(Error::InvalidWalletAddress);
    if (const auto* canceled = json::memberOrNull(reply, "canceled").asBool();
        canceled != nullptr && *canceled)
        return fail(Error::WalletConnectionCanceled);
    const auto* addressText = json::memberOrNull(reply, "address").asString();
    if (addressText == nullptr || !trading::order_journal::walletAddress(*addressText))
        return fail(Error::InvalidWalletAddress);
    const std::string address = lowerCopy(*addressText);
    const auto& owner = crypto::currentScope(c).owner;
    if (!owner.empty() && owner.view() != address) return fail(Error::WrongWalletSelected);

    if (derive) return acceptDeriveReply(c, reply, address);
    const auto signature = TRY(signatureBytes(json::memberOrNull(reply, "signature")));
    const U256 chain = TRY(signingChain(json::memberOrNull(reply, "signing_chain")));
    const auto network = c.network == crypto::VenueNetwork::live ? trading::crypto_protocol::Network::live
                                                                 : trading::crypto_protocol::Network::testnet;
    const auto digest = TRY(trading::crypto_protocol::approveAgentDigestOnChain(network, c.agent.view(),
                                                                                c.approval.nonce, chain));
    std::array<std::uint8_t, 65> publicKey{};
    if (kesto_crypto_recover(digest.data(), signature.data(), publicKey.data()) == 0)
        return fail(Error::InvalidWalletSignature);
    std::array<std::uint8_t, 20> signer{};
    crypto::addressFromPublicKey(publicKey.data(), signer.data());
    if (trading::crypto_protocol::hex(signer) != address) return fail(Error::InvalidWalletSignature);

    TRY(crypto::acceptOwner(c, address));
    TRY(sendApproveAgent(c, *json::memberOrNull(reply, "signing_chain").asString(), signature));
    venue_stream::closeStream(c);
    venue_stream::openStream(c, crypto::mediaNow(c));
    return {};
}

void walletReceived(crypto::Controller& c, std::uint64_t generation, std::string_view reply) {
    ++c.revision;
    if (auto result = acceptWalletReply(c, generation, reply); !result) {
        endApproval(c);
        crypto::showError(c, result.error());
    }
}

bool hasAgent(const json::Value& reply, std::string_view agent, std::uint64_t nowMs) {
    constexpr std::size_t addressBytes = 42;
    const auto* agents = reply.asArray();
    if (agent.size() != addressBytes || agents == nullptr) return false;
    const std::string wanted = lowerCopy(agent);
    return std::any_of(agents->begin(), agents->end(), [&](const json::Value& entry) {
        const auto* address = json::memberOrNull(entry, "address").asString();
        if (address == nullptr || address->size() != addressBytes || lowerCopy(*address) != wanted)
            return false;
        // No end is an approval for ever; one that ends now has ended.
        const json::Value* until = entry.find("validUntil");
        if (until == nullptr) return false;
        if (until->isNull()) return true;
        const auto validUntil = json::integer(*until);
        return validUntil && *validUntil > nowMs;
    });
}

base::Result<void> receiveApproval(crypto::Controller& c, const json::Value& reply) {
    endApproval(c);
    const auto* status = json::memberOrNull(reply, "status").asString();
    if (status != nullptr && *status == "ok") {
        TRY(crypto::persist(c));
        TRY(account::refreshAccount(c, crypto::mediaNow(c)));
        crypto::status(c, approved, false);
        return {};
    }
    c.agent_verified = false;
    const auto* response = json::memberOrNull(reply, "response").asString();
    crypto::status(c, response != nullptr ? std::string_view{*response} : std::string_view{}, true);
    return {};
}

base::Result<void> receiveAgents(crypto::Controller& c, const json::Value& reply) {
    const bool before = c.agent_verified;
    c.agent_verified = !c.agent.empty() && hasAgent(reply, c.agent.view(), crypto::millis());
    kesto_redraw_after(crypto::redrawDelayMs);
    if (!c.agent_verified || (!c.awaiting_verification && before)) return {};
    endApproval(c);
    // Also in the status strip, which still says that the agent is being verified.
    crypto::status(c, c.network == crypto::VenueNetwork::live ? verifiedLive : verifiedTestnet, false);
    return {};
}

} // namespace app::crypto::wallet
