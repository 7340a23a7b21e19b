#include "trading/venue_stream_message.hpp"

#include "base/percent.hpp"
#include "trading/venue_json.hpp"

#include <array>
#include <charconv>
#include <limits>

namespace trading::venue_stream_message {
namespace {

using base::percent;

// ---- Hyperliquid channels -----------------------------------------------------------------------

Hyperliquid clearinghouse(const json::Value& data) {
    const json::Value& state = json::memberOrNull(data, "clearinghouseState");
    const bool complete = json::memberOrNull(state, "assetPositions").isArray() &&
                          json::memberOrNull(state, "marginSummary").isObject();
    return Clearinghouse{data, state, complete};
}

Hyperliquid accountMode(const json::Value& data) {
    const json::Value& state = json::memberOrNull(data, "userState");
    std::optional<std::uint64_t> serverTime = json::integer(json::memberOrNull(state, "serverTime"));
    if (serverTime == 0u) serverTime.reset();
    return AccountMode{json::memberText(state, "user"), serverTime, json::memberOrNull(state, "abstraction")};
}

struct Channel {
    std::string_view name;
    Hyperliquid (*read)(const json::Value& data);
};

constexpr std::array<Channel, 12> hyperliquidChannels = {{
    {"l2Book",
     [](const json::Value& data) -> Hyperliquid { return Book{json::memberText(data, "coin"), data}; }},
    {"bbo",
     [](const json::Value& data) -> Hyperliquid {
         return BestBidOffer{json::memberText(data, "coin"), data};
     }},
    {"trades", [](const json::Value& data) -> Hyperliquid { return Trades{data.asArray()}; }},
    {"candle", [](const json::Value& data) -> Hyperliquid { return Candles{data}; }},
    {"activeAssetCtx",
     [](const json::Value& data) -> Hyperliquid {
         return AssetContext{json::memberText(data, "coin"), json::memberOrNull(data, "ctx")};
     }},
    {"webData3", accountMode},
    {"spotState",
     [](const json::Value& data) -> Hyperliquid {
         return SpotState{json::memberText(data, "user"), json::memberOrNull(data, "spotState")};
     }},
    {"clearinghouseState", clearinghouse},
    {"openOrders",
     [](const json::Value& data) -> Hyperliquid {
         return OpenOrders{data, json::memberOrNull(data, "orders").asArray()};
     }},
    {"orderUpdates", [](const json::Value& data) -> Hyperliquid { return OrderUpdates{data.asArray()}; }},
    {"userFills",
     [](const json::Value& data) -> Hyperliquid {
         return UserFills{json::memberText(data, "user"), json::memberOrNull(data, "fills").asArray()};
     }},
    {"error",
     [](const json::Value& data) -> Hyperliquid {
         const auto* text = data.asString();
         return VenueError{text != nullptr ? std::string_view{*text} : std::string_view{}};
     }},
}};

// ---- Derive replies and notifications -----------------------------------------------------------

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

// A private channel of the stream's subaccount, once it has logged in.
std::optional<PrivateKind> privateChannel(const DeriveStream& stream, std::string_view channel) {
    if (!stream.subaccount || !stream.login_sent) return std::nullopt;
    std::array<char, std::numeric_limits<std::uint64_t>::digits10 + 1> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), *stream.subaccount).ptr;
    const std::string_view number{digits.data(), static_cast<std::size_t>(written - digits.data())};
    if (!channel.starts_with(number) || !channel.substr(number.size()).starts_with('.')) return std::nullopt;
    const std::string_view rest = channel.substr(number.size() + 1);
    if (rest == "orders") return PrivateKind::orders;
    if (rest == "trades") return PrivateKind::trades;
    if (rest == "balances") return PrivateKind::balances;
    return std::nullopt;
}

} // namespace

Hyperliquid hyperliquid(const json::Value& message) {
    const std::string_view name = json::memberText(message, "channel");
    for (const Channel& channel : hyperliquidChannels)
        if (channel.name == name) return channel.read(json::memberOrNull(message, "data"));
    return OtherChannel{};
}

std::optional<Trade> trade(const json::Value& row) {
    if (!row.isObject()) return std::nullopt;
    const auto price = json::number(json::memberOrNull(row, "px"));
    const auto size = json::number(json::memberOrNull(row, "sz"));
    if (!price || !size) return std::nullopt;
    return Trade{*price, *size, json::integer(json::memberOrNull(row, "time")).value_or(0),
                 json::memberText(row, "side") == "B"};
}

OrderEvent orderUpdate(const json::Value& row) {
    return {json::memberOrNull(row, "order"), json::memberText(row, "status"),
            venue_json::unsignedMember(row, "statusTimestamp").value_or(0)};
}

void updateContext(crypto_model::Market& market, const json::Value& context) {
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

Derive derive(const json::Value& message, const DeriveStream& stream) {
    const auto id = venue_json::unsignedMember(message, "id");
    if (id && subscriptionReply(*id) && rejected(message, *id)) return Rejected{};
    if (id == request_id::login && stream.login_sent) return LoginReply{present(message, "error")};
    // A params value that is no object reads as one without members.
    const json::Value& params = json::memberOrNull(message, "params");
    const std::string_view channel = json::memberText(params, "channel");
    const json::Value& data = json::memberOrNull(params, "data");
    if (const auto kind = privateChannel(stream, channel)) return PrivateRows{*kind, data.asArray()};
    std::optional<std::string_view> book;
    if (channel.starts_with(bookPrefix)) book = json::memberText(data, "instrument_name");
    return PublicChannel{channel, data, book};
}

OrderEvent deriveOrderUpdate(const json::Value& row) {
    return {row, json::memberText(row, "order_status"),
            venue_json::unsignedMember(row, "last_update_timestamp").value_or(0)};
}

std::optional<std::string_view> tickerInstrument(std::string_view channel) {
    if (channel.size() <= tickerPrefix.size() + tickerSuffix.size() || !channel.starts_with(tickerPrefix) ||
        !channel.ends_with(tickerSuffix))
        return std::nullopt;
    return channel.substr(tickerPrefix.size(), channel.size() - tickerPrefix.size() - tickerSuffix.size());
}

} // namespace trading::venue_stream_message
