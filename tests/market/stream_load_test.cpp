// A minute of a busy stream: 80 contracts, 5,000 messages a second of trades, books and best bids
// and offers, some trades delivered twice. Every trade is held or counted as dropped exactly once,
// and the stores stop growing once they are full.
#include "market/public_stream.hpp"

#include "stream_fixture.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace market::public_stream {
namespace {

using market::testing::bookMessage;
using market::testing::tradesMessage;

constexpr std::size_t contracts = 80;
constexpr std::uint64_t messagesPerSecond = 5000;
constexpr std::uint64_t seconds = 60;
constexpr std::int64_t s0 = 1'790'000'000;

class StreamLoad : public market::testing::StreamFixture {
protected:
    std::vector<std::uint64_t> securities;

    void SetUp() override {
        for (std::size_t i = 0; i < contracts; ++i) {
            const std::string key = "LOAD" + std::to_string(i);
            const securities::Symbol symbol{key,
                                            "",
                                            key,
                                            key,
                                            key,
                                            1,
                                            securities::SecurityClass::crypto,
                                            securities::SecurityGroup::crypto};
            securities.push_back(registry.add(symbol).value());
            wantFlow(securities.back());
        }
        connect(s0);
    }

    // What the flows' rings hold on to.
    std::size_t held() const {
        std::size_t total = 0;
        for (const FlowSlot& slot : stream.flows())
            total += slot.flow->tradeCapacity() + slot.flow->depthCapacity();
        return total;
    }
};

TEST_F(StreamLoad, LosesAndRepeatsNoTradeAndLevelsOff) {
    std::vector<std::uint64_t> delivered(contracts, 0); // distinct trades sent per contract
    std::vector<std::uint64_t> nextTid(contracts, 1);
    std::size_t heldAtFortyFive = 0;
    const std::uint64_t start = std::uint64_t{s0} * 1000 + 1000;
    std::string previousTrades;

    for (std::uint64_t i = 0; i < messagesPerSecond * seconds; ++i) {
        const std::uint64_t receipt = start + i * 1000 / messagesPerSecond;
        const std::uint64_t venue = receipt - 5;
        const std::size_t c = i % contracts;
        const std::string coin = "LOAD" + std::to_string(c);
        std::string text;
        switch ((i / contracts) % 10) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const std::uint64_t tid = nextTid[c];
            nextTid[c] += 2;
            delivered[c] += 2;
            text =
                tradesMessage(coin, {{tid, venue, "100.5", "0.25"}, {tid + 1, venue, "100.4", "1.5", "A"}});
            break;
        }
        case 9: {
            const std::string price = (i % 2 ? "100.6" : "100.45");
            text = R"({"channel":"bbo","data":{"coin":")" + coin + R"(","time":)" + std::to_string(venue) +
                   R"(,"bbo":[{"px":"100.4","sz":"2","n":1},{"px":")" + price + R"(","sz":"3","n":1}]}})";
            break;
        }
        default: {
            const std::string size = std::to_string(1 + i % 7);
            text = bookMessage(coin, venue, {{"100.4", size}, {"100.3", "4"}, {"100.2", "8"}},
                               {{"100.6", "3"}, {"100.7", size}, {"100.8", "9"}});
        }
        }
        ASSERT_TRUE(message(text, receipt)) << i;
        // Now and then the venue repeats a trades message.
        if (i % 97 == 0 && !previousTrades.empty()) {
            ASSERT_TRUE(message(previousTrades, receipt));
        }
        if (text.starts_with(R"({"channel":"trades")")) previousTrades = text;
        if (receipt - start == 45000) heldAtFortyFive = held();
        // The tick's health step runs once a second.
        if (i % messagesPerSecond == 0) {
            ASSERT_TRUE(stream.maintainMain(registry, tokens, static_cast<std::int64_t>(receipt / 1000)));
        }
    }

    for (std::size_t c = 0; c < contracts; ++c) {
        const FlowSlot& slot = *stream.flow(securities[c]);
        const orderflow::FlowView view = slot.flow->view(start + seconds * 1000);
        EXPECT_EQ(view.trades.size() + view.dropped_trades, delivered[c]) << c;
        EXPECT_EQ(view.late_trades, 0u);
        EXPECT_EQ(view.trades.size(), orderflow::maxTrades);
        EXPECT_EQ(view.depth.size(), orderflow::maxDepthSlices);
        EXPECT_GT(view.dropped_depth, 0u);
        for (std::size_t i = 1; i < view.trades.size(); ++i)
            ASSERT_LT(view.trades[i - 1].tid, view.trades[i].tid) << c; // in order, none twice
        for (std::size_t kind = 0; kind < activity::eventKindCount; ++kind)
            EXPECT_LE(slot.radar.events(static_cast<activity::EventKind>(kind)).size(),
                      activity::radar_events_per_kind_per_contract);
    }
    EXPECT_EQ(held(), heldAtFortyFive);
    EXPECT_EQ(held(), contracts * (orderflow::maxTrades + orderflow::maxDepthSlices));
}

} // namespace
} // namespace market::public_stream
