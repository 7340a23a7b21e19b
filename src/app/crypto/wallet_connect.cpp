#include "app/crypto/wallet_connect.hpp"

#include "app/crypto/derive.hpp"
#include "app/crypto/wallet.hpp"
#include "app/crypto/wallet_page.hpp"
#include "boundary/kesto.h"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/derive_protocol.hpp"
#include "json/record.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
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

bool pendingOrder(const Controller& c) {
    const IntentPhase phase = currentScope(c).intent.phase;
    return phase == IntentPhase::submitting || phase == IntentPhase::unknown;
}

std::string_view networkText(const Controller& c) {
    return c.network == VenueNetwork::live ? "live" : "testnet";
}

// The requests' records: each member is written under its own name, in declaration order.
struct TypeField {
    std::string_view name;
    std::string_view type;
};
BOOST_DESCRIBE_STRUCT(TypeField, (), (name, type))

struct Domain {
    std::string_view name;
    std::string_view version;
    std::uint64_t chainId = 0;
    std::string_view verifyingContract;
};
BOOST_DESCRIBE_STRUCT(Domain, (), (name, version, chainId, verifyingContract))

// The typed data's members before its types.
struct TypedHead {
    Domain domain;
    std::string_view primaryType;
};
BOOST_DESCRIBE_STRUCT(TypedHead, (), (domain, primaryType))

constexpr std::array<TypeField, 4> domainFields = {
    {{"name", "string"}, {"version", "string"}, {"chainId", "uint256"}, {"verifyingContract", "address"}}};

struct HyperliquidHead {
    std::string_view venue = "Hyperliquid";
    bool dynamic_signing_chain = true;
    std::string_view network;
    std::string_view agent;
    std::string_view permission = hyperliquidPermission;
    std::string_view expected_owner;
    std::string_view owner_field;
};
BOOST_DESCRIBE_STRUCT(HyperliquidHead, (),
                      (venue, dynamic_signing_chain, network, agent, permission, expected_owner, owner_field))

struct ApproveAgent {
    std::string_view hyperliquidChain;
    std::string_view agentAddress;
    std::string_view agentName = wallet::agentName;
    std::uint64_t nonce = 0;
};
BOOST_DESCRIBE_STRUCT(ApproveAgent, (), (hyperliquidChain, agentAddress, agentName, nonce))

constexpr std::array<TypeField, 4> approveAgentFields = {{{"hyperliquidChain", "string"},
                                                          {"agentAddress", "address"},
                                                          {"agentName", "string"},
                                                          {"nonce", "uint64"}}};

struct DeriveHead {
    std::string_view venue = "Derive";
    std::string_view network;
    std::string_view mode = "derive_session";
    std::string_view subaccount;
    std::uint64_t key_expiry_sec = 0;
    std::string_view agent;
    std::string_view owner_field = "owner";
    std::string_view expected_owner;
    std::string_view permission = derivePermission;
};
BOOST_DESCRIBE_STRUCT(DeriveHead, (),
                      (venue, network, mode, subaccount, key_expiry_sec, agent, owner_field, expected_owner,
                       permission))

struct SessionAction {
    // The registration is the wallet's own action, not one of a subaccount.
    std::uint64_t subaccountId = 0;
    std::string nonce;
    std::string_view module = protocol::deriveSessionKeyModule;
    std::string data;
    std::uint64_t expiry = 0;
    std::string_view owner;
    std::string_view signer;
};
BOOST_DESCRIBE_STRUCT(SessionAction, (), (subaccountId, nonce, module, data, expiry, owner, signer))

constexpr std::array<TypeField, 7> actionFields = {{{"subaccountId", "uint256"},
                                                    {"nonce", "uint256"},
                                                    {"module", "address"},
                                                    {"data", "bytes"},
                                                    {"expiry", "uint256"},
                                                    {"owner", "address"},
                                                    {"signer", "address"}}};

// The request: its head's members, then the typed data with the primary type's fields and message.
template <typename Head, typename Message, std::size_t Fields>
std::string request(const Head& head, const TypedHead& typed, const std::array<TypeField, Fields>& fields,
                    const Message& message) {
    json::Writer out;
    out.beginObject();
    json::writeMembers(out, head);
    out.key("typed_data");
    out.beginObject();
    json::writeMembers(out, typed);
    out.key("types");
    out.beginObject();
    out.key("EIP712Domain");
    json::writeRecord(out, domainFields);
    out.key(typed.primaryType);
    json::writeRecord(out, fields);
    out.endObject();
    out.key("message");
    json::writeRecord(out, message);
    out.endObject();
    out.endObject();
    return out.take();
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
    return request(HyperliquidHead{.network = networkText(c),
                                   .agent = c.agent.view(),
                                   .expected_owner = currentScope(c).owner.view()},
                   TypedHead{.domain = {.name = "HyperliquidSignTransaction",
                                        .version = "1",
                                        .chainId = hyperliquidOfferedChain,
                                        .verifyingContract = zeroAddress},
                             .primaryType = "HyperliquidTransaction:ApproveAgent"},
                   approveAgentFields,
                   ApproveAgent{.hyperliquidChain = live ? "Mainnet" : "Testnet",
                                .agentAddress = c.agent.view(),
                                .nonce = c.approval.nonce});
}

base::Result<std::string> deriveRequest(const Controller& c) {
    const WalletApproval& a = c.approval;
    const bool live = c.network == VenueNetwork::live;
    const auto data =
        TRY(trading::derive_protocol::sessionData(c.agent.view(), a.session_expiry, a.derive_subaccount));
    const trading::order_journal::VenueScope& scope = currentScope(c);
    const std::string_view owner = scope.owner.empty() ? zeroAddress : scope.owner.view();
    return request(
        DeriveHead{.network = networkText(c),
                   .subaccount = scope.subaccount.view(),
                   .key_expiry_sec = a.session_expiry,
                   .agent = c.agent.view(),
                   .expected_owner = scope.owner.view()},
        TypedHead{.domain = {.name = "Matching",
                             .version = "1.0",
                             .chainId = live ? protocol::deriveLiveChainId : protocol::deriveTestnetChainId,
                             .verifyingContract = protocol::deriveMatchingContract},
                  .primaryType = "Action"},
        actionFields,
        SessionAction{.nonce = protocol::hex(protocol::word(protocol::U256{a.derive_nonce})),
                      .data = protocol::hex(std::span<const std::uint8_t>{data}),
                      .expiry = a.derive_deadline,
                      .owner = owner,
                      .signer = owner});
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
