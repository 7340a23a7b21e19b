// The Derive half of a wallet reply: the wallet's signature of the session-key registration and
// its signature of a fresh timestamp, checked against the address, then the registration sent
// under headers that the owner's own timestamp signature authenticates.
#include "app/crypto/derive.hpp"
#include "app/crypto/wallet.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/derive_protocol.hpp"
#include "json/write.hpp"

#include <charconv>

namespace app::crypto::wallet {
namespace {

using base::Error;
using base::fail;
namespace protocol = trading::crypto_protocol;

constexpr std::size_t minTimestampDigits = 13;
constexpr std::size_t maxTimestampDigits = 20;
// How far the wallet's timestamp may lie ahead of our clock, and how old it may be, in ms.
constexpr std::uint64_t timestampLeadMs = 5000;
constexpr std::uint64_t timestampAgeMs = 60000;
constexpr std::string_view sessionKeyPath = "/private/set_session_key";

std::string_view textOf(const json::Value& reply, std::string_view name) {
    const auto* text = json::memberOrNull(reply, name).asString();
    return text != nullptr ? std::string_view{*text} : std::string_view{};
}

// Unix milliseconds written as 13 to 20 decimal digits, no older than a minute and at most five
// seconds ahead. `InvalidAuthenticationTimestamp`, `AuthenticationExpired`.
base::Result<void> checkTimestamp(const json::Value& value, std::uint64_t nowMs) {
    const auto* text = value.asString();
    if (text == nullptr || text->size() < minTimestampDigits || text->size() > maxTimestampDigits ||
        text->find_first_not_of("0123456789") != std::string::npos)
        return fail(Error::InvalidAuthenticationTimestamp);
    std::uint64_t t = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), t);
    // Twenty digits can pass 64 bits: such a time lies far ahead.
    if (error != std::errc{} || end != text->data() + text->size()) return fail(Error::AuthenticationExpired);
    if (t > nowMs + timestampLeadMs) return fail(Error::AuthenticationExpired);
    if (nowMs > t && nowMs - t > timestampAgeMs) return fail(Error::AuthenticationExpired);
    return {};
}

base::Result<void> sendSessionKey(crypto::Controller& c, std::string_view owner, std::string_view signature,
                                  std::string_view headers) {
    const crypto::WalletApproval& a = c.approval;
    json::Writer out;
    out.beginObject();
    out.member("wallet", owner);
    out.member("public_session_key", c.agent.view());
    out.key("expiry_sec");
    out.unsignedInteger(a.session_expiry);
    out.key("subaccount_ids");
    out.beginArray();
    out.unsignedInteger(a.derive_subaccount);
    out.endArray();
    out.member("nonce", std::to_string(a.derive_nonce));
    out.member("signer", owner);
    out.member("signature", signature);
    out.key("signature_expiry_sec");
    out.unsignedInteger(a.derive_deadline);
    out.key("protocol_scopes");
    out.beginArray();
    out.string("trade:orderbook:perp");
    out.string("trade:orderbook:option");
    out.endArray();
    out.key("offchain_scopes");
    out.beginArray();
    out.string("account_info");
    out.endArray();
    out.member("label", agentName);
    out.endObject();
    const std::string body = out.take();
    return crypto::send(c, {.kind = crypto::RequestKind::approval,
                            .path = sessionKeyPath,
                            .body_text = body,
                            .headers = headers});
}

} // namespace

base::Result<void> acceptDeriveReply(crypto::Controller& c, const json::Value& reply,
                                     std::string_view address) {
    const crypto::WalletApproval& a = c.approval;
    const auto network =
        c.network == crypto::VenueNetwork::live ? protocol::Network::live : protocol::Network::testnet;
    const auto data =
        TRY(trading::derive_protocol::sessionData(c.agent.view(), a.session_expiry, a.derive_subaccount));
    // The registration is the wallet's own action: subaccount 0, the wallet as owner and signer.
    const auto digest = TRY(protocol::deriveDigest(0, a.derive_nonce, protocol::deriveSessionKeyModule, data,
                                                   a.derive_deadline, address, address, network));
    const auto signature = TRY(derive::recover(textOf(reply, "signature"), digest, address));

    const json::Value& timestamp = json::memberOrNull(reply, "timestamp");
    TRY(checkTimestamp(timestamp, crypto::wallNow(c)));
    const std::string_view stamp = *timestamp.asString();
    const auto stampDigest = TRY(protocol::personalDigest(stamp));
    const auto authSignature = TRY(derive::recover(textOf(reply, "auth_signature"), stampDigest, address));

    TRY(crypto::acceptOwner(c, address));
    const std::string headers = derive::writeHeaders(address, stamp, protocol::hex(authSignature));
    return sendSessionKey(c, address, protocol::hex(signature), headers);
}

} // namespace app::crypto::wallet
