#include "app/crypto/venue_stream_account.hpp"

#include "base/ascii.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/derive.hpp"
#include "base/hash.hpp"
#include "trading/venue_json.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <array>

namespace app::crypto::venue_stream {
namespace {

using base::Error;
using base::fail;
using crypto::Controller;
using crypto::Venue;
using trading::live_account::EventKind;

constexpr std::uint64_t maxAheadMs = 1000;
constexpr std::size_t identityCapacity = 128;

constexpr std::array<std::string_view, 5> modeNames = {"disabled", "default", "dexAbstraction",
                                                       "unifiedAccount", "portfolioMargin"};
// The modes whose perpetual collateral is a spot balance.
constexpr std::uint8_t unifiedAccountMode = 3, portfolioMarginMode = 4;

using trading::venue_json::unsignedMember;

bool derive(const Controller& c) { return c.venue == Venue::derive; }

std::string_view nameOf(const Controller& c, const json::Value& event) {
    return json::memberText(event, derive(c) ? "instrument_name" : "coin");
}

// The event's subaccount is the scope's; only Derive events carry one.
base::Result<bool> ownSubaccount(const Controller& c, const json::Value& event) {
    if (!derive(c)) return true;
    const std::uint64_t id = TRY(derive::subaccount(c));
    return unsignedMember(event, "subaccount_id") == id;
}

// Events apply only to the stream the account state is bound to, and to its scope.
bool bound(const Controller& c) {
    const crypto::VenueStream& s = c.stream;
    return s.token != 0 && s.account_stream == s.token && s.account_venue == c.venue &&
           s.account_network == c.network;
}

bool eventName(std::string_view name) { return !name.empty() && name.size() <= maxEventName; }

enum class StatusClass : std::uint8_t { open, terminal, other };

StatusClass classify(bool onDerive, std::string_view status) {
    if (status == "open") return StatusClass::open;
    if (onDerive) {
        if (status == "untriggered" || status == "algo_active") return StatusClass::open;
        if (status == "filled" || status == "rejected" || status == "cancelled" || status == "expired")
            return StatusClass::terminal;
        return StatusClass::other;
    }
    if (status == "triggered") return StatusClass::open;
    if (status == "filled" || status == "canceled" || status == "rejected" || status == "scheduledCancel" ||
        status.ends_with("Canceled") || status.ends_with("Rejected"))
        return StatusClass::terminal;
    return StatusClass::other;
}

std::optional<json::Value>& slotOf(Controller& c, Rows rows) {
    return rows == Rows::fills ? c.portfolio.fills : c.portfolio.open_orders;
}

std::uint64_t fillTime(const Controller& c, const json::Value& row) {
    return unsignedMember(row, derive(c) ? "timestamp" : "time").value_or(0);
}

// Whether fill `a` sorts before fill `b`.
bool newer(const Controller& c, const json::Value& a, const json::Value& b) {
    const std::uint64_t ta = fillTime(c, a), tb = fillTime(c, b);
    if (ta != tb) return ta > tb;
    const std::string_view na = nameOf(c, a), nb = nameOf(c, b);
    if (na != nb) return na < nb;
    const std::string_view key = derive(c) ? "trade_id" : "tid";
    return rowId(a, key) < rowId(b, key);
}

} // namespace

bool sameAddress(std::string_view a, std::string_view b) { return base::ascii::equalsIgnoringCase(a, b); }

std::string rowId(const json::Value& row, std::string_view key) {
    const json::Value& value = json::memberOrNull(row, key);
    if (const auto* text = value.asString()) return *text;
    if (const auto* integer = value.asInteger(); integer != nullptr && *integer >= 0)
        return std::to_string(*integer);
    if (const auto* big = value.asNumberText();
        big != nullptr && !big->digits.empty() &&
        std::all_of(big->digits.begin(), big->digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return big->digits;
    return {};
}

bool sameRow(const json::Value& a, const json::Value& b, std::string_view key) {
    const std::string id = rowId(a, key);
    if (id.empty() || id != rowId(b, key)) return false;
    if (key != "tid") return true;
    return unsignedMember(a, "time") == unsignedMember(b, "time") &&
           json::memberText(a, "coin") == json::memberText(b, "coin");
}

void newestFills(const Controller& c, json::Array& fills) {
    std::stable_sort(fills.begin(), fills.end(),
                     [&](const json::Value& a, const json::Value& b) { return newer(c, a, b); });
    const std::string_view key = derive(c) ? "trade_id" : "tid";
    json::Array kept;
    for (json::Value& row : fills) {
        if (kept.size() >= maxStreamFills) break;
        const bool repeated = std::any_of(kept.begin(), kept.end(),
                                          [&](const json::Value& held) { return sameRow(held, row, key); });
        if (!repeated) kept.push_back(std::move(row));
    }
    fills = std::move(kept);
}

base::Result<void> mergeRow(Controller& c, Rows rows, const json::Value& row, std::string_view key,
                            bool remove) {
    std::optional<json::Value>& slot = slotOf(c, rows);
    const json::Array* current = slot ? slot->asArray() : nullptr;
    json::Array next;
    bool found = false;
    if (current != nullptr) {
        for (const json::Value& held : *current) {
            if (!sameRow(held, row, key)) {
                next.push_back(held);
                continue;
            }
            // A row listed twice keeps its first place only.
            if (!remove && !found) next.push_back(row);
            found = true;
        }
    }
    if (!remove && !found) next.insert(next.begin(), row);
    if (rows == Rows::fills) newestFills(c, next);
    account::setJson(slot, json::Value{std::move(next)});
    return {};
}

base::Result<Applied> receiveOrderEvent(Controller& c, const json::Value& order, std::string_view status,
                                        std::uint64_t time) {
    const std::string_view name = nameOf(c, order);
    if (!account::executionContract(c, name)) return Applied::no;
    if (!TRY(ownSubaccount(c, order))) return Applied::no;
    const std::string_view key = derive(c) ? "order_id" : "oid";
    const std::string id = rowId(order, key);
    const std::uint64_t fingerprint = base::wyhash(status, base::wyhash(json::write(order)));
    if (!bound(c) || !eventName(name) || status.size() > maxEventStatus) return Applied::no;
    const StatusClass kind = classify(derive(c), status);
    if (kind == StatusClass::other) return Applied::no;
    const bool terminal = kind == StatusClass::terminal;
    if (!TRY(trading::live_account::accept(c.portfolio.seen_orders, id, time, fingerprint, terminal,
                                           crypto::wallNow(c))))
        return Applied::no;
    crypto::VenueStream& s = c.stream;
    TRY(s.events.record(EventKind::order, id, name, status, time));
    s.latest_order_ms = std::max(s.latest_order_ms, time);
    const bool removes = terminal || (!derive(c) && status == "triggered");
    TRY(mergeRow(c, Rows::openOrders, order, key, removes));
    ++c.event_counters[counter::orders];
    ++c.revision;
    if (!derive(c)) c.portfolio.refresh_soon = true;
    return Applied::yes;
}

base::Result<Applied> receiveFillEvent(Controller& c, const json::Value& fill) {
    const std::string_view name = nameOf(c, fill);
    if (!account::executionContract(c, name)) return Applied::no;
    if (!TRY(ownSubaccount(c, fill))) return Applied::no;
    const auto time = unsignedMember(fill, derive(c) ? "timestamp" : "time");
    if (!time) return Applied::no;
    std::string id;
    if (derive(c)) {
        id = json::memberText(fill, "trade_id");
    } else {
        const auto tid = unsignedMember(fill, "tid");
        if (!tid) return Applied::no;
        // A trade id is only unique together with its coin and time.
        id = std::string{name} + ":" + std::to_string(*time) + ":" + std::to_string(*tid);
        if (id.size() >= identityCapacity) return fail(Error::NoSpaceLeft);
    }
    const std::uint64_t fingerprint = base::wyhash(json::write(fill));
    if (!bound(c) || !eventName(name)) return Applied::no;
    crypto::VenueStream& s = c.stream;
    if (!TRY(trading::live_account::accept(s.seen_fills, id, *time, fingerprint, false, crypto::wallNow(c))))
        return Applied::no;
    TRY(s.events.record(EventKind::fill, id, name, "filled", *time));
    s.latest_fill_ms = std::max(s.latest_fill_ms, *time);
    TRY(mergeRow(c, Rows::fills, fill, derive(c) ? "trade_id" : "tid", false));
    ++c.event_counters[counter::fills];
    if (!derive(c)) c.portfolio.refresh_soon = true;
    return Applied::yes;
}

bool userDex(const Controller& c, const json::Value& data) {
    if (!c.selected_market || crypto::owner(c).empty()) return false;
    return sameAddress(json::memberText(data, "user"), crypto::owner(c)) &&
           json::memberText(data, "dex") == trading::crypto_model::dexOf(c.selected_market->view());
}

bool accountClockCurrent(const Controller& c, const json::Value& state) {
    const auto time = unsignedMember(state, "time");
    if (!time) return true;
    if (*time == 0) return false;
    if (c.portfolio.account) {
        const auto stored = unsignedMember(*c.portfolio.account, "time");
        if (stored && *stored > *time) return false;
    }
    return *time <= crypto::wallNow(c) + maxAheadMs;
}

base::Result<std::uint8_t> parseAccountMode(const json::Value& value) {
    if (value.isNull()) return std::uint8_t{1};
    if (const auto* text = value.asString())
        for (std::size_t i = 0; i < modeNames.size(); ++i)
            if (*text == modeNames[i]) return static_cast<std::uint8_t>(i);
    return fail(Error::InvalidAccountMode);
}

std::string_view accountModeName(std::uint8_t mode) {
    return mode < modeNames.size() ? modeNames[mode] : std::string_view{};
}

const json::Value* collateralBalance(const crypto::Controller& c) {
    const auto& account = c.portfolio;
    if (c.venue != Venue::hyperliquid || !account.account_mode || !account.collateral_token || !account.spot)
        return nullptr;
    if (*account.account_mode != unifiedAccountMode && *account.account_mode != portfolioMarginMode)
        return nullptr;
    const json::Array* balances = json::memberOrNull(*account.spot, "balances").asArray();
    if (balances == nullptr) return nullptr;
    const json::Value* match = nullptr;
    for (const json::Value& entry : *balances) {
        if (unsignedMember(entry, "token") != *account.collateral_token) continue;
        // A token listed twice leaves the balance unknown.
        if (match != nullptr) return nullptr;
        match = &entry;
    }
    if (match == nullptr) return nullptr;
    const std::string* coin = json::memberOrNull(*match, "coin").asString();
    if (coin == nullptr || coin->empty() || !json::number(json::memberOrNull(*match, "total")) ||
        !json::number(json::memberOrNull(*match, "hold")))
        return nullptr;
    return match;
}

} // namespace app::crypto::venue_stream
