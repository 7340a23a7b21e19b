#include "app/crypto/venue_stream.hpp"

#include "app/crypto/account.hpp"
#include "app/crypto/derive.hpp"
#include "app/crypto/markets.hpp"
#include "app/crypto/venue_stream_account.hpp"
#include "app/crypto/venue_stream_wire.hpp"
#include "base/percent.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "market/request_token.hpp"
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
using crypto::VenueNetwork;
using crypto::VenueStream;
using namespace wire;

constexpr std::uint64_t streamTag =
    std::uint64_t{static_cast<std::uint8_t>(market::request_token::TokenTag::cryptoStream)} << 56;
constexpr std::uint64_t counterMask = market::request_token::counterLimit;
constexpr std::size_t channelCapacity = 128;
using base::percent;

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
    c.book_snapshot.reset();
    s.trades.clear();
    s.last_message = 0;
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
        handleMessage(c, *message, now);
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
        send(c, channels(request_id::book, "subscribe", {std::string{message::bookPrefix} + name + ".1.20"}));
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
    const std::string_view dex = trading::crypto_model::dexOf(name);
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
        std::string channel = std::string{message::tickerPrefix} + name + std::string{message::tickerSuffix};
        if (channel.size() > channelCapacity) return fail(Error::NoSpaceLeft);
        list.push_back(std::move(channel));
    }
    send(c, channels(subscribe ? request_id::tickerSubscribe : request_id::tickerUnsubscribe, method, list));
    return {};
}

base::Result<void> loginStream(Controller& c) {
    VenueStream& s = c.stream;
    if (!c.agent_verified || !derive(c) || !s.connected || s.login_stream == s.token) return {};
    static_assert(request_id::login == derive::loginRequestId);
    const std::string login = TRY(derive::loginMessage(c));
    // Marked first: whatever happens next, this stream is not logged in twice.
    s.login_stream = s.token;
    send(c, login);
    return {};
}

void updateDeriveTicker(const Controller& c, trading::crypto_model::Market& market,
                        const json::Value& ticker) {
    const std::uint64_t time = trading::venue_json::unsignedMember(ticker, "t").value_or(0);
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
        auto entry = trading::order_journal::Text<96>::from(name);
        if (entry && std::find(s.visible.begin(), s.visible.end(), *entry) == s.visible.end())
            s.visible.push_back(*entry);
    }
    if (s.refresh_trigger && derive(c) && c.agent_verified && now >= s.next_trigger_refresh) {
        s.refresh_trigger = false;
        s.next_trigger_refresh = now + triggerRefreshSeconds;
        report(c, account::refreshAccount(c, crypto::mediaNow(c)));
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
