#include "app/crypto/account.hpp"

#include "app/crypto/derive.hpp"

#include "base/hash.hpp"
#include "boundary/kesto.h"
#include "trading/order_review.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <chrono>

namespace app::crypto::account {
namespace {

using base::Error;
using base::fail;
using crypto::RequestKind;
using json::object;

// A row's id: a string unchanged, a non-negative integer in decimal, otherwise empty.
std::string rowId(const json::Value& row, std::string_view key) {
    const json::Value& value = json::memberOrNull(row, key);
    if (const auto* s = value.asString()) return *s;
    if (const auto* i = value.asInteger(); i != nullptr && *i >= 0) return std::to_string(*i);
    if (const auto* n = value.asNumberText(); n != nullptr && !n->digits.empty() && n->digits[0] != '-')
        return n->digits;
    return {};
}

std::optional<std::uint64_t> timeOf(const json::Value& value) {
    if (const auto* i = value.asInteger()) return *i >= 0 ? std::optional<std::uint64_t>(*i) : std::nullopt;
    if (value.isString() || value.asNumberText() != nullptr) return json::integer(value);
    return std::nullopt;
}

std::string_view selectedDex(const crypto::Controller& c) {
    return c.selected_market ? trading::crypto_model::dexOf(c.selected_market->view()) : std::string_view{};
}

bool closedOnStream(const crypto::Controller& c, std::string_view id) {
    const auto& seen = c.portfolio.seen_orders;
    for (std::size_t i = 0; i < seen.count; ++i)
        if (seen.entries[i].key.view() == id) return seen.entries[i].final;
    return false;
}

// On Derive every row must be of the scope's subaccount, or the whole snapshot is refused.
base::Result<void> sameSubaccount(const crypto::Controller& c, const json::Array& rows, Error refused) {
    if (c.venue != crypto::Venue::derive) return {};
    const std::uint64_t id = TRY(derive::subaccount(c));
    for (const json::Value& row : rows)
        if (!row.isObject() || timeOf(json::memberOrNull(row, "subaccount_id")) != id) return fail(refused);
    return {};
}

} // namespace

bool executionContract(const crypto::Controller& c, std::string_view name) {
    const auto selected =
        c.selected_market ? std::optional{c.selected_market->view()} : std::optional<std::string_view>{};
    return trading::order_review::executionContract(c.venue, selected, name);
}

void redact(json::Value& value) {
    if (auto* object = value.asObject()) {
        auto& members = object->members();
        for (std::size_t i = 0; i < members.size();) {
            if (members[i].key == "signature" || members[i].key == "auth_signature") {
                members[i] = std::move(members.back());
                members.pop_back();
                continue;
            }
            redact(members[i].value);
            ++i;
        }
    } else if (auto* array = value.asArray()) {
        for (auto& element : *array) redact(element);
    }
}

void setJson(std::optional<json::Value>& slot, const json::Value& value) {
    json::Value copy = value;
    redact(copy);
    slot = std::move(copy);
}

base::Result<void> refreshAccount(crypto::Controller& c, double now) {
    const std::string owner{crypto::owner(c)};
    if (owner.empty()) return {};
    if (c.venue == crypto::Venue::derive) {
        c.portfolio.last_refresh = now;
        if (c.agent.empty() || crypto::currentScope(c).subaccount.empty()) return {};
        const json::Value id = json::unsignedNumber(TRY(derive::subaccount(c)));
        // Each private call carries headers signed for it.
        const auto call = [&](RequestKind requestKind, std::string_view path,
                              const json::Value& body) -> base::Result<void> {
            const std::string headers = TRY(derive::authHeaders(c));
            return crypto::send(c, {.kind = requestKind, .path = path, .body = &body, .headers = headers});
        };
        TRY(call(RequestKind::agents, "/private/session_keys", object({{"wallet", owner}})));
        TRY(call(RequestKind::account, "/private/get_subaccount", object({{"subaccount_id", id}})));
        TRY(call(RequestKind::openOrders, "/private/get_open_orders", object({{"subaccount_id", id}})));
        return call(RequestKind::fills, "/private/get_trade_history",
                    object({{"subaccount_id", id}, {"page", 1}, {"page_size", 100}}));
    }
    const std::string dex{selectedDex(c)};
    const auto post = [&](RequestKind requestKind, const json::Value& body) {
        return crypto::send(c, {.kind = requestKind, .path = "/info", .body = &body});
    };
    TRY(post(RequestKind::account, object({{"type", "clearinghouseState"}, {"user", owner}, {"dex", dex}})));
    TRY(post(RequestKind::spotAccount, object({{"type", "spotClearinghouseState"}, {"user", owner}})));
    TRY(post(RequestKind::openOrders,
             object({{"type", "frontendOpenOrders"}, {"user", owner}, {"dex", dex}})));
    TRY(post(RequestKind::fills,
             object({{"type", "userFills"}, {"user", owner}, {"aggregateByTime", false}})));
    if (!crypto::currentScope(c).local && !c.agent.empty())
        TRY(post(RequestKind::agents, object({{"type", "extraAgents"}, {"user", owner}})));
    c.portfolio.last_refresh = now;
    return {};
}

void tick(crypto::Controller& c, double now) {
    auto& portfolio = c.portfolio;
    const auto refresh = [&] {
        if (auto result = refreshAccount(c, now); !result) crypto::showError(c, result.error());
    };
    if (portfolio.refresh_soon && now - portfolio.last_refresh >= soonSeconds) {
        portfolio.refresh_soon = false;
        refresh();
    }
    const bool verifying = c.venue == crypto::Venue::hyperliquid && c.awaiting_verification;
    const double cadence = verifying ? verifyingCadenceSeconds : cadenceSeconds;
    if (!crypto::owner(c).empty() && now - portfolio.last_refresh >= cadence) refresh();
}

base::Result<void> receiveAccount(crypto::Controller& c, const json::Value& reply, double now) {
    if (!json::memberOrNull(reply, "marginSummary").isObject()) return fail(Error::InvalidAccountResponse);
    const auto time = timeOf(json::memberOrNull(reply, "time"));
    if (time && *time < c.portfolio.account_time) return {};
    if (time) c.portfolio.account_time = *time;
    setJson(c.portfolio.account, reply);
    c.portfolio.account_updated = now;
    kesto_redraw_after(crypto::redrawDelayMs);
    return {};
}

base::Result<void> receiveSpotAccount(crypto::Controller& c, const json::Value& reply, double now) {
    if (!json::memberOrNull(reply, "balances").isArray()) return fail(Error::InvalidSpotAccountResponse);
    setJson(c.portfolio.spot, reply);
    c.portfolio.spot_updated = now;
    kesto_redraw_after(crypto::redrawDelayMs);
    return {};
}

base::Result<void> receiveOrdersSnapshot(crypto::Controller& c, const json::Value& reply) {
    const auto* rows = reply.asArray();
    if (rows == nullptr) return fail(Error::InvalidOrdersResponse);
    TRY(sameSubaccount(c, *rows, Error::InvalidOrdersResponse));
    const bool derive = c.venue == crypto::Venue::derive;
    json::Array kept;
    for (const json::Value& row : *rows) {
        const std::string id = rowId(row, derive ? "order_id" : "oid");
        if (!id.empty() && closedOnStream(c, id)) continue;
        kept.push_back(row);
    }
    json::Value document{std::move(kept)};
    redact(document);
    auto& stored = c.portfolio.open_orders;
    if (stored && base::wyhash(json::write(*stored)) == base::wyhash(json::write(document))) return {};
    stored = std::move(document);
    ++c.owner_epoch;
    ++c.revision;
    kesto_redraw_after(crypto::redrawDelayMs);
    return {};
}

base::Result<void> receiveFillsSnapshot(crypto::Controller& c, const json::Value& reply) {
    const auto* rows = reply.asArray();
    if (rows == nullptr) return fail(Error::InvalidFillsResponse);
    TRY(sameSubaccount(c, *rows, Error::InvalidFillsResponse));
    const bool derive = c.venue == crypto::Venue::derive;
    const std::uint64_t now = crypto::millis();
    std::vector<std::pair<std::uint64_t, const json::Value*>> kept;
    for (const json::Value& row : *rows) {
        if (!executionContract(c, json::memberText(row, derive ? "instrument_name" : "coin"))) continue;
        const auto time = timeOf(json::memberOrNull(row, derive ? "timestamp" : "time"));
        if (!time || *time == 0 || *time > now + fillClockSlackMs) continue;
        kept.emplace_back(*time, &row);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    json::Array newest;
    std::vector<std::string> ids;
    for (const auto& [time, row] : kept) {
        if (newest.size() >= maxFills) break;
        const std::string id = rowId(*row, derive ? "trade_id" : "tid");
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        ids.push_back(id);
        newest.push_back(*row);
    }
    setJson(c.portfolio.fills, json::Value{std::move(newest)});
    kesto_redraw_after(crypto::redrawDelayMs);
    return {};
}

void resetAccountEvents(crypto::Controller& c) {
    c.portfolio.seen_orders = {};
    c.stream.seen_fills = {};
    c.stream.events = {};
    c.stream.latest_order_ms = 0;
    c.stream.latest_fill_ms = 0;
    c.portfolio.venue = c.venue;
    c.portfolio.network = c.network;
    c.event_counters = {};
    c.cancel_targets.clear();
    crypto::clearNewestApplied(c);
}

void resetAccount(crypto::Controller& c) {
    resetAccountEvents(c);
    c.portfolio.account.reset();
    c.portfolio.open_orders.reset();
    c.portfolio.fills.reset();
    c.portfolio.account_time = 0;
    c.portfolio.account_mode.reset();
    c.portfolio.collateral_token.reset();
}

} // namespace app::crypto::account
