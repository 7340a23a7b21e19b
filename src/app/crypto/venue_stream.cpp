#include "app/crypto/venue_stream.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/derive.hpp"
#include "app/crypto/markets.hpp"
#include "app/crypto/venue_stream_account.hpp"
#include "base/utf8.hpp"
#include "market/request_token.hpp"
#include "platform/kesto.h"
#include "trading/crypto_protocol/digest.hpp"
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
using crypto::VenueNetwork;
using crypto::VenueStream;

constexpr std::uint64_t streamTag =
    std::uint64_t{static_cast<std::uint8_t>(market::request_token::TokenTag::cryptoStream)} << 56;
constexpr std::uint64_t counterMask = market::request_token::counterLimit;
constexpr std::size_t channelCapacity = 128;
constexpr std::string_view tickerPrefix = "ticker_slim.";
constexpr std::string_view tickerSuffix = ".100";
constexpr std::string_view bookPrefix = "orderbook.";
constexpr double percent = 100.0;

void redraw() { kesto_redraw_after(crypto::redrawDelayMs); }

trading::crypto_protocol::Network tickerNetwork(const Controller& c) {
    return c.network == VenueNetwork::live ? trading::crypto_protocol::Network::live
                                           : trading::crypto_protocol::Network::testnet;
}

bool derive(const Controller& c) { return c.venue == Venue::derive; }

void report(Controller& c, const base::Result<void>& result) {
    if (!result) crypto::showError(c, result.error());
}

// Sends one message on the current stream; a stream that is gone takes nothing.
void send(Controller& c, const std::string& text) {
    if (c.stream.token != 0) kesto_stream_send(c.stream.token, text.c_str());
}

// {"method":M,"subscription":{"type":T, then the members in order}}
template <typename... Members>
std::string subscription(std::string_view method, std::string_view type, Members&&... members) {
    json::Writer out;
    out.beginObject();
    out.member("method", method);
    out.key("subscription");
    out.beginObject();
    out.member("type", type);
    (members(out), ...);
    out.endObject();
    out.endObject();
    return out.take();
}

auto text(std::string_view key, std::string_view value) {
    return [key, value](json::Writer& out) { out.member(key, value); };
}

auto flag(std::string_view key, bool value) {
    return [key, value](json::Writer& out) {
        out.key(key);
        out.boolean(value);
    };
}

// {"id":I,"method":M,"params":{"channels":[...]}}
std::string channels(std::uint64_t id, std::string_view method, const std::vector<std::string>& names) {
    json::Writer out;
    out.beginObject();
    out.key("id");
    out.unsignedInteger(id);
    out.member("method", method);
    out.key("params");
    out.beginObject();
    out.key("channels");
    out.beginArray();
    for (const std::string& name : names) out.string(name);
    out.endArray();
    out.endObject();
    out.endObject();
    return out.take();
}

void backoff(VenueStream& s, double now) {
    s.next_reconnect = now + s.reconnect_delay;
    s.reconnect_delay = std::min(2 * s.reconnect_delay, maxReconnectDelay);
}

// The account events follow the stream; they are forgotten only when the scope is another.
void bindAccount(Controller& c, std::uint64_t token) {
    VenueStream& s = c.stream;
    if (s.account_venue != c.venue || s.account_network != c.network) {
        s.seen_fills = {};
        s.events = {};
        s.latest_order_ms = 0;
        s.latest_fill_ms = 0;
        c.portfolio.seen_orders = {};
    }
    s.account_venue = c.venue;
    s.account_network = c.network;
    s.account_stream = token;
}

void bindTickers(Controller& c, std::uint64_t token) {
    VenueStream& s = c.stream;
    s.tickers.network = tickerNetwork(c);
    s.tickers.streamId = token;
    s.tickers.slots.clear();
}

void reset(Controller& c) {
    VenueStream& s = c.stream;
    s.login_stream = 0;
    s.refresh_trigger = false;
    bindTickers(c, 0);
    bindAccount(c, 0);
    const std::uint64_t token = s.token;
    s.token = 0;
    s.connected = false;
    s.account_mode_subscribed = false;
    if (token != 0) kesto_stream_close(token);
    c.book = {};
    s.trades.clear();
    s.last_message = 0;
}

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

bool l2Book(Controller& c, const json::Value& data, double) {
    if (!selected(c, json::memberText(data, "coin"))) return false;
    report(c, markets::receiveExecutionDepth(c, data));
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

base::Result<void> deriveDepth(Controller& c, const json::Value& data, double now) {
    const auto time =
        trading::venue_json::unsignedInteger(data.isObject() ? data.find("timestamp") : nullptr);
    if (!time) return fail(Error::InvalidBook);
    if (*time < c.book.venueTime) return {};
    trading::crypto_model::Book next;
    TRY(next.replace(data, trading::crypto_model::BookFormat::derive, now));
    TRY(next.retainNewerBest(c.book));
    c.book = next;
    return {};
}

void publicMessage(Controller& c, std::string_view channel, const json::Value& data, double now) {
    VenueStream& s = c.stream;
    if (channel.size() >= 10 && channel.starts_with(bookPrefix) &&
        selected(c, json::memberText(data, "instrument_name")))
        report(c, deriveDepth(c, data, now));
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

// The close reason as shown: its first 255 bytes when they are printable UTF-8.
std::string_view reason(std::string_view payload) {
    const std::string_view cut = payload.substr(0, std::min(payload.size(), maxReasonBytes));
    const bool printable = std::none_of(cut.begin(), cut.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte < 0x20 || byte == 0x7F;
    });
    if (cut.empty() || !printable || !base::utf8::valid(cut)) return reconnecting;
    return cut;
}

base::Result<void> requestAccountMode(Controller& c) {
    VenueStream& s = c.stream;
    if (!s.connected || s.account_mode_subscribed || crypto::owner(c).empty()) return {};
    send(c, subscription("subscribe", "webData3", text("user", crypto::owner(c))));
    s.account_mode_subscribed = true;
    return {};
}

} // namespace

std::string_view endpoint(const Controller& c) {
    const bool live = c.network == VenueNetwork::live;
    if (derive(c)) return live ? "wss://api.derive.xyz/v3/ws" : "wss://testnet.api.derive.xyz/v3/ws";
    return live ? "wss://api.hyperliquid.xyz/ws" : "wss://api.hyperliquid-testnet.xyz/ws";
}

void install(Controller& c) {
    c.open_stream = [&c] { openStream(c, crypto::mediaNow(c)); };
    c.close_stream = [&c] { closeStream(c); };
    if (!c.reset_venue_state) c.reset_venue_state = [&c] { closeStream(c); };
}

void received(Controller& c, std::uint64_t token, std::int32_t event, std::string_view payload) {
    VenueStream& s = c.stream;
    if (token == 0 || token != s.token) return;
    const double now = crypto::mediaNow(c);
    switch (event) {
    case eventOpened:
        s.connected = true;
        s.reconnect_delay = crypto::firstReconnectDelay;
        report(c, subscribe(c));
        return;
    case eventClosed: {
        const std::string line = std::string{disconnected} + std::string{reason(payload)};
        reset(c);
        backoff(s, now);
        crypto::status(c, line, true);
        return;
    }
    case eventMessage: {
        s.last_message = now;
        const auto message = json::parse(payload);
        if (!message) return;
        if (derive(c))
            deriveMessage(c, *message, now);
        else
            hyperliquidMessage(c, *message, now);
        return;
    }
    default:
        return;
    }
}

void openStream(Controller& c, double now) {
    if (c.offline || !c.selected_market) return;
    // One stream at a time: a stream still open belongs to an earlier selection.
    if (c.stream.token != 0) reset(c);
    VenueStream& s = c.stream;
    ++c.token_counter;
    s.token = streamTag | (c.token_counter & counterMask);
    s.last_message = now;
    s.last_ping = now;
    const std::string url{endpoint(c)};
    kesto_stream_open(url.c_str(), s.token);
}

void closeStream(Controller& c) { reset(c); }

base::Result<void> subscribe(Controller& c) {
    if (!c.selected_market) return {};
    VenueStream& s = c.stream;
    bindAccount(c, s.token);
    bindTickers(c, s.token);
    const std::string name{c.selected_market->view()};
    if (derive(c)) {
        send(c, channels(request_id::book, "subscribe", {std::string{bookPrefix} + name + ".1.20"}));
        TRY(syncTickers(c));
        return loginStream(c);
    }
    send(c, subscription("subscribe", "l2Book", text("coin", name), flag("fast", true)));
    send(c, subscription("subscribe", "bbo", text("coin", name)));
    send(c, subscription("subscribe", "trades", text("coin", name)));
    send(c, subscription("subscribe", "candle", text("coin", name), text("interval", "5m")));
    TRY(syncTickers(c));
    const std::string owner{crypto::owner(c)};
    if (owner.empty()) return {};
    const std::string_view dex = dexOf(name);
    TRY(requestAccountMode(c));
    send(c, subscription("subscribe", "spotState", text("user", owner)));
    send(c, subscription("subscribe", "clearinghouseState", text("user", owner), text("dex", dex)));
    send(c, subscription("subscribe", "openOrders", text("user", owner), text("dex", dex)));
    send(c, subscription("subscribe", "orderUpdates", text("user", owner)));
    send(c, subscription("subscribe", "userFills", text("user", owner), flag("aggregateByTime", false)));
    return {};
}

base::Result<void> unsubscribeAccountMode(Controller& c, std::string_view owner) {
    send(c, subscription("unsubscribe", "webData3", text("user", owner)));
    return {};
}

base::Result<void> syncTickers(Controller& c) {
    VenueStream& s = c.stream;
    if (!s.connected) return {};
    auto& tickers = s.tickers;
    tickers.wanted.clear();
    for (const std::string& name : TRY(markets::primaryTickerNames(c))) TRY(tickers.want(name));
    if (derive(c))
        for (const auto& name : s.visible) {
            if (tickers.wanted.size() >= trading::live_tickers::maxTickers) break;
            TRY(tickers.want(name.view()));
        }
    std::vector<std::string> leaving, joining;
    for (const auto& slot : tickers.slots)
        if (std::find(tickers.wanted.begin(), tickers.wanted.end(), slot.name) == tickers.wanted.end())
            leaving.emplace_back(slot.name.view());
    for (const auto& name : tickers.wanted)
        if (!tickers.slot(name.view())) joining.emplace_back(name.view());
    if (leaving.empty() && joining.empty()) return {};
    TRY(tickerChannels(c, leaving, false));
    TRY(tickerChannels(c, joining, true));
    std::vector<trading::live_tickers::TickerSlot> next;
    next.reserve(tickers.wanted.size());
    for (const auto& name : tickers.wanted) {
        const auto* held = tickers.slot(name.view());
        next.push_back(held ? *held : trading::live_tickers::TickerSlot{name, {}});
    }
    tickers.slots = std::move(next);
    return {};
}

base::Result<void> tickerChannels(Controller& c, const std::vector<std::string>& names, bool subscribe) {
    if (names.empty()) return {};
    const std::string_view method = subscribe ? "subscribe" : "unsubscribe";
    if (!derive(c)) {
        for (const std::string& name : names)
            send(c, subscription(method, "activeAssetCtx", text("coin", name)));
        return {};
    }
    std::vector<std::string> list;
    for (const std::string& name : names) {
        std::string channel = std::string{tickerPrefix} + name + std::string{tickerSuffix};
        if (channel.size() > channelCapacity) return fail(Error::NoSpaceLeft);
        list.push_back(std::move(channel));
    }
    send(c, channels(subscribe ? request_id::tickerSubscribe : request_id::tickerUnsubscribe, method, list));
    return {};
}

base::Result<void> loginStream(Controller& c) {
    VenueStream& s = c.stream;
    if (!c.agent_verified || !derive(c) || !s.connected || s.login_stream == s.token) return {};
    const std::uint64_t timestamp = crypto::wallNow(c);
    const auto digest = TRY(trading::crypto_protocol::personalDigest(std::to_string(timestamp)));
    const auto& scope = crypto::currentScope(c);
    std::array<std::uint8_t, 65> signature{};
    if (kesto_crypto_sign(static_cast<std::int32_t>(crypto::scopeIndex(c)), scope.local ? 1 : 0,
                          digest.data(), signature.data()) == 0)
        return fail(Error::KeychainSigningFailed);
    // Marked first: whatever happens next, this stream is not logged in twice.
    s.login_stream = s.token;
    json::Writer out;
    out.beginObject();
    out.key("id");
    out.unsignedInteger(request_id::login);
    out.member("method", "public/login");
    out.key("params");
    out.beginObject();
    out.member("wallet", scope.owner.view());
    out.key("timestamp");
    out.unsignedInteger(timestamp);
    out.member("signature", trading::crypto_protocol::hex(signature));
    out.endObject();
    out.endObject();
    send(c, out.take());
    return {};
}

void updateContext(trading::crypto_model::Market& market, const json::Value& context) {
    const auto read = [&](std::string_view key, double& into) {
        if (const auto value = json::number(json::memberOrNull(context, key))) into = *value;
    };
    read("markPx", market.mark);
    read("oraclePx", market.index);
    read("funding", market.funding);
    read("openInterest", market.openInterest);
    read("dayNtlVlm", market.dayVolume);
    if (const auto previous = json::number(json::memberOrNull(context, "prevDayPx"));
        previous && *previous > 0)
        market.changePercent = (market.mark / *previous - 1) * percent;
}

void updateDeriveTicker(const Controller& c, trading::crypto_model::Market& market,
                        const json::Value& ticker) {
    const std::uint64_t time =
        trading::venue_json::unsignedInteger(ticker.isObject() ? ticker.find("t") : nullptr).value_or(0);
    for (const auto& slot : c.stream.tickers.slots)
        if (slot.name == market.name && slot.quote.venueTime > time) return;
    const auto read = [](const json::Value& object, std::string_view key, double& into, double scale = 1) {
        if (const auto value = json::number(json::memberOrNull(object, key))) into = *value * scale;
    };
    read(ticker, "M", market.mark);
    read(ticker, "I", market.index);
    read(ticker, "f", market.funding);
    if (const json::Value& pricing = json::memberOrNull(ticker, "option_pricing"); pricing.isObject()) {
        const auto optional = [&](std::string_view key) {
            return json::number(json::memberOrNull(pricing, key));
        };
        market.impliedVolatility = optional("i");
        market.delta = optional("d");
        market.gamma = optional("g");
        market.theta = optional("t");
        market.vega = optional("v");
    }
    const json::Value& stats = json::memberOrNull(ticker, "stats");
    read(stats, "p", market.changePercent, percent);
    read(stats, "oi", market.openInterest);
    read(stats, "v", market.dayVolume);
}

void tickTickers(Controller& c, double now, const std::vector<std::string>& visible) {
    VenueStream& s = c.stream;
    s.visible.clear();
    for (const std::string& name : visible) {
        if (s.visible.size() >= trading::live_tickers::maxTickers) break;
        auto entry = state::Text<96>::from(name);
        if (entry && std::find(s.visible.begin(), s.visible.end(), *entry) == s.visible.end())
            s.visible.push_back(*entry);
    }
    if (s.refresh_trigger && derive(c) && c.agent_verified && now >= s.next_trigger_refresh) {
        s.refresh_trigger = false;
        s.next_trigger_refresh = now + triggerRefreshSeconds;
        if (c.refresh_account) report(c, c.refresh_account());
    }
    report(c, syncTickers(c));
}

void tickStream(Controller& c, double now) {
    VenueStream& s = c.stream;
    if (s.token != 0 && now - s.last_message > silenceSeconds) {
        reset(c);
        backoff(s, now);
    }
    if (s.token == 0 && c.selected_market && !c.offline && now >= s.next_reconnect) openStream(c, now);
    if (s.connected && now - s.last_ping >= pingSeconds) {
        s.last_ping = now;
        if (!derive(c)) send(c, R"({"method":"ping"})");
    }
}

} // namespace app::crypto::venue_stream
