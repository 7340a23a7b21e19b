// The footprint builder, its hit test and volume texts, the time projection the order-flow
// layers share, and what the heatmap and footprint layers paint.
#include "chart/chart_draw.hpp"
#include "chart/chart_footprint.hpp"
#include "chart/chart_orderflow.hpp"
#include "chart_fixture.hpp"
#include "support/recording_kesto.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using chart::chart_footprint::Coverage;
using market::market_types::Bar;
using market::orderflow::Flow;
using market::orderflow::Identity;
using market::orderflow::Trade;
using recording_kesto::Kind;

constexpr std::uint64_t start = 1'700'000'000'000; // ms
constexpr std::uint64_t now = start + 10 * 60'000;

std::vector<Bar> minuteBars(std::size_t count, std::uint64_t first = start) {
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < count; ++i)
        bars.push_back({static_cast<std::int64_t>(first / 1000 + i * 60), 100, 110, 90, 105, 1});
    return bars;
}

struct Recorded {
    std::uint64_t serial = 0; // of the newest flow, numbered as the stream numbers its flows
    std::unique_ptr<Flow> flow = another();
    std::uint64_t tid = 0;

    // A new empty flow of the same contract, numbered after the last.
    std::unique_ptr<Flow> another() {
        return std::make_unique<Flow>(*Identity::make("BTC", true), start, ++serial);
    }

    void trade(std::uint64_t time, double price, double size, bool sell) {
        ASSERT_TRUE(flow->recordTrade({++tid, time, price, size, sell}, time));
    }
    market::orderflow::FlowView view() const { return flow->view(now); }
};

chart::chart_footprint::Config config(double visible = 10) { return {0, visible, 60, 90, 110, 18 * 20}; }

TEST(Footprint, SplitsColumnsIntoRowsAndMarksImbalances) {
    Recorded recorded;
    // Column 0, row [100, 101): sell 3 against buy 1 is a sell imbalance.
    recorded.trade(start + 1000, 100.5, 3, true);
    recorded.trade(start + 2000, 100.2, 1, false);
    // Column 1, row [100, 101): sell 3 against buy 1.01 is neither.
    recorded.trade(start + 61'000, 100.5, 3, true);
    recorded.trade(start + 62'000, 100.5, 1.01, false);
    // Column 2: one side only is neither.
    recorded.trade(start + 121'000, 104, 5, false);
    // Exactly at column 3's end with no bar after it: unassigned.
    const std::vector<Bar> bars = minuteBars(4);
    recorded.trade(start + 240'000, 104, 1, false);

    const auto footprint = chart::chart_footprint::build(config(), bars, recorded.view());
    ASSERT_TRUE(footprint) << base::errorName(footprint.error());
    EXPECT_EQ(footprint->priceStep, 1);
    ASSERT_EQ(footprint->columns.size(), 4u);
    ASSERT_EQ(footprint->cells.size(), 3u);
    const auto& first = footprint->cells[0];
    EXPECT_EQ(first.price_low, 100);
    EXPECT_EQ(first.price_high, 101);
    EXPECT_TRUE(first.sellImbalance);
    EXPECT_FALSE(first.buyImbalance);
    EXPECT_FALSE(footprint->cells[1].sellImbalance);
    EXPECT_FALSE(footprint->cells[1].buyImbalance);
    EXPECT_FALSE(footprint->cells[2].buyImbalance);
    EXPECT_EQ(footprint->columns[0].cellCount, 1u);
    EXPECT_EQ(footprint->columns[0].coverage, Coverage::complete);
    EXPECT_EQ(footprint->columns[3].coverage, Coverage::complete);
    EXPECT_EQ(footprint->unassigned, 0u); // past the last column: ignored, not unassigned
    EXPECT_FALSE(footprint->truncated);
}

TEST(Footprint, ATradeAtAColumnsEndBelongsToTheNext) {
    Recorded recorded;
    recorded.trade(start + 60'000, 100.5, 1, false);
    std::vector<Bar> bars = minuteBars(1);
    bars.push_back({static_cast<std::int64_t>(start / 1000 + 60), 100, 110, 90, 105, 1});
    const auto footprint = chart::chart_footprint::build(config(), bars, recorded.view());
    ASSERT_TRUE(footprint);
    ASSERT_EQ(footprint->cells.size(), 1u);
    EXPECT_EQ(footprint->cells[0].bar, 1u);

    // With the next bar starting later, the same trade falls between the columns.
    bars[1].time += 60;
    const auto gapped = chart::chart_footprint::build(config(), bars, recorded.view());
    ASSERT_TRUE(gapped);
    EXPECT_TRUE(gapped->cells.empty());
    EXPECT_EQ(gapped->unassigned, 1u);
}

TEST(Footprint, KeepsTheNewest128ColumnsAndRefusesBadInput) {
    Recorded recorded;
    const std::vector<Bar> bars = minuteBars(200, start - 190 * 60'000);
    const auto footprint = chart::chart_footprint::build(config(200), bars, recorded.view());
    ASSERT_TRUE(footprint);
    EXPECT_EQ(footprint->columns.size(), 128u);
    EXPECT_EQ(footprint->firstBar, 72u);
    EXPECT_TRUE(footprint->truncated);

    auto bad = config();
    bad.visible = 0;
    EXPECT_EQ(chart::chart_footprint::build(bad, bars, recorded.view()).error(),
              base::Error::InvalidFootprintConfig);
    bad = config();
    bad.scaleLow = bad.scaleHigh;
    EXPECT_EQ(chart::chart_footprint::build(bad, bars, recorded.view()).error(),
              base::Error::InvalidFootprintConfig);
    std::vector<Bar> unordered = minuteBars(3);
    unordered[2].time = unordered[1].time;
    EXPECT_EQ(chart::chart_footprint::build(config(), unordered, recorded.view()).error(),
              base::Error::InvalidFootprintBars);
}

TEST(Footprint, HitsTheNewestTradeOnThePointersSide) {
    Recorded recorded;
    recorded.trade(start + 1000, 100.5, 1, false);
    recorded.trade(start + 2000, 100.7, 2, false);
    recorded.trade(start + 3000, 100.6, 2, true);
    const std::vector<Bar> bars = minuteBars(2);
    const auto footprint = chart::chart_footprint::build(config(2), bars, recorded.view());
    ASSERT_TRUE(footprint);
    // Two columns over 200 points: column 0 centred at 70; price 90..110 over 200 points.
    const chart::chart_footprint::Plot plot{20, 0, 200, 200, 0, 2};
    const auto rowY = [](double price) { return 200 * (110 - price) / 20; };
    const double y = rowY(100.5);
    const auto buy = chart::chart_footprint::hit(*footprint, plot, recorded.view(), 80, y, rowY);
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->tid, 2u);
    EXPECT_EQ(buy->from_ms, start);
    EXPECT_EQ(buy->to_ms, start + 60'000);
    EXPECT_EQ(buy->price_low, 100);
    const auto sell = chart::chart_footprint::hit(*footprint, plot, recorded.view(), 60, y, rowY);
    ASSERT_TRUE(sell);
    EXPECT_EQ(sell->tid, 3u);
    EXPECT_FALSE(chart::chart_footprint::hit(*footprint, plot, recorded.view(), 71, y, rowY)); // the centre
    // Columns narrower than 4 points are never hit.
    const chart::chart_footprint::Plot narrow{20, 0, 6, 200, 0, 2};
    EXPECT_FALSE(chart::chart_footprint::hit(*footprint, narrow, recorded.view(), 21, y, rowY));
}

TEST(Footprint, WritesVolumesShort) {
    const std::pair<double, std::string_view> cases[] = {
        {1500, "1.5k"},  {15000, "15k"}, {950, "950"},    {0.5, "0.5"},     {0.05, "5e-2"},
        {0.005, "5e-3"}, {0, "\u2014"},  {2.5e9, "2.5b"}, {0.0996, "1e-1"},
    };
    for (const auto& [volume, text] : cases)
        EXPECT_EQ(chart::chart_footprint::volumeText(volume), text) << volume;
}

TEST(Projection, MapsTimesIntoBarSlots) {
    const std::vector<Bar> bars = minuteBars(3);
    const chart::chart_orderflow::Projection p{bars, 0, 3, 60000, 20, 0, 300, 100, 90, 110, false};
    EXPECT_DOUBLE_EQ(p.timeX(start), 70);            // a bar's start is its slot's centre
    EXPECT_DOUBLE_EQ(p.timeX(start + 30'000), 120);  // half way to the next bar
    EXPECT_DOUBLE_EQ(p.timeX(start - 60'000), -30);  // before every bar: bar 0
    EXPECT_DOUBLE_EQ(p.timeX(start + 150'000), 320); // past the last bar: its default length
    const chart::chart_orderflow::Projection empty{{}, 0, 3, 60000, 20, 0, 300, 100, 90, 110, false};
    EXPECT_DOUBLE_EQ(empty.timeX(start), 20);
}

TEST(Projection, WalksIncreasingTimesToTheSameXAsTheSearch) {
    const std::vector<Bar> bars = minuteBars(5);
    const chart::chart_orderflow::Projection p{bars, 0.5, 4, 60000, 20, 0, 400, 100, 90, 110, false};
    chart::chart_orderflow::TimeWalk walk{p};
    // Forwards within and across bars, before and past them all, and back again.
    const std::uint64_t times[] = {start - 5'000,  start,           start + 59'999,  start + 60'000,
                                   start + 61'000, start + 250'000, start + 400'000, start + 30'000,
                                   start + 30'000, start + 130'000};
    for (const std::uint64_t t : times) EXPECT_DOUBLE_EQ(walk.x(t), p.timeX(t)) << t - start;
}

// The painted layers over a recorded flow: a chart of one-minute bars, the last few in view.
class OrderFlowLayers : public ::testing::Test {
protected:
    // Few enough in view for the footprint's cells to write their volumes.
    static constexpr std::size_t bars = 8;
    static constexpr std::uint64_t end = start + bars * 60'000;

    void SetUp() override {
        recording_kesto::reset();
        for (std::size_t i = 0; i < bars; ++i) {
            series->bars.push_back({static_cast<std::int64_t>(start / 1000 + i * 60), 100, 104, 99, 103, 1});
            series->sources.push_back(market::data_source::Source::hyperliquid);
        }
        series->revision = 1;
        state.intervalSeconds = 60;
        state.reduceMotion = true;
    }

    void slice(std::uint64_t time, double size) {
        market::orderflow::DepthSlice depth;
        depth.time = time;
        for (std::size_t l = 0; l < 5; ++l) {
            depth.bids[l] = {101.5 - static_cast<double>(l) * 0.5, size + static_cast<double>(l)};
            depth.asks[l] = {102 + static_cast<double>(l) * 0.5, size};
        }
        depth.bidCount = depth.askCount = 5;
        ASSERT_TRUE(recorded.flow->recordDepth(depth, time));
    }

    void draw() {
        view = recorded.flow->view(asOf);
        state.flowView = &view;
        recording_kesto::reset();
        chart::chart_draw::draw(context, state, series, chart::testing::paneWidth,
                                chart::testing::paneHeight);
    }

    // Two calls that draw the same thing at the same place.
    static bool same(const recording_kesto::Call& a, const recording_kesto::Call& b) {
        return a.kind == b.kind && a.color == b.color && a.pane == b.pane && a.text == b.text &&
               std::tie(a.x, a.y, a.w, a.h, a.x2, a.y2, a.radius, a.lineWidth) ==
                   std::tie(b.x, b.y, b.w, b.h, b.x2, b.y2, b.radius, b.lineWidth);
    }

    // The calls between the layer's begin and its end.
    static std::vector<recording_kesto::Call> layered(std::size_t which = 0) {
        std::vector<recording_kesto::Call> inside;
        std::size_t seen = 0;
        bool open = false;
        for (const recording_kesto::Call& call : recording_kesto::calls()) {
            if (call.kind == Kind::layerBegin)
                open = seen++ == which;
            else if (call.kind == Kind::layerEnd)
                open = false;
            else if (open)
                inside.push_back(call);
        }
        return inside;
    }

    std::shared_ptr<history::series::Series> series = std::make_shared<history::series::Series>();
    Recorded recorded;
    std::uint64_t asOf = end; // the instant each frame's view is taken at
    market::orderflow::FlowView view;
    ui::Context context;
    chart::chart::State state;
};

TEST_F(OrderFlowLayers, KeysTheHeatmapByWhatItShows) {
    state.showHeatmap = true;
    // Neighbouring snapshots of other sizes, so that no level runs from one bucket into the next.
    for (std::uint64_t t = end - 170'000; t < end - 50'000; t += 5'000) slice(t, 2 + (t / 5'000) % 2);
    draw();
    // The oldest bucket is a layer, the newest another, and those between them a third.
    const std::vector<recording_kesto::Call> begins = recording_kesto::callsOf(Kind::layerBegin);
    ASSERT_EQ(begins.size(), 3u);
    EXPECT_EQ(recording_kesto::callsOf(Kind::layerEnd).size(), 3u);
    EXPECT_LE(begins[0].x, begins[1].x);
    EXPECT_LE(begins[1].x, begins[2].x);
    for (std::size_t layer = 0; layer < begins.size(); ++layer) {
        const std::vector<recording_kesto::Call> cells = layered(layer);
        ASSERT_FALSE(cells.empty()) << layer;
        for (const recording_kesto::Call& cell : cells) {
            EXPECT_EQ(cell.kind, Kind::rect);
            EXPECT_GE(cell.x, begins[layer].x);
            EXPECT_LE(cell.x + cell.w, begins[layer].x + begins[layer].w + 1e-9);
        }
    }
    const auto keys = [] {
        const std::vector<recording_kesto::Call> layers = recording_kesto::callsOf(Kind::layerBegin);
        return std::tuple{layers.at(0).pane, layers.at(1).pane, layers.at(2).pane};
    };
    const auto before = keys();
    draw();
    EXPECT_EQ(keys(), before) << "nothing changed";
    slice(end - 40'000, 2);
    draw();
    const auto snapshot = keys();
    EXPECT_NE(std::get<1>(snapshot), std::get<1>(before)) << "a snapshot in a bucket of its own";
    EXPECT_NE(std::get<2>(snapshot), std::get<2>(before)) << "a snapshot in a bucket of its own";
    // A millisecond later a snapshot of the same sizes lands in the same bucket: the buckets before
    // it are kept.
    slice(end - 40'000 + 1, 2);
    draw();
    const auto newest = keys();
    EXPECT_EQ(std::get<0>(newest), std::get<0>(snapshot)) << "a snapshot in the newest bucket";
    EXPECT_EQ(std::get<1>(newest), std::get<1>(snapshot)) << "a snapshot in the newest bucket";
    EXPECT_NE(std::get<2>(newest), std::get<2>(snapshot)) << "a snapshot in the newest bucket";
}

// A level that runs on from one bucket into the next is one rectangle: the layers do not part there.
TEST_F(OrderFlowLayers, DrawsALevelAcrossBucketsAsOneRectangle) {
    state.showHeatmap = true;
    for (std::uint64_t t = end - 170'000; t < end - 50'000; t += 5'000) slice(t, 2);
    draw();
    ASSERT_EQ(recording_kesto::callsOf(Kind::layerBegin).size(), 1u);
    const std::vector<recording_kesto::Call> cells = layered();
    ASSERT_FALSE(cells.empty());
    std::size_t rects = 0;
    for (const recording_kesto::Call& cell : cells) rects += cell.kind == Kind::rect;
    EXPECT_EQ(rects, 10u) << "five bids and five asks, each across every bucket";
}

// Zoomed in, the cells write their volumes, each clipped to its own half.
TEST_F(OrderFlowLayers, FootprintTextsCloseTheirClips) {
    state.showFootprint = true;
    for (std::uint64_t t = end - 170'000; t < end; t += 60'000) { // one of each in each of three bars
        recorded.trade(t, 101.2, 1.5, true);
        recorded.trade(t + 1, 102.4, 2.5, false);
    }
    draw();
    const std::vector<recording_kesto::Call> footprint = layered();
    ASSERT_FALSE(footprint.empty());
    std::size_t clips = 0, unclips = 0, texts = 0;
    for (const recording_kesto::Call& call : footprint) {
        clips += call.kind == Kind::clip;
        unclips += call.kind == Kind::unclip;
        texts += call.kind == Kind::text;
        EXPECT_LE(clips, unclips + 1) << "a clip inside another";
    }
    EXPECT_GT(texts, 0u);
    EXPECT_EQ(clips, unclips);
    // Both sides' volumes are written, each inside the clip of its half.
    const std::vector<std::string> written = recording_kesto::drawnTexts();
    EXPECT_NE(std::find(written.begin(), written.end(), "1.5"), written.end());
    EXPECT_NE(std::find(written.begin(), written.end(), "2.5"), written.end());
}

// The oldest and the newest column are layers of their own and the columns between them one
// more: a trade changes the key of the layer whose column it lands in, and no other.
TEST_F(OrderFlowLayers, KeysEachFootprintLayerByItsOwnColumns) {
    state.showFootprint = true;
    for (std::uint64_t t = end - 230'000; t < end; t += 60'000) { // one in each of the last four bars
        recorded.trade(t, 101.2, 1.5, true);
        recorded.trade(t + 1, 102.4, 2.5, false);
    }
    const auto keys = [] {
        std::vector<std::uint64_t> out;
        for (const recording_kesto::Call& begin : recording_kesto::callsOf(Kind::layerBegin))
            out.push_back(begin.pane);
        return out;
    };
    draw();
    ASSERT_EQ(keys().size(), 3u);
    EXPECT_EQ(recording_kesto::callsOf(Kind::layerEnd).size(), 3u);
    const auto cells = [](const std::vector<recording_kesto::Call>& calls) {
        return std::ranges::count_if(calls, [](const auto& call) { return call.kind == Kind::rect; });
    };
    EXPECT_EQ(cells(layered(0)), cells(layered(2))) << "one column each";
    EXPECT_EQ(cells(layered(1)), 2 * cells(layered(0))) << "the two between";
    const std::pair<std::string_view, std::uint64_t> trades[] = {
        {"the newest column", end - 10'000},
        {"a column between", end - 110'000},
        {"the oldest column", end - 220'000},
    };
    for (std::size_t changed = 0; const auto& [column, time] : trades) {
        draw();
        const std::vector<std::uint64_t> before = keys();
        recorded.trade(time, 101.2, 0.5, false);
        draw();
        const std::vector<std::uint64_t> after = keys();
        ASSERT_EQ(after.size(), before.size()) << column;
        const std::size_t layer = 2 - changed++;
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i] == before[i], i != layer) << column << ", layer " << i;
    }
}

// A frame builds the footprint and places the CVD sums again only when the flow, the trades up to
// the instant or the bars changed; what it keeps is marked here so that a rebuild shows.
TEST_F(OrderFlowLayers, KeepsTheFootprintAndDeltaUntilWhatTheyAreBuiltFromChanges) {
    constexpr std::uint64_t mark = 424242;
    state.showFootprint = true;
    state.showDelta = true;
    recorded.trade(end - 170'000, 101.2, 1.5, true);
    const std::pair<std::string_view, std::function<void()>> changes[] = {
        {"nothing", [] {}},
        {"a trade", [&] { recorded.trade(end - 100'000, 102.4, 2.5, false); }},
        {"a book", [&] { slice(end - 90'000, 2); }},
        {"an instant before the newest trade", [&] { asOf = end - 120'000; }},
        {"the bars", [&] { ++series->revision; }},
        {"the footprint shown again",
         [&] {
             state.showFootprint = false;
             draw();
             EXPECT_FALSE(state.footprintCache.footprint);
             state.showFootprint = true;
         }},
    };
    for (const auto& [change, apply] : changes) {
        draw();
        auto& kept = state.footprintCache.footprint;
        ASSERT_TRUE(kept && *kept) << change;
        (*kept)->unassigned = mark;
        std::vector<chart::chart::DeltaCache::Point>& sums = state.deltaCache.points;
        ASSERT_FALSE(sums.empty()) << change;
        sums.back().sum = mark;
        apply();
        draw();
        ASSERT_TRUE(kept && *kept) << change;
        ASSERT_FALSE(sums.empty()) << change;
        if (change == "nothing") {
            EXPECT_EQ((*kept)->unassigned, mark);
            EXPECT_EQ(sums.back().sum, mark);
            continue;
        }
        if (change != "the footprint shown again") {
            EXPECT_NE(sums.back().sum, mark) << change;
        }
        const auto fresh = chart::chart_orderflow::footprintData(state, state.barView(), view);
        ASSERT_TRUE(fresh) << change;
        EXPECT_EQ((*kept)->unassigned, fresh->unassigned) << change;
        EXPECT_EQ((*kept)->cells.size(), fresh->cells.size()) << change;
        EXPECT_EQ((*kept)->now_ms, fresh->now_ms) << change;
    }
}

// The heatmap's buckets are placed again only when the flow, the instant, the bars or the
// horizontal view change, and the profile's sums also when the price range does. Kept or placed
// again, a frame makes the calls a chart that kept nothing makes.
TEST_F(OrderFlowLayers, KeepsTheHeatmapAndProfileUntilWhatTheyReadChanges) {
    constexpr double mark = 424242;
    state.showHeatmap = true;
    state.showProfile = true;
    state.showDelta = true;
    for (std::uint64_t t = end - 170'000; t < end - 50'000; t += 5'000) slice(t, 2);
    for (std::uint64_t t = end - 170'000; t < end; t += 20'000)
        recorded.trade(t, 101.2, 1.5, t % 40'000 == 0);
    struct Change {
        std::string_view name;
        std::function<void()> apply;
        bool heatmapKept, profileKept;
    };
    const Change changes[] = {
        {"nothing", [] {}, true, true},
        {"a trade", [&] { recorded.trade(end - 30'000, 102.4, 2.5, false); }, false, false},
        {"a book", [&] { slice(end - 40'000, 3); }, false, false},
        {"a later instant", [&] { asOf += 1000; }, true, true},
        {"an instant before the newest trade", [&] { asOf = end - 20'000; }, true, false},
        {"an instant within the newest book's life", [&] { asOf = end - 35'000; }, false, false},
        {"the bars", [&] { ++series->revision; }, false, false},
        {"the price range", [&] { state.showVolume = !state.showVolume; }, true, false},
        {"the view", [&] { state.first -= 1; }, false, false},
    };
    for (const auto& [name, apply, heatmapKept, profileKept] : changes) {
        draw();
        chart::chart::HeatmapCache& heatmap = state.heatmapCache;
        std::vector<double>& bought = state.profileCache.buy;
        ASSERT_FALSE(heatmap.buckets.empty()) << name;
        ASSERT_FALSE(bought.empty()) << name;
        const double maximum = heatmap.maximum;
        const double first = bought.front();
        heatmap.maximum = mark;
        bought.front() = mark;
        apply();
        draw();
        EXPECT_EQ(heatmap.maximum == mark, heatmapKept) << name;
        EXPECT_EQ(bought.front() == mark, profileKept) << name;
        if (heatmapKept) heatmap.maximum = maximum;
        if (profileKept) bought.front() = first;

        draw();
        const std::vector<recording_kesto::Call> kept = recording_kesto::calls();
        state.heatmapCache = {};
        state.profileCache = {};
        state.deltaCache = {};
        draw();
        const std::vector<recording_kesto::Call>& fresh = recording_kesto::calls();
        ASSERT_EQ(kept.size(), fresh.size()) << name;
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_TRUE(same(kept[i], fresh[i])) << name << " call " << i;
    }
}

// A flow made in the place of another reaches the old one's revision after as many changes; the
// layers are drawn from its own trades and books all the same, as by a chart that kept nothing.
TEST_F(OrderFlowLayers, KeepsNothingOfAFlowForTheOneMadeInItsPlace) {
    state.showHeatmap = true;
    state.showProfile = true;
    state.showDelta = true;
    state.showFootprint = true;
    const auto fill = [&](double price, double size) {
        for (std::uint64_t t = end - 170'000; t < end - 50'000; t += 20'000) {
            slice(t, size);
            recorded.trade(t, price, size, false);
        }
    };
    fill(101.2, 2);
    draw();
    const std::uint64_t replaced = view.revision;
    recorded.flow = recorded.another();
    fill(103.4, 5);
    draw();
    ASSERT_EQ(view.revision, replaced) << "both flows changed as often";
    const std::vector<recording_kesto::Call> kept = recording_kesto::calls();
    state.heatmapCache = {};
    state.profileCache = {};
    state.deltaCache = {};
    state.footprintCache = {};
    draw();
    const std::vector<recording_kesto::Call>& fresh = recording_kesto::calls();
    ASSERT_EQ(kept.size(), fresh.size());
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(same(kept[i], fresh[i])) << "call " << i;
}

// The footprint's cells lie over the bars, whose bodies narrow to 3 points where a column is
// drawn so that both halves of each cell show.
TEST_F(OrderFlowLayers, TheFootprintIsDrawnOverBodiesNarrowedToShowIt) {
    state.showFootprint = true;
    state.showVolume = false;
    for (std::uint64_t t = end - 170'000; t < end; t += 60'000) recorded.trade(t, 101.2, 1.5, true);
    draw();
    const std::vector<recording_kesto::Call>& calls = recording_kesto::calls();
    const auto layer =
        std::ranges::find_if(calls, [](const auto& call) { return call.kind == Kind::layerBegin; });
    ASSERT_NE(layer, calls.end());
    std::vector<double> widths;
    for (auto call = calls.begin(); call != layer; ++call)
        if (call->kind == Kind::rect && call->color == context.palette.positive) widths.push_back(call->w);
    ASSERT_EQ(widths.size(), bars) << "every body before the footprint";
    EXPECT_EQ(std::ranges::count_if(widths, [](double w) { return w <= 3; }), 3) << "the three traded bars";
}

// An inspection overlay replaces the crosshair and is painted last.
TEST_F(OrderFlowLayers, AnInspectionTakesTheCrosshairsPlace) {
    draw();
    state.hoverInPlot = true;
    state.hoverX = 400;
    state.hoverY = 300;
    const auto tags = [] {
        const auto rects = recording_kesto::callsOf(Kind::rect);
        return std::ranges::count_if(rects, [](const auto& r) { return r.w == 72 && r.h == 20; });
    };
    draw();
    ASSERT_TRUE(state.hoverInPlot);
    const auto withCrosshair = tags();
    state.flowMark = {
        {.from_ms = end - 120'000, .to_ms = end - 60'000, .selected_ms = end - 90'000}, false, true};
    draw();
    EXPECT_EQ(tags(), withCrosshair - 1) << "no crosshair price tag";
    const std::vector<std::string> texts = recording_kesto::drawnTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts.back().starts_with("Inspect")) << texts.back();
}

} // namespace
