#include "trading/order_journal.hpp"

#include "base/utf8.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <charconv>
#include <functional>
#include <limits>

namespace trading::order_journal {
namespace {

using base::Error;
using base::fail;
using trading::crypto_protocol::acceptableText;

// A text as the file holds it, before the checks: the whole buffer and the stated length.
struct RawText {
    std::string bytes;
    std::uint64_t len = 0;
};

struct RawIntent {
    OrderIntent fields;
    RawText owner, agent, market, id, cloid, action, venue_order_id;
    std::array<RawText, legSlots> leg_status;
};

struct RawScope {
    RawText owner;
    bool local = false;
    RawText subaccount;
    RawIntent intent;
};

using MemberReader = std::function<base::Result<bool>(std::string_view key, const json::Value& value)>;

// Walks an object's members; `read` answers false for a key it does not know.
base::Result<void> members(const json::Value& value, const MemberReader& read) {
    const auto* object = value.asObject();
    if (object == nullptr) return fail(Error::UnexpectedToken);
    if (object->hasDuplicateKeys()) return fail(Error::DuplicateField);
    for (const auto& member : object->members())
        if (!TRY(read(member.key, member.value))) return fail(Error::UnknownField);
    return {};
}

template <typename T>
base::Result<void> readUnsigned(const json::Value& value, T& out) {
    std::uint64_t parsed = 0;
    if (const auto* i = value.asInteger()) {
        if (*i < 0) return fail(Error::Overflow);
        parsed = static_cast<std::uint64_t>(*i);
    } else if (const auto* text = value.asNumberText()) {
        const auto& d = text->digits;
        const auto [end, error] = std::from_chars(d.data(), d.data() + d.size(), parsed);
        if (error != std::errc{} || end != d.data() + d.size()) return fail(Error::Overflow);
    } else if (value.asFloat() != nullptr) {
        return fail(Error::InvalidNumber);
    } else {
        return fail(Error::UnexpectedToken);
    }
    if (parsed > std::numeric_limits<T>::max()) return fail(Error::Overflow);
    out = static_cast<T>(parsed);
    return {};
}

base::Result<void> readBool(const json::Value& value, bool& out) {
    const auto* b = value.asBool();
    if (b == nullptr) return fail(Error::UnexpectedToken);
    out = *b;
    return {};
}

template <typename E, std::size_t Count>
base::Result<void> readTag(const json::Value& value, const std::array<std::string_view, Count>& tags,
                           E& out) {
    const auto* text = value.asString();
    if (text == nullptr) return fail(Error::UnexpectedToken);
    for (std::size_t i = 0; i < Count; ++i) {
        if (tags[i] == *text) {
            out = static_cast<E>(i);
            return {};
        }
    }
    return fail(Error::InvalidEnumTag);
}

constexpr std::array<std::string_view, 2> venueTags{"hyperliquid", "derive"};
constexpr std::array<std::string_view, 2> networkTags{"testnet", "live"};
constexpr std::array<std::string_view, 7> phaseTags{"empty",    "reviewed", "submitting", "unknown",
                                                    "accepted", "rejected", "resolved"};
constexpr std::array<std::string_view, 3> operationTags{"order", "cancel", "leverage"};
constexpr std::array<std::string_view, 4> legTags{"unknown", "accepted", "rejected", "resolved"};

// "buffer" must decode to exactly `capacity` bytes: a string, or an array of byte values.
base::Result<void> readBuffer(const json::Value& value, std::size_t capacity, std::string& out) {
    if (const auto* text = value.asString()) {
        if (text->size() != capacity) return fail(Error::LengthMismatch);
        out = *text;
        return {};
    }
    const auto* array = value.asArray();
    if (array == nullptr) return fail(Error::UnexpectedToken);
    if (array->size() != capacity) return fail(Error::LengthMismatch);
    out.assign(capacity, '\0');
    for (std::size_t i = 0; i < capacity; ++i) {
        std::uint8_t byte = 0;
        TRY(readUnsigned((*array)[i], byte));
        out[i] = static_cast<char>(byte);
    }
    return {};
}

base::Result<void> readText(const json::Value& value, std::size_t capacity, RawText& out) {
    out.bytes.assign(capacity, '\0');
    return members(value, [&](std::string_view key, const json::Value& member) -> base::Result<bool> {
        if (key == "buffer")
            TRY(readBuffer(member, capacity, out.bytes));
        else if (key == "len")
            TRY(readUnsigned(member, out.len));
        else
            return false;
        return true;
    });
}

template <std::size_t N>
base::Result<void> readFixed(const json::Value& value, RawText& out) {
    return readText(value, N, out);
}

template <typename T, std::size_t Count, typename Read>
base::Result<void> readArray(const json::Value& value, std::array<T, Count>& out, Read read) {
    const auto* array = value.asArray();
    if (array == nullptr) return fail(Error::UnexpectedToken);
    if (array->size() != Count) return fail(Error::LengthMismatch);
    for (std::size_t i = 0; i < Count; ++i) TRY(read((*array)[i], out[i]));
    return {};
}

base::Result<void> readIntent(const json::Value& value, RawIntent& out) {
    auto& f = out.fields;
    return members(value, [&](std::string_view key, const json::Value& m) -> base::Result<bool> {
        if (key == "network")
            TRY(readTag(m, networkTags, f.network));
        else if (key == "venue")
            TRY(readTag(m, venueTags, f.venue));
        else if (key == "owner")
            TRY(readFixed<44>(m, out.owner));
        else if (key == "agent")
            TRY(readFixed<44>(m, out.agent));
        else if (key == "market")
            TRY(readFixed<96>(m, out.market));
        else if (key == "id")
            TRY(readFixed<36>(m, out.id));
        else if (key == "cloid")
            TRY(readFixed<36>(m, out.cloid));
        else if (key == "action")
            TRY(readFixed<8192>(m, out.action));
        else if (key == "nonce")
            TRY(readUnsigned(m, f.nonce));
        else if (key == "order_id")
            TRY(readUnsigned(m, f.order_id));
        else if (key == "venue_order_id")
            TRY(readFixed<80>(m, out.venue_order_id));
        else if (key == "subaccount")
            TRY(readUnsigned(m, f.subaccount));
        else if (key == "expires_ms")
            TRY(readUnsigned(m, f.expires_ms));
        else if (key == "created_at")
            TRY(readUnsigned(m, f.created_at));
        else if (key == "phase")
            TRY(readTag(m, phaseTags, f.phase));
        else if (key == "operation")
            TRY(readTag(m, operationTags, f.operation));
        else if (key == "leg_count")
            TRY(readUnsigned(m, f.leg_count));
        else if (key == "leg_states")
            TRY(readArray(m, f.leg_states,
                          [](const json::Value& v, LegState& s) { return readTag(v, legTags, s); }));
        else if (key == "leg_status")
            TRY(readArray(m, out.leg_status,
                          [](const json::Value& v, RawText& t) { return readFixed<64>(v, t); }));
        else if (key == "reconcile_mask")
            TRY(readUnsigned(m, f.reconcile_mask));
        else
            return false;
        return true;
    });
}

base::Result<void> readScope(const json::Value& value, RawScope& out) {
    return members(value, [&](std::string_view key, const json::Value& m) -> base::Result<bool> {
        if (key == "owner")
            TRY(readFixed<44>(m, out.owner));
        else if (key == "local")
            TRY(readBool(m, out.local));
        else if (key == "subaccount")
            TRY(readFixed<24>(m, out.subaccount));
        else if (key == "intent")
            TRY(readIntent(m, out.intent));
        else
            return false;
        return true;
    });
}

// A length of N or more is `InvalidCryptoState`; bytes that are not printable UTF-8 are
// `InvalidText`. The zero tail is rebuilt, whatever the file held after the length.
template <std::size_t N>
base::Result<void> check(const RawText& raw, Text<N>& out) {
    if (raw.len >= N) return fail(Error::InvalidCryptoState);
    const std::string_view text{raw.bytes.data(), static_cast<std::size_t>(raw.len)};
    if (!acceptableText(text, N - 1)) return fail(Error::InvalidText);
    return out.set(text);
}

base::Result<VenueScope> checkScope(const RawScope& raw) {
    VenueScope scope;
    scope.local = raw.local;
    auto& intent = scope.intent;
    intent = raw.intent.fields;
    if (intent.leg_count != 0 && intent.leg_count != 2 && intent.leg_count != 3)
        return fail(Error::InvalidCryptoState);
    for (std::size_t i = 0; i < legSlots; ++i) TRY(check(raw.intent.leg_status[i], intent.leg_status[i]));
    TRY(check(raw.subaccount, scope.subaccount));
    TRY(check(raw.intent.owner, intent.owner));
    TRY(check(raw.intent.agent, intent.agent));
    TRY(check(raw.intent.market, intent.market));
    TRY(check(raw.intent.id, intent.id));
    TRY(check(raw.intent.cloid, intent.cloid));
    TRY(check(raw.intent.action, intent.action));
    TRY(check(raw.intent.venue_order_id, intent.venue_order_id));
    TRY(check(raw.owner, scope.owner));
    if (!scope.owner.empty() && !walletAddress(scope.owner.view())) return fail(Error::InvalidWalletAddress);
    if (intent.phase == IntentPhase::submitting)
        intent.phase = IntentPhase::unknown;
    else if (intent.phase == IntentPhase::reviewed)
        intent.phase = IntentPhase::empty;
    return scope;
}

template <std::size_t N>
void writeText(json::Writer& out, const Text<N>& text) {
    std::string buffer{text.view()};
    buffer.resize(N, '\0');
    out.beginObject();
    out.member("buffer", buffer);
    out.key("len");
    out.unsignedInteger(text.size());
    out.endObject();
}

template <typename E, std::size_t Count>
void writeTag(json::Writer& out, const std::array<std::string_view, Count>& tags, E value) {
    out.string(tags[static_cast<std::size_t>(value)]);
}

void writeIntent(json::Writer& out, const OrderIntent& intent) {
    out.beginObject();
    out.key("network");
    writeTag(out, networkTags, intent.network);
    out.key("venue");
    writeTag(out, venueTags, intent.venue);
    const auto text = [&](std::string_view key, const auto& value) {
        out.key(key);
        writeText(out, value);
    };
    const auto number = [&](std::string_view key, std::uint64_t value) {
        out.key(key);
        out.unsignedInteger(value);
    };
    text("owner", intent.owner);
    text("agent", intent.agent);
    text("market", intent.market);
    text("id", intent.id);
    text("cloid", intent.cloid);
    text("action", intent.action);
    number("nonce", intent.nonce);
    number("order_id", intent.order_id);
    text("venue_order_id", intent.venue_order_id);
    number("subaccount", intent.subaccount);
    number("expires_ms", intent.expires_ms);
    number("created_at", intent.created_at);
    out.key("phase");
    writeTag(out, phaseTags, intent.phase);
    out.key("operation");
    writeTag(out, operationTags, intent.operation);
    number("leg_count", intent.leg_count);
    out.key("leg_states");
    out.beginArray();
    for (const LegState leg : intent.leg_states) writeTag(out, legTags, leg);
    out.endArray();
    out.key("leg_status");
    out.beginArray();
    for (const auto& status : intent.leg_status) writeText(out, status);
    out.endArray();
    number("reconcile_mask", intent.reconcile_mask);
    out.endObject();
}

} // namespace

bool walletAddress(std::string_view text) {
    if (text.size() != 42 || text[0] != '0' || text[1] != 'x') return false;
    bool nonZero = false;
    for (const char c : text.substr(2)) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) return false;
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

base::Result<Saved> read(std::string_view text) {
    const json::Value document = TRY(json::parse(text));
    std::uint64_t version = stateVersion;
    std::array<RawScope, scopeCount> raw{};
    for (auto& scope : raw) {
        scope.owner.bytes.assign(44, '\0');
        scope.subaccount.bytes.assign(24, '\0');
    }
    TRY(members(document, [&](std::string_view key, const json::Value& m) -> base::Result<bool> {
        if (key == "version")
            TRY(readUnsigned(m, version));
        else if (key == "scopes")
            TRY(readArray(m, raw, readScope));
        else
            return false;
        return true;
    }));
    if (version != stateVersion) return fail(Error::UnsupportedCryptoState);
    Saved saved;
    for (std::size_t i = 0; i < scopeCount; ++i) saved.scopes[i] = TRY(checkScope(raw[i]));
    return saved;
}

std::string write(const Saved& saved) {
    json::Writer out;
    out.beginObject();
    out.key("version");
    out.unsignedInteger(stateVersion);
    out.key("scopes");
    out.beginArray();
    for (const VenueScope& scope : saved.scopes) {
        out.beginObject();
        out.key("owner");
        writeText(out, scope.owner);
        out.key("local");
        out.boolean(scope.local);
        out.key("subaccount");
        writeText(out, scope.subaccount);
        out.key("intent");
        writeIntent(out, scope.intent);
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return out.take();
}

} // namespace trading::order_journal
