#include "app/crypto/account.hpp"
#include "app/crypto/derive.hpp"
#include "app/crypto/markets.hpp"
#include "app/crypto/venue_stream_account.hpp"
#include "app/crypto/venue_stream_wire.hpp"
#include "trading/venue_json.hpp"

#include <array>

namespace app::crypto::venue_stream::wire {
namespace {

using base::Error;
using crypto::VenueStream;

trading::crypto_model::Market* findMarket(Controller& c, std::string_view name) {
    for (auto& market : c.market_data.markets)
        if (market.name.view() == name) return &market;
    return nullptr;
}

bool selected(const Controller& c, std::string_view name) {
    return c.selected_market && c.selected_market->view() == name;
}

// ---- Hyperliquid channels -------------------------------------------------------------------
// Each handler answers whether the message ends with a redraw.

void addTrade(VenueStream& s, const json::Value& element) {
    if (!element.isObject()) return;
    const auto price = json::number(json::memberOrNull(element, "px"));
    const auto size = json::number(json::memberOrNull(element, "sz"));
    if (!price || !size) return;
    const std::uint64_t time = json::integer(json::memberOrNull(element, "time")).value_or(0);
    if (!s.trades.empty() && time < s.trades.front().time) return;
    s.trades.insert(s.trades.begin(),
                    crypto::RecentTrade{*price, *size, time, json::memberText(element, "side") == "B"});
    if (s.trades.size() > crypto::maxRecentTrades) s.trades.pop_back();
}

bool l2Book(Controller& c, const json::Value& data, double now) {
    if (!selected(c, json::memberText(data, "coin"))) return false;
    report(c, markets::receiveExecutionDepth(c, data, trading::crypto_model::BookFormat::hyperliquid, now));
    return true;
}

bool bbo(Controller& c, const json::Value& data, double now) {
    if (!selected(c, json::memberText(data, "coin"))) return false;
    report(c, c.book.updateBbo(data, now));
    return true;
}

bool trades(Controller& c, const json::Value& data, double) {
    if (const auto* list = data.asArray())
        for (const json::Value& element : *list) addTrade(c.stream, element);
    return true;
}

bool candle(Controller& c, const json::Value& data, double) {
    if (const auto* list = data.asArray())
        markets::parseCandles(c, *list);
    else
        markets::parseCandles(c, json::Array{data});
    return true;
}

bool assetContext(Controller& c, const json::Value& data, double now) {
    VenueStream& s = c.stream;
    const std::string_view coin = json::memberText(data, "coin");
    const json::Value& context = json::memberOrNull(data, "ctx");
    if (s.tickers.receiveContext(tickerNetwork(c), s.token, coin, context, crypto::wallNow(c), now)) {
        ++s.ticker_updates;
        if (auto* market = findMarket(c, coin)) updateContext(*market, context);
    }
    return true;
}

bool accountMode(Controller& c, const json::Value& data, double) {
    VenueStream& s = c.stream;
    const json::Value& state = json::memberOrNull(data, "userState");
    if (!s.account_mode_subscribed || !sameAddress(json::memberText(state, "user"), crypto::owner(c)))
        return true;
    const auto serverTime = json::integer(json::memberOrNull(state, "serverTime"));
    if (!serverTime || *serverTime == 0) return true;
    const auto mode = parseAccountMode(json::memberOrNull(state, "abstraction"));
    if (!mode) {
        crypto::showError(c, mode.error());
        return false;
    }
    c.portfolio.account_mode = *mode;
    const std::string owner{crypto::owner(c)};
    report(c, unsubscribeAccountMode(c, owner));
    s.account_mode_subscribed = false;
    return true;
}

bool spotState(Controller& c, const json::Value& data, double now) {
    if (crypto::owner(c).empty() || !sameAddress(json::memberText(data, "user"), crypto::owner(c)))
        return true;
    if (auto stored = account::receiveSpotAccount(c, json::memberOrNull(data, "spotState"), now); !stored)
        crypto::showError(c, stored.error());
    else
        ++c.event_counters[counter::spot];
    return true;
}

bool clearinghouse(Controller& c, const json::Value& data, double now) {
    if (!userDex(c, data)) return true;
    const json::Value& state = json::memberOrNull(data, "clearinghouseState");
    if (!json::memberOrNull(state, "assetPositions").isArray() ||
        !json::memberOrNull(state, "marginSummary").isObject())
        return true;
    if (!accountClockCurrent(c, state)) return false;
    account::setJson(c.portfolio.account, state);
    if (const auto time = trading::venue_json::unsignedInteger(state.find("time")))
        c.portfolio.account_time = *time;
    c.stream.last_account_snapshot = now;
    c.portfolio.account_updated = now;
    ++c.event_counters[counter::account];
    return true;
}

bool openOrders(Controller& c, const json::Value& data, double) {
    const json::Value& orders = json::memberOrNull(data, "orders");
    if (!userDex(c, data) || !orders.isArray()) return true;
    if (auto stored = account::receiveOrdersSnapshot(c, orders); !stored)
        crypto::showError(c, stored.error());
    else
        ++c.event_counters[counter::orders];
    return true;
}

bool orderUpdates(Controller& c, const json::Value& data, double) {
    const auto* list = data.asArray();
    if (crypto::owner(c).empty() || list == nullptr) return true;
    for (const json::Value& element : *list) {
        const auto applied =
            receiveOrderEvent(c, json::memberOrNull(element, "order"), json::memberText(element, "status"),
                              trading::venue_json::unsignedInteger(
                                  element.isObject() ? element.find("statusTimestamp") : nullptr)
                                  .value_or(0));
        if (!applied) crypto::showError(c, applied.error());
    }
    return true;
}

bool userFills(Controller& c, const json::Value& data, double) {
    const auto* fills = json::memberOrNull(data, "fills").asArray();
    if (crypto::owner(c).empty() || !sameAddress(json::memberText(data, "user"), crypto::owner(c)) ||
        fills == nullptr)
        return true;
    for (const json::Value& fill : *fills)
        if (const auto applied = receiveFillEvent(c, fill); !applied) crypto::showError(c, applied.error());
    return true;
}

bool venueError(Controller& c, const json::Value& data, double) {
    const auto* message = data.asString();
    crypto::status(c, message != nullptr ? std::string_view{*message} : std::string_view{}, true);
    return true;
}

struct Channel {
    std::string_view name;
    bool (*handle)(Controller&, const json::Value& data, double now);
};

constexpr std::array<Channel, 12> hyperliquidChannels = {{
    {"l2Book", l2Book},
    {"bbo", bbo},
    {"trades", trades},
    {"candle", candle},
    {"activeAssetCtx", assetContext},
    {"webData3", accountMode},
    {"spotState", spotState},
    {"clearinghouseState", clearinghouse},
    {"openOrders", openOrders},
    {"orderUpdates", orderUpdates},
    {"userFills", userFills},
    {"error", venueError},
}};

void hyperliquidMessage(Controller& c, const json::Value& message, double now) {
    const std::string_view name = json::memberText(message, "channel");
    const json::Value& data = json::memberOrNull(message, "data");
    const auto channel = std::find_if(hyperliquidChannels.begin(), hyperliquidChannels.end(),
                                      [&](const Channel& entry) { return entry.name == name; });
    if (channel == hyperliquidChannels.end() || channel->handle(c, data, now)) redraw();
}

// ---- Derive replies and notifications -------------------------------------------------------

bool present(const json::Value& message, std::string_view key) {
    const json::Value* member = message.find(key);
    return member != nullptr && !member->isNull();
}

bool subscriptionReply(std::uint64_t id) {
    return id == request_id::book || id == request_id::tickerSubscribe ||
           id == request_id::tickerUnsubscribe || id == request_id::privateChannels;
}

bool rejected(const json::Value& reply, std::uint64_t id) {
    if (present(reply, "error")) return true;
    const json::Value& status = json::memberOrNull(json::memberOrNull(reply, "result"), "status");
    const auto* channels = status.asObject();
    if (channels == nullptr) return false;
    for (const auto& member : channels->members()) {
        const auto* text = member.value.asString();
        const std::string_view value = text != nullptr ? std::string_view{*text} : std::string_view{};
        const bool accepted = value == "ok" || value == "already subscribed" ||
                              (id == request_id::tickerUnsubscribe && value == "not subscribed");
        if (!accepted) return true;
    }
    return false;
}

void loginReply(Controller& c, const json::Value& reply) {
    VenueStream& s = c.stream;
    if (present(reply, "error")) {
        s.login_stream = 0;
        c.agent_verified = false;
        crypto::showError(c, Error::VenueStreamAuthenticationFailed);
        return;
    }
    const auto subaccount = derive::subaccount(c);
    if (!subaccount) {
        crypto::showError(c, subaccount.error());
        return;
    }
    const std::string id = std::to_string(*subaccount);
    send(c, channels(request_id::privateChannels, "subscribe",
                     {id + ".orders", id + ".trades", id + ".balances"}));
    s.refresh_trigger = true;
}

// A private channel of the scope's subaccount: "<subaccount>.orders", ".trades" or ".balances".
std::optional<std::string_view> privateChannel(const Controller& c, std::string_view channel) {
    const auto subaccount = derive::subaccount(c);
    if (!subaccount || c.stream.login_stream == 0) return std::nullopt;
    const std::string prefix = std::to_string(*subaccount) + ".";
    if (!channel.starts_with(prefix)) return std::nullopt;
    const std::string_view rest = channel.substr(prefix.size());
    if (rest == "orders" || rest == "trades" || rest == "balances") return rest;
    return std::nullopt;
}

void privateMessage(Controller& c, std::string_view kind, const json::Value& data) {
    VenueStream& s = c.stream;
    const auto* list = data.asArray();
    if (list == nullptr) {
        crypto::showError(c, Error::InvalidAccountStream);
        return;
    }
    for (const json::Value& element : *list) {
        if (kind == "balances") {
            s.refresh_trigger = true;
            continue;
        }
        const auto applied =
            kind == "orders"
                ? receiveOrderEvent(c, element, json::memberText(element, "order_status"),
                                    trading::venue_json::unsignedInteger(
                                        element.isObject() ? element.find("last_update_timestamp") : nullptr)
                                        .value_or(0))
                : receiveFillEvent(c, element);
        if (!applied) {
            crypto::showError(c, applied.error());
            return;
        }
        if (*applied == Applied::yes) s.refresh_trigger = true;
    }
}

void publicMessage(Controller& c, std::string_view channel, const json::Value& data, double now) {
    VenueStream& s = c.stream;
    if (channel.size() >= 10 && channel.starts_with(bookPrefix) &&
        selected(c, json::memberText(data, "instrument_name")))
        report(c, markets::receiveExecutionDepth(c, data, trading::crypto_model::BookFormat::derive, now));
    const auto updated = s.tickers.receive(tickerNetwork(c), s.token, channel, data, crypto::wallNow(c), now);
    if (!updated) {
        crypto::showError(c, updated.error());
    } else if (*updated) {
        ++s.ticker_updates;
        const std::string_view name =
            channel.substr(tickerPrefix.size(), channel.size() - tickerPrefix.size() - tickerSuffix.size());
        if (auto* market = findMarket(c, name))
            updateDeriveTicker(c, *market, json::memberOrNull(data, "instrument_ticker"));
    }
    redraw();
}

void deriveMessage(Controller& c, const json::Value& message, double now) {
    const auto id =
        message.isObject() ? trading::venue_json::unsignedInteger(message.find("id")) : std::nullopt;
    if (id && subscriptionReply(*id) && rejected(message, *id)) {
        closeStream(c);
        backoff(c.stream, now);
        crypto::status(c, subscriptionRejected, true);
        return;
    }
    if (id == request_id::login && c.stream.login_stream != 0) {
        loginReply(c, message);
        return;
    }
    // Both readers take a params value that is no object as one without members.
    const json::Value& params = json::memberOrNull(message, "params");
    const std::string_view channel = json::memberText(params, "channel");
    const json::Value& data = json::memberOrNull(params, "data");
    if (const auto kind = privateChannel(c, channel)) {
        privateMessage(c, *kind, data);
        return;
    }
    publicMessage(c, channel, data, now);
}

} // namespace

void handleMessage(Controller& c, const json::Value& message, double now) {
    if (derive(c))
        deriveMessage(c, message, now);
    else
        hyperliquidMessage(c, message, now);
}

} // namespace app::crypto::venue_stream::wire
