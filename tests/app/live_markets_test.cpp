// The live-markets model over a public stream fed with venue messages: the contracts a pane
// watches, its rows from the latest contexts, and its radar events, live and paused.
#include "app/markets/live_markets.hpp"

#include "market/stream_fixture.hpp"

#include <gmock/gmock.h>

namespace {

namespace live = app::panes::live_markets;
using market::testing::tradesMessage;
using workspace::PaneKind;

constexpr std::int64_t s0 = 1'790'000'000;
constexpr std::uint64_t ms0 = std::uint64_t{s0} * 1000;

class LiveMarkets : public market::testing::StreamFixture {
protected:
    live::States states;

    live::Source source(std::uint64_t nowMs) const {
        live::Source s;
        s.stream = &stream;
        s.registry = &registry;
        s.liveNetwork = stream.live();
        s.nowMs = nowMs;
        return s;
    }
    std::vector<std::string> keys(const std::vector<std::size_t>& indices) const {
        std::vector<std::string> out;
        for (const std::size_t index : indices) out.emplace_back(registry.record(index).key);
        return out;
    }
};

TEST_F(LiveMarkets, APaneWatchesItsListItsSymbolAndItsQuery) {
    workspace::Pane pane{.id = 1, .kind = PaneKind::heatmap};
    EXPECT_THAT(keys(live::collectInterest(source(ms0), pane)),
                testing::ElementsAre("BTCUSD", "ETHUSD", "SOLUSD"));
    const std::vector<std::size_t> watch = {*registry.find("BTCUSD"), *registry.find("ETHUSD")};
    live::Source watching = source(ms0);
    watching.watch = watch;
    pane.query = "eth";
    EXPECT_THAT(keys(live::collectInterest(watching, pane)), testing::ElementsAre("ETHUSD")) << "any case";
    pane.query = "zzz";
    EXPECT_TRUE(live::collectInterest(source(ms0), pane).empty()) << "no defaults for a query";
    pane.query.clear();
    pane.symbol = "SPY";
    EXPECT_THAT(keys(live::collectInterest(source(ms0), pane)),
                testing::ElementsAre("BTCUSD", "ETHUSD", "SOLUSD"))
        << "a security without a contract is not watched";
    pane.kind = PaneKind::chart;
    EXPECT_TRUE(live::collectInterest(source(ms0), pane).empty());
}

TEST_F(LiveMarkets, RowsCarryTheLatestContextWhileItIsFresh) {
    wantFlow(btc);
    connect(s0);
    const std::string context =
        R"({"channel":"activeAssetCtx","data":{"coin":"BTC","ctx":{"markPx":"99","prevDayPx":"90","funding":"0.0001","openInterest":"5","dayNtlVlm":"1000"}}})";
    ASSERT_TRUE(message(context, ms0 + 1000));
    const workspace::Pane pane{.id = 1, .kind = PaneKind::funding, .symbol = "BTCUSD", .query = "BTC"};
    std::vector<live::Row> rows = live::captureRows(source(ms0 + 2000), pane);
    ASSERT_EQ(rows.size(), 1u);
    const live::Row& row = rows[0];
    EXPECT_EQ(row.contract, "BTC");
    EXPECT_TRUE(row.fresh);
    EXPECT_EQ(row.mark, 99);
    EXPECT_EQ(row.funding, 0.0001);
    EXPECT_EQ(row.retainedSamples, 1u);
    ASSERT_TRUE(row.change24h);
    EXPECT_NEAR(*row.change24h, 10, 1e-9);
    EXPECT_FALSE(row.change1m) << "no sample a minute back";

    rows = live::captureRows(source(ms0 + 1000 + live::freshMs), pane);
    EXPECT_FALSE(rows[0].fresh) << "15001 ms after its receipt";
    EXPECT_FALSE(rows[0].change24h);
}

TEST_F(LiveMarkets, RadarEventsFollowThePanesLimitsLiveAndPaused) {
    wantFlow(btc);
    connect(s0);
    ASSERT_TRUE(message(tradesMessage("BTC", {{1, ms0 + 10, "100000", "2"}, {2, ms0 + 20, "100000", "0.5"}}),
                        ms0 + 30));
    workspace::Pane pane{.id = 1, .kind = PaneKind::radar, .symbol = "BTCUSD", .query = "BTC"};
    const auto values = [&](const std::vector<live::EventRow>& events) {
        std::vector<double> out;
        for (const live::EventRow& row : events)
            if (row.event.kind == live::EventKind::large_trade) out.push_back(row.event.value);
        return out;
    };
    EXPECT_THAT(values(live::eventsFor(states, source(ms0 + 40), pane)), testing::ElementsAre(200000));

    live::setPaused(states, source(ms0 + 40), pane, true);
    ASSERT_TRUE(live::settingsOf(pane).paused);
    ASSERT_TRUE(message(tradesMessage("BTC", {{3, ms0 + 50, "100000", "3"}}), ms0 + 60));
    EXPECT_THAT(values(live::eventsFor(states, source(ms0 + 70), pane)), testing::ElementsAre(200000))
        << "the frozen copy";
    EXPECT_EQ(live::field(states, source(ms0 + 70), pane, "radar.large_trade_usd", "1000").error,
              base::Error::none);
    EXPECT_THAT(values(live::eventsFor(states, source(ms0 + 70), pane)), testing::ElementsAre(50000, 200000))
        << "the same copy filtered again, newest first";
    EXPECT_THAT(values(live::eventsFor(states, source(ms0 + 40 + live::eventAgeMs + 1), pane)),
                testing::ElementsAre(50000, 200000))
        << "a paused pane ages its events from the capture";

    live::setPaused(states, source(ms0 + 80), pane, false);
    EXPECT_THAT(values(live::eventsFor(states, source(ms0 + 80), pane)),
                testing::ElementsAre(300000, 50000, 200000));
    EXPECT_THAT(values(live::eventsFor(states, source(ms0 + 10 + live::eventAgeMs + 1), pane)),
                testing::ElementsAre(300000, 50000))
        << "the first trade is 900001 ms old";
}

TEST_F(LiveMarkets, AFrameKeepsTheLargestEventsOfAKindAcrossContractsNewestFirst) {
    wantFlow(btc);
    wantFlow(eth);
    connect(s0);
    // Trade k falls to BTC when odd, to ETH when even, and is worth less the later it came, so the
    // kept events are the oldest ones.
    constexpr int trades = 140;
    std::vector<market::testing::TradeText> btcTrades, ethTrades;
    for (int k = 1; k <= trades; ++k) {
        const std::string size = std::to_string(trades + 1 - k) + ".0";
        const market::testing::TradeText trade{static_cast<std::uint64_t>(k),
                                               ms0 + static_cast<std::uint64_t>(10 * k), "1000", size};
        (k % 2 ? btcTrades : ethTrades).push_back(trade);
    }
    ASSERT_TRUE(message(tradesMessage("BTC", btcTrades), ms0 + 10 * trades + 1));
    ASSERT_TRUE(message(tradesMessage("ETH", ethTrades), ms0 + 10 * trades + 2));

    const workspace::Pane pane{.id = 1, .kind = PaneKind::radar};
    std::vector<double> values;
    std::vector<std::string> contracts;
    for (const live::EventRow& row : live::captureEvents(source(ms0 + 10 * trades + 3), pane, {})) {
        if (row.event.kind != live::EventKind::large_trade) continue;
        values.push_back(row.event.value);
        contracts.push_back(row.contract);
    }
    ASSERT_EQ(values.size(), live::maxEventsPerKind);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], 1000.0 * static_cast<double>(trades + 1 - (live::maxEventsPerKind - i))) << i;
    EXPECT_EQ(contracts.front(), "ETH") << "the newest kept trade, the 128th";
    EXPECT_EQ(contracts.back(), "BTC") << "the oldest, the first";
}

} // namespace
