#include "app/crypto/derive.hpp"

#include "base/ascii.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/journal.hpp"
#include "app/crypto/venue_stream.hpp"
#include "boundary/kesto.h"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/order_review.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace app::crypto::derive {
namespace {

using base::Error;
using base::fail;
using crypto::RequestKind;

std::optional<std::uint64_t> unsignedOf(const json::Value& value) {
    if (const auto* i = value.asInteger()) return *i >= 0 ? std::optional<std::uint64_t>(*i) : std::nullopt;
    if (value.isString() || value.asNumberText() != nullptr) return json::integer(value);
    return std::nullopt;
}

using base::ascii::equalsIgnoringCase;

// Whether `word`, written in lower case, stands anywhere in the message in any case.
bool containsWord(std::string_view message, std::string_view word) {
    return base::ascii::containsIgnoringCase(message, word);
}

double monotonic() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A venue error on a submission: unknown unless the venue plainly refused the request.
trading::order_journal::IntentPhase submissionPhase(const json::Value& error) {
    if (!error.isObject()) return trading::order_journal::IntentPhase::unknown;
    const auto code = json::memberOrNull(error, "code").asInteger();
    const std::int64_t value = code != nullptr ? *code : 0;
    if (value == 0 || (value >= 9000 && value <= 9999) || value == -32603)
        return trading::order_journal::IntentPhase::unknown;
    const std::string_view message = json::memberText(error, "message");
    if (containsWord(message, "timeout") || containsWord(message, "unavailable"))
        return trading::order_journal::IntentPhase::unknown;
    return trading::order_journal::IntentPhase::rejected;
}

bool handledKind(RequestKind k) {
    return k == RequestKind::account || k == RequestKind::openOrders || k == RequestKind::fills ||
           k == RequestKind::agents || k == RequestKind::approval || k == RequestKind::submission ||
           k == RequestKind::orderStatus;
}

base::Result<void> sessionCheck(crypto::Controller& c, const json::Value& result) {
    c.agent_verified = false;
    const auto* keys = json::memberOrNull(result, "public_session_keys").asArray();
    if (keys == nullptr) return {};
    const auto id = subaccount(c);
    const std::uint64_t now = crypto::millis() / 1000;
    for (const json::Value& entry : *keys) {
        if (!entry.isObject() || !id) continue;
        const auto expiry = unsignedOf(json::memberOrNull(entry, "expiry_sec"));
        const auto* ids = json::memberOrNull(entry, "subaccount_ids").asArray();
        const auto* scopes = json::memberOrNull(entry, "protocol_scopes").asArray();
        if (!equalsIgnoringCase(json::memberText(entry, "public_session_key"), c.agent.view()) || !expiry ||
            *expiry <= now + sessionMarginSeconds)
            continue;
        if (ids == nullptr || ids->size() != 1 || unsignedOf((*ids)[0]) != *id) continue;
        if (scopes == nullptr || scopes->size() != 2) continue;
        const auto scope = [&](std::size_t i) {
            const auto* s = (*scopes)[i].asString();
            return s != nullptr ? std::string_view{*s} : std::string_view{};
        };
        const bool both = (scope(0) == "trade:orderbook:perp" && scope(1) == "trade:orderbook:option") ||
                          (scope(1) == "trade:orderbook:perp" && scope(0) == "trade:orderbook:option");
        if (!both) continue;
        c.agent_verified = true;
        // A stream opened before the session was known logs in now.
        return venue_stream::loginStream(c);
    }
    return {};
}

} // namespace

std::string writeHeaders(std::string_view wallet, std::string_view timestamp, std::string_view signature) {
    json::Writer out;
    out.beginObject();
    out.member("X-DeriveWallet", wallet);
    out.member("X-DeriveTimestamp", timestamp);
    out.member("X-DeriveSignature", signature);
    out.endObject();
    return out.take();
}

base::Result<SignedTime> signNow(const crypto::Controller& c) {
    const auto& scope = crypto::currentScope(c);
    if (scope.owner.empty() || c.agent.empty()) return fail(Error::WalletApprovalRequired);
    SignedTime out{.milliseconds = crypto::wallNow(c)};
    const std::string timestamp = std::to_string(out.milliseconds);
    const auto digest = TRY(trading::crypto_protocol::personalDigest(timestamp));
    std::array<std::uint8_t, 65> signature{};
    if (kesto_crypto_sign(static_cast<std::int32_t>(crypto::scopeIndex(c)), scope.local ? 1 : 0,
                          digest.data(), signature.data()) == 0)
        return fail(Error::KeychainSigningFailed);
    out.signature = trading::crypto_protocol::hex(signature);
    return out;
}

base::Result<std::string> authHeaders(const crypto::Controller& c) {
    const SignedTime now = TRY(signNow(c));
    return writeHeaders(crypto::currentScope(c).owner.view(), std::to_string(now.milliseconds),
                        now.signature);
}

base::Result<std::string> loginMessage(const crypto::Controller& c) {
    const SignedTime now = TRY(signNow(c));
    json::Writer out;
    out.beginObject();
    out.key("id");
    out.integer(loginRequestId);
    out.member("method", "public/login");
    out.key("params");
    out.beginObject();
    out.member("wallet", crypto::currentScope(c).owner.view());
    out.key("timestamp");
    out.unsignedInteger(now.milliseconds);
    out.member("signature", now.signature);
    out.endObject();
    out.endObject();
    return out.take();
}

base::Result<std::uint64_t> subaccount(const crypto::Controller& c) {
    return trading::order_review::subaccountId(crypto::currentScope(c).subaccount.view());
}

base::Result<std::array<std::uint8_t, 65>>
recover(std::string_view signature, const std::array<std::uint8_t, 32>& digest, std::string_view address) {
    if (signature.size() != 132 || !signature.starts_with("0x")) return fail(Error::InvalidWalletSignature);
    std::array<std::uint8_t, 65> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t value = 0;
        for (const char ch : signature.substr(2 + 2 * i, 2)) {
            const int digit = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                              : (ch >= 'a' && ch <= 'f')                   ? ch - 'a' + 10
                              : (ch >= 'A' && ch <= 'F')                   ? ch - 'A' + 10
                                                                           : -1;
            if (digit < 0) return fail(Error::InvalidCharacter);
            value = static_cast<std::uint8_t>(value << 4 | digit);
        }
        bytes[i] = value;
    }
    if (bytes[64] < 2) bytes[64] = static_cast<std::uint8_t>(bytes[64] + 27);
    std::array<std::uint8_t, 65> publicKey{};
    if (kesto_crypto_recover(digest.data(), bytes.data(), publicKey.data()) == 0)
        return fail(Error::InvalidWalletSignature);
    std::array<std::uint8_t, 20> signer{};
    crypto::addressFromPublicKey(publicKey.data(), signer.data());
    if (trading::crypto_protocol::hex(signer) != address) return fail(Error::InvalidWalletSignature);
    return bytes;
}

base::Result<bool> response(crypto::Controller& c, const crypto::Request& request, const json::Value& reply) {
    if (!handledKind(request.kind)) return false;
    const json::Value& error = json::memberOrNull(reply, "error");
    if (reply.find("error") != nullptr && !error.isNull()) {
        if (request.kind == RequestKind::agents) c.agent_verified = false;
        if (request.kind == RequestKind::approval) {
            c.awaiting_verification = false;
            c.approval.nonce = 0;
            // The wallet page has nothing left to do once the venue answered its registration.
            kesto_crypto_disconnect();
        }
        // Only an intent still waiting for this answer takes it: a late duplicate never undoes a
        // settled one.
        trading::order_journal::OrderIntent& intent = crypto::currentScope(c).intent;
        if (request.kind == RequestKind::submission &&
            (intent.phase == trading::order_journal::IntentPhase::submitting ||
             intent.phase == trading::order_journal::IntentPhase::unknown)) {
            intent.phase = submissionPhase(error);
            TRY(crypto::persist(c));
        }
        crypto::status(c, json::memberText(error, "message"), true);
        return true;
    }
    static const json::Value absent;
    const json::Value& result =
        json::memberOrNull(reply, "result").isObject() ? json::memberOrNull(reply, "result") : absent;
    switch (request.kind) {
    case RequestKind::account: {
        const std::uint64_t id = TRY(subaccount(c));
        const auto* failed = json::memberOrNull(result, "failed_to_fetch").asBool();
        if (unsignedOf(json::memberOrNull(result, "subaccount_id")) != id || (failed != nullptr && *failed))
            return fail(Error::InvalidAccountResponse);
        account::setJson(c.portfolio.account, result.isObject() ? result : json::Value{json::Object{}});
        c.portfolio.account_updated = monotonic();
        return true;
    }
    case RequestKind::openOrders:
        TRY(account::receiveOrdersSnapshot(c, json::memberOrNull(result, "orders")));
        return true;
    case RequestKind::fills:
        TRY(account::receiveFillsSnapshot(c, json::memberOrNull(result, "trades")));
        return true;
    case RequestKind::agents:
        TRY(sessionCheck(c, result));
        return true;
    case RequestKind::approval:
        c.awaiting_verification = false;
        c.approval = {};
        // The new session logs the stream in again, and the refresh below replaces a pending one.
        c.stream.login_stream = 0;
        c.stream.refresh_trigger = false;
        kesto_crypto_disconnect();
        TRY(account::refreshAccount(c, crypto::mediaNow(c)));
        crypto::status(c, sessionRegistered, false);
        return true;
    case RequestKind::submission:
        TRY(journal::receiveDeriveSubmission(c, reply));
        return true;
    case RequestKind::orderStatus:
        TRY(journal::receiveDeriveOrderStatus(c, reply));
        return true;
    default:
        return false;
    }
}

} // namespace app::crypto::derive
