#include "app/crypto/wallet_connect.hpp"

#include "app/crypto/derive.hpp"
#include "app/crypto/wallet.hpp"
#include "app/crypto/wallet_page.hpp"
#include "boundary/kesto.h"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/derive_protocol.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <utility>

namespace app::crypto::crypto {
namespace {

using base::Error;
using base::fail;
namespace protocol = trading::crypto_protocol;

constexpr std::int32_t agentRole = 0;
// The Arbitrum test chain the approval is first offered on; the wallet may sign on its own chain.
constexpr std::uint64_t hyperliquidOfferedChain = 421614;
constexpr std::string_view zeroAddress = "0x0000000000000000000000000000000000000000";
// The byte written over a request text before it is released.
constexpr char wipedByte = static_cast<char>(0xAA);

constexpr std::string_view hyperliquidPermission =
    "Approve a trading agent. It can place and cancel orders and change leverage across this wallet's "
    "Hyperliquid accounts. It cannot withdraw. Trading can lose collateral. Revoke in Hyperliquid API wallet "
    "settings.";
constexpr std::string_view derivePermission =
    "Authorize perp and option order-book trading on ONE explicit subaccount for ONE hour. No withdrawals, "
    "transfers, administration or delegation. Your wallet also signs a timestamp to authenticate this "
    "registration. Revoke through Derive; local disconnect immediately stops qiv signing.";

using Field = std::pair<std::string_view, std::string_view>;

bool pendingOrder(const Controller& c) {
    const IntentPhase phase = currentScope(c).intent.phase;
    return phase == IntentPhase::submitting || phase == IntentPhase::unknown;
}

std::string_view networkText(const Controller& c) {
    return c.network == VenueNetwork::live ? "live" : "testnet";
}

// [{"name":…,"type":…}, …]
void typeList(json::Writer& out, std::initializer_list<Field> fields) {
    out.beginArray();
    for (const auto& [name, type] : fields) {
        out.beginObject();
        out.member("name", name);
        out.member("type", type);
        out.endObject();
    }
    out.endArray();
}

void domainType(json::Writer& out) {
    out.key("EIP712Domain");
    typeList(out, {{"name", "string"},
                   {"version", "string"},
                   {"chainId", "uint256"},
                   {"verifyingContract", "address"}});
}

void domain(json::Writer& out, std::string_view name, std::string_view version, std::uint64_t chain,
            std::string_view contract) {
    out.key("domain");
    out.beginObject();
    out.member("name", name);
    out.member("version", version);
    out.key("chainId");
    out.unsignedInteger(chain);
    out.member("verifyingContract", contract);
    out.endObject();
}

// Writes over the request text before its storage goes back, as the wallet page's copy is.
void wipe(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = wipedByte;
    text.clear();
}

void disarm(Controller& c) {
    c.awaiting_verification = false;
    c.approval.nonce = 0;
}

} // namespace

std::string hyperliquidRequest(const Controller& c) {
    const bool live = c.network == VenueNetwork::live;
    json::Writer out;
    out.beginObject();
    out.member("venue", "Hyperliquid");
    out.key("dynamic_signing_chain");
    out.boolean(true);
    out.member("network", networkText(c));
    out.member("agent", c.agent.view());
    out.member("permission", hyperliquidPermission);
    out.member("expected_owner", currentScope(c).owner.view());
    out.member("owner_field", "");
    out.key("typed_data");
    out.beginObject();
    domain(out, "HyperliquidSignTransaction", "1", hyperliquidOfferedChain, zeroAddress);
    out.member("primaryType", "HyperliquidTransaction:ApproveAgent");
    out.key("types");
    out.beginObject();
    domainType(out);
    out.key("HyperliquidTransaction:ApproveAgent");
    typeList(out, {{"hyperliquidChain", "string"},
                   {"agentAddress", "address"},
                   {"agentName", "string"},
                   {"nonce", "uint64"}});
    out.endObject();
    out.key("message");
    out.beginObject();
    out.member("hyperliquidChain", live ? "Mainnet" : "Testnet");
    out.member("agentAddress", c.agent.view());
    out.member("agentName", wallet::agentName);
    out.key("nonce");
    out.unsignedInteger(c.approval.nonce);
    out.endObject();
    out.endObject();
    out.endObject();
    return out.take();
}

base::Result<std::string> deriveRequest(const Controller& c) {
    const WalletApproval& a = c.approval;
    const bool live = c.network == VenueNetwork::live;
    const auto data =
        TRY(trading::derive_protocol::sessionData(c.agent.view(), a.session_expiry, a.derive_subaccount));
    const trading::order_journal::VenueScope& scope = currentScope(c);
    const std::string_view owner = scope.owner.empty() ? zeroAddress : scope.owner.view();
    json::Writer out;
    out.beginObject();
    out.member("venue", "Derive");
    out.member("network", networkText(c));
    out.member("mode", "derive_session");
    out.member("subaccount", scope.subaccount.view());
    out.key("key_expiry_sec");
    out.unsignedInteger(a.session_expiry);
    out.member("agent", c.agent.view());
    out.member("owner_field", "owner");
    out.member("expected_owner", scope.owner.view());
    out.member("permission", derivePermission);
    out.key("typed_data");
    out.beginObject();
    domain(out, "Matching", "1.0", live ? protocol::deriveLiveChainId : protocol::deriveTestnetChainId,
           protocol::deriveMatchingContract);
    out.member("primaryType", "Action");
    out.key("types");
    out.beginObject();
    domainType(out);
    out.key("Action");
    typeList(out, {{"subaccountId", "uint256"},
                   {"nonce", "uint256"},
                   {"module", "address"},
                   {"data", "bytes"},
                   {"expiry", "uint256"},
                   {"owner", "address"},
                   {"signer", "address"}});
    out.endObject();
    out.key("message");
    out.beginObject();
    // The registration is the wallet's own action, not one of a subaccount.
    out.key("subaccountId");
    out.unsignedInteger(0);
    out.member("nonce", protocol::hex(protocol::word(protocol::U256{a.derive_nonce})));
    out.member("module", protocol::deriveSessionKeyModule);
    out.member("data", protocol::hex(std::span<const std::uint8_t>{data}));
    out.key("expiry");
    out.unsignedInteger(a.derive_deadline);
    out.member("owner", owner);
    out.member("signer", owner);
    out.endObject();
    out.endObject();
    out.endObject();
    return out.take();
}

base::Result<void> showWallet(Controller& c, std::string_view request) {
    std::string copy{request};
    const bool shown =
        kesto_crypto_connect(copy.c_str(), wallet_page::page(), wallet_page::script(), c.generation) != 0;
    wipe(copy);
    if (!shown) {
        disarm(c);
        return fail(Error::WalletWindowUnavailable);
    }
    return {};
}

base::Result<void> connect(Controller& c) {
    TRY(journalUsable(c));
    if (c.offline) return fail(Error::Offline);
    if (pendingOrder(c)) return fail(Error::ReconcilePendingOrderBeforeConnecting);
    const bool derive = c.venue == Venue::derive;
    std::uint64_t subaccount = 0;
    if (derive) subaccount = TRY(derive::subaccount(c));

    auto agent = key(c, agentRole, true);
    if (!agent) return fail(keychainFailure(c, agent.error()));
    c.agent = *agent;
    c.agent_verified = false;
    const std::uint64_t nonce = kesto_crypto_nonce(static_cast<std::int32_t>(scopeIndex(c)), wallNow(c));
    if (nonce == 0) return fail(keychainFailure(c, Error::CannotPersistSigningNonce));

    const WalletApproval armed{
        .nonce = nonce, .generation = c.generation, .page_deadline = mediaNow(c) + approvalWindowSeconds};
    std::string request;
    if (derive) {
        // The Derive registration has its own nonce space: the signing nonce in millionths.
        const std::uint64_t now = wallNow(c) / 1000;
        c.approval = {.nonce = 0,
                      .generation = armed.generation,
                      .page_deadline = armed.page_deadline,
                      .derive_nonce = nonce * 1'000'000,
                      .derive_deadline = now + signatureWindowSeconds,
                      .derive_subaccount = subaccount,
                      .session_expiry = now + sessionKeySeconds};
        auto built = deriveRequest(c);
        if (!built) {
            c.approval = {};
            return fail(built.error());
        }
        request = std::move(*built);
        c.approval.nonce = 1;
    } else {
        c.approval = armed;
        request = hyperliquidRequest(c);
    }
    c.awaiting_verification = true;

    const auto shown = showWallet(c, request);
    wipe(request);
    if (!shown) return fail(shown.error());
    status(c, derive ? scanDerive : scanHyperliquid, false);
    return {};
}

} // namespace app::crypto::crypto
