// A public stream controller over a recording transport and the built-in registry, with helpers
// to connect it and feed it messages. The candle and context readers belong to the candle
// history; stand-ins read what these tests send: a candle's own members, and packets that are
// keys into a table of decoded objects.
#pragma once

#include "market/public_stream.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace market::testing {

using public_stream::Controller;
using public_stream::StreamEvent;

struct Sent {
    enum class Kind { open, send, close } kind;
    std::uint64_t id;
    std::string text;

    friend bool operator==(const Sent&, const Sent&) = default;
};

inline base::Result<market_types::Bar> readCandle(const json::Value& candle, std::string_view,
                                                  market_types::Timeframe) {
    const auto number = [&](std::string_view key) {
        return json::number(candle.find(key) ? *candle.find(key) : json::Value{});
    };
    const auto open = number("t");
    if (!open) return base::fail(base::Error::MalformedResponse);
    return market_types::Bar{static_cast<std::int64_t>(*open / 1000),
                             number("o").value_or(0),
                             number("h").value_or(0),
                             number("l").value_or(0),
                             number("c").value_or(0),
                             number("v").value_or(0)};
}

inline std::int64_t plainBucket(market_types::Timeframe timeframe, std::int64_t seconds) {
    const std::int64_t length = market_types::seconds(timeframe);
    return seconds / length * length;
}

class StreamFixture : public ::testing::Test {
protected:
    securities::Registry registry;
    request_token::Counter tokens;
    std::vector<Sent> sent;
    std::map<std::string, std::string> packets; // packet text -> decoded JSON text
    Controller stream{transport(), decoders()};

    static constexpr std::uint64_t btc = 4;
    static constexpr std::uint64_t eth = 5;
    static constexpr std::uint64_t spy = 3; // no venue contract

    public_stream::Transport transport() {
        return {[this](std::string_view url, std::uint64_t id) {
                    sent.push_back({Sent::Kind::open, id, std::string{url}});
                },
                [this](std::uint64_t id, const std::string& text) {
                    sent.push_back({Sent::Kind::send, id, text});
                },
                [this](std::uint64_t id) { sent.push_back({Sent::Kind::close, id, {}}); }};
    }

    public_stream::Decoders decoders() {
        return {readCandle, plainBucket, [this](std::string_view packet) -> base::Result<json::Value> {
                    const auto found = packets.find(std::string{packet});
                    if (found == packets.end()) return base::fail(base::Error::MalformedResponse);
                    return json::parse(found->second);
                }};
    }

    std::uint64_t security(std::string_view contract) const {
        return registry.findContract(contract).value();
    }

    // Opens and connects the main stream at `nowS` with the current wishes.
    void connect(std::int64_t nowS) {
        ASSERT_TRUE(stream.maintainMain(registry, tokens, nowS));
        ASSERT_TRUE(
            stream.handle(registry, tokens, stream.mainLane().id, StreamEvent::opened, {}, nowS * 1000));
        ASSERT_TRUE(stream.mainLane().connected);
    }

    void wantFlow(std::uint64_t index) { ASSERT_TRUE(stream.wantFlow(registry, index)); }

    base::Result<void> message(std::string_view text, std::uint64_t nowMs) {
        return stream.handle(registry, tokens, stream.mainLane().id, StreamEvent::message, text, nowMs);
    }
    base::Result<void> fastMessage(std::string_view text, std::uint64_t nowMs) {
        return stream.handle(registry, tokens, stream.fastLane().id, StreamEvent::message, text, nowMs);
    }

    std::vector<std::string> textsSentOn(std::uint64_t id) const {
        std::vector<std::string> texts;
        for (const Sent& entry : sent)
            if (entry.kind == Sent::Kind::send && entry.id == id) texts.push_back(entry.text);
        return texts;
    }
};

using Levels = std::vector<std::pair<std::string, std::string>>;

// {"channel":"l2Book","data":{"coin","time","levels"}} with the levels as {"px","sz"} texts.
inline std::string bookMessage(std::string_view coin, std::uint64_t time, const Levels& bids,
                               const Levels& asks, bool fast = false) {
    const auto side = [](const Levels& levels) {
        std::string text = "[";
        for (const auto& [price, size] : levels)
            text += (text.size() > 1 ? "," : "") + std::string{R"({"px":")"} + price + R"(","sz":")" + size +
                    R"(","n":1})";
        return text + "]";
    };
    return std::string{R"({"channel":"l2Book","data":{"coin":")"} + std::string{coin} + R"(","time":)" +
           std::to_string(time) + R"(,"levels":[)" + side(bids) + "," + side(asks) + "]" +
           (fast ? R"(,"fast":true)" : "") + "}}";
}

struct TradeText {
    std::uint64_t tid;
    std::uint64_t time;
    std::string price;
    std::string size;
    std::string side = "B";
};

inline std::string tradesMessage(std::string_view coin, const std::vector<TradeText>& trades) {
    std::string text = R"({"channel":"trades","data":[)";
    for (std::size_t i = 0; i < trades.size(); ++i) {
        const TradeText& trade = trades[i];
        text += (i ? "," : "") + std::string{R"({"coin":")"} + std::string{coin} + R"(","side":")" +
                trade.side + R"(","px":")" + trade.price + R"(","sz":")" + trade.size + R"(","time":)" +
                std::to_string(trade.time) + R"(,"tid":)" + std::to_string(trade.tid) + "}";
    }
    return text + "]}";
}

} // namespace market::testing
