#include "app/agent/crypto_operations.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/markets.hpp"
#include "app/crypto/panes/actions.hpp"
#include "app/crypto/reconcile.hpp"
#include "app/crypto/review.hpp"
#include "app/crypto/submission.hpp"
#include "app/crypto/wallet_connect.hpp"
#include "app/crypto/wallet_scope.hpp"
#include "app/shell/app.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>

namespace app::crypto::crypto_rpc {
namespace {

using base::Error;
using base::fail;
using crypto::Controller;

constexpr std::array<std::string_view, 2> sideNames = {"buy", "sell"};
constexpr std::array<std::string_view, 4> kindNames = {"market", "limit", "stop_loss", "take_profit"};
constexpr std::array<std::string_view, 2> venueNames = {"hyperliquid", "derive"};
constexpr std::array<std::string_view, 2> networkNames = {"testnet", "live"};
constexpr std::uint64_t maxLeverage = 255;

using Handler = base::Result<void> (*)(App& app, const json::Value& request);

struct Operation {
    std::string_view name;
    // The agent must name the venue and network it saw.
    bool scoped = true;
    std::initializer_list<std::string_view> keys;
    Handler run = nullptr;
};

template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<std::string_view, N>& names, std::string_view text) {
    const auto found = std::find(names.begin(), names.end(), text);
    if (found == names.end()) return std::nullopt;
    return static_cast<std::size_t>(found - names.begin());
}

const json::Value* present(const json::Value& request, std::string_view key) {
    const json::Value* value = request.find(key);
    return value != nullptr && !value->isNull() ? value : nullptr;
}

// A missing or non-string text argument is the empty text: the operation reports it.
std::string_view text(const json::Value& request, std::string_view key) {
    return json::memberText(request, key);
}

// A JSON integer of at least 0, or a string of an unsigned 64-bit decimal.
std::optional<std::uint64_t> unsignedOf(const json::Value& value) {
    if (const auto* i = value.asInteger()) return *i >= 0 ? std::optional<std::uint64_t>(*i) : std::nullopt;
    const std::string* digits = value.asString();
    if (const auto* big = value.asNumberText()) digits = &big->digits;
    if (digits == nullptr || digits->empty()) return std::nullopt;
    std::uint64_t out = 0;
    const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), out);
    if (error != std::errc{} || end != digits->data() + digits->size()) return std::nullopt;
    return out;
}

std::optional<std::uint64_t> integerArgument(const json::Value& request, std::string_view key) {
    const json::Value* value = present(request, key);
    return value != nullptr ? unsignedOf(*value) : std::nullopt;
}

bool flag(const json::Value& request, std::string_view key) { return text(request, key) == "true"; }

// The agent edits the shared ticket one field at a time; each edit drops a waiting review, so a
// review that fails later cannot leave the earlier one standing beside a changed ticket.
template <typename Set>
base::Result<void> edit(Controller& c, Set&& set) {
    TRY(set(c.ticket));
    crypto::ticketChanged(c);
    return {};
}

base::Result<void> textField(Controller& c, const json::Value& request, std::string_view key,
                             crypto::Text<40> trading::crypto_model::OrderDraft::* field) {
    const json::Value* value = present(request, key);
    if (value == nullptr) return {};
    return edit(c, [&](auto& ticket) { return (ticket.*field).set(json::memberText(request, key)); });
}

template <typename Enum, std::size_t N>
base::Result<void> enumField(Controller& c, const json::Value& request, std::string_view key,
                             const std::array<std::string_view, N>& names,
                             Enum trading::crypto_model::OrderDraft::* field, Error refused) {
    if (present(request, key) == nullptr) return {};
    const auto index = indexOf(names, text(request, key));
    if (!index) return fail(refused);
    return edit(c, [&](auto& ticket) -> base::Result<void> {
        ticket.*field = static_cast<Enum>(*index);
        return {};
    });
}

base::Result<void> review(App& app, const json::Value& request) {
    using trading::crypto_model::OrderDraft;
    Controller& c = app.crypto;
    TRY(enumField(c, request, "side", sideNames, &OrderDraft::side, Error::InvalidSide));
    TRY(enumField(c, request, "kind", kindNames, &OrderDraft::kind, Error::InvalidOrderType));
    TRY(enumField(c, request, "tif", trading::crypto_model::timeInForceNames, &OrderDraft::tif,
                  Error::InvalidTimeInForce));
    TRY(textField(c, request, "size", &OrderDraft::size));
    TRY(textField(c, request, "max_fee", &OrderDraft::maxFee));
    TRY(textField(c, request, "price", &OrderDraft::price));
    TRY(textField(c, request, "trigger", &OrderDraft::trigger));
    if (present(request, "reduce_only") != nullptr)
        TRY(edit(c, [&](auto& ticket) -> base::Result<void> {
            ticket.reduceOnly = flag(request, "reduce_only");
            return {};
        }));
    if (const auto slippage = integerArgument(request, "slippage_bps")) {
        if (*slippage < trading::crypto_model::minSlippageBps ||
            *slippage > trading::crypto_model::maxSlippageBps)
            return fail(Error::InvalidSlippage);
        TRY(edit(c, [&](auto& ticket) -> base::Result<void> {
            ticket.slippageBps = static_cast<std::uint16_t>(*slippage);
            return {};
        }));
    }
    return crypto::shown(app, crypto::review(c));
}

base::Result<void> network(App& app, const json::Value& request) {
    const auto index = indexOf(networkNames, text(request, "network"));
    if (!index) return fail(Error::InvalidNetwork);
    return crypto::setNetwork(app.crypto, static_cast<crypto::VenueNetwork>(*index));
}

base::Result<void> venue(App& app, const json::Value& request) {
    const auto index = indexOf(venueNames, text(request, "venue"));
    if (!index) return fail(Error::InvalidVenue);
    return crypto::setVenue(app.crypto, static_cast<crypto::Venue>(*index));
}

base::Result<void> dex(App& app, const json::Value& request) {
    const auto& dexs = app.crypto.market_data.dexs;
    const std::string_view name = text(request, "dex");
    const auto found =
        std::find_if(dexs.begin(), dexs.end(), [&](const auto& d) { return d.view() == name; });
    if (found == dexs.end()) return fail(Error::UnknownPerpDex);
    return markets::setDex(app.crypto, static_cast<std::size_t>(found - dexs.begin()));
}

base::Result<void> refresh(App& app, const json::Value&) {
    return account::refreshAccount(app.crypto, crypto::mediaNow(app.crypto));
}

base::Result<void> select(App& app, const json::Value& request) {
    return markets::selectMarket(app.crypto, text(request, "market"));
}

base::Result<void> submit(App& app, const json::Value& request) {
    return crypto::submit(app.crypto, text(request, "review_id"), crypto::Origin::agent);
}

base::Result<void> cancel(App& app, const json::Value& request) {
    const std::string_view id = text(request, "order_id");
    if (app.crypto.venue == crypto::Venue::derive) return crypto::reviewDeriveCancel(app, id);
    std::uint64_t oid = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), oid);
    if (id.empty() || error != std::errc{} || end != id.data() + id.size())
        return fail(Error::InvalidOrderId);
    return crypto::reviewCancel(app, oid);
}

base::Result<void> leverage(App& app, const json::Value& request) {
    const auto value = integerArgument(request, "leverage");
    if (!value || *value > maxLeverage) return fail(Error::InvalidLeverage);
    return crypto::shown(
        app, crypto::reviewLeverage(app.crypto, static_cast<std::uint8_t>(*value), flag(request, "cross")));
}

base::Result<void> reconcile(App& app, const json::Value&) { return crypto::reconcile(app.crypto); }

base::Result<void> watch(App& app, const json::Value& request) {
    return crypto::watch(app.crypto, text(request, "address"));
}
base::Result<void> disconnect(App& app, const json::Value&) { return crypto::disconnect(app.crypto); }
base::Result<void> connect(App& app, const json::Value&) { return crypto::connect(app.crypto); }
base::Result<void> createTestWallet(App& app, const json::Value&) {
    return crypto::createTestWallet(app.crypto);
}

base::Result<void> subaccount(App& app, const json::Value& request) {
    if (app.crypto.venue != crypto::Venue::derive) return fail(Error::SubaccountIsDeriveOnly);
    return crypto::setSubaccount(app.crypto, text(request, "subaccount_id"));
}

base::Result<void> nothing(App&, const json::Value&) { return {}; }

const Operation operations[] = {
    {"state", false, {}, nothing},
    {"markets", false, {"offset", "limit"}, nothing},
    {"network", true, {"network"}, network},
    {"venue", true, {"venue"}, venue},
    {"watch", true, {"address"}, watch},
    {"dex", true, {"dex"}, dex},
    {"subaccount", true, {"subaccount_id"}, subaccount},
    {"create_test_wallet", true, {}, createTestWallet},
    {"connect", true, {}, connect},
    {"disconnect", true, {}, disconnect},
    {"refresh", true, {}, refresh},
    {"select", true, {"market"}, select},
    {"review",
     true,
     {"side", "kind", "tif", "size", "price", "trigger", "reduce_only", "slippage_bps", "max_fee"},
     review},
    {"submit", true, {"review_id"}, submit},
    {"cancel", true, {"order_id"}, cancel},
    {"leverage", true, {"leverage", "cross"}, leverage},
    {"reconcile", true, {}, reconcile},
};

const Operation unknownOperation{"", true, {}, nullptr};

bool accepted(const Operation& operation, std::string_view key) {
    if (key == "method" || key == "operation") return true;
    if (operation.scoped && (key == "expected_venue" || key == "expected_network")) return true;
    return std::find(operation.keys.begin(), operation.keys.end(), key) != operation.keys.end();
}

} // namespace

base::Result<void> rpc(App& app, const json::Value& request) {
    Controller& c = app.crypto;
    const std::string_view name = text(request, "operation");
    const auto found = std::find_if(std::begin(operations), std::end(operations),
                                    [&](const Operation& o) { return o.name == name; });
    const Operation& operation = found != std::end(operations) ? *found : unknownOperation;
    if (operation.scoped && text(request, "expected_venue") != venueNames[static_cast<std::size_t>(c.venue)])
        return fail(Error::ExpectedVenueRequiredOrChanged);
    if (const json::Object* members = request.asObject())
        for (const auto& member : members->members())
            if (!accepted(operation, member.key)) return fail(Error::UnexpectedCryptoArgument);
    for (const std::string_view key : {"reduce_only", "cross"}) {
        const json::Value* value = present(request, key);
        if (value != nullptr &&
            (!value->isString() || (*value->asString() != "true" && *value->asString() != "false")))
            return fail(Error::InvalidBoolean);
    }
    for (const std::string_view key : {"slippage_bps", "leverage", "offset", "limit"})
        if (present(request, key) != nullptr && !integerArgument(request, key))
            return fail(Error::InvalidInteger);
    if (!operation.scoped) return {};
    if (text(request, "expected_network") != networkNames[static_cast<std::size_t>(c.network)])
        return fail(Error::ExpectedNetworkRequiredOrChanged);
    if (operation.run == nullptr) return fail(Error::UnknownCryptoOperation);
    TRY(operation.run(app, request));
    ++c.revision;
    return {};
}

base::Result<MarketPage> marketPage(const json::Value& request) {
    MarketPage page;
    if (present(request, "offset") != nullptr) {
        const auto offset = integerArgument(request, "offset");
        if (!offset) return fail(Error::InvalidInteger);
        page.offset = *offset;
    }
    if (present(request, "limit") != nullptr) {
        const auto limit = integerArgument(request, "limit");
        if (!limit) return fail(Error::InvalidInteger);
        page.limit = std::min(*limit, maxMarketLimit);
    }
    return page;
}

} // namespace app::crypto::crypto_rpc
