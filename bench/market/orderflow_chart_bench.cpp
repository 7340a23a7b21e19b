// A chart with the liquidity heatmap, volume profile, CVD and footprint all on, over full
// order-flow stores (2048 trades, 1200 twenty-level depth slices), against the same chart with
// the layers off, in one run. The budget is three times the plain chart.
#include "chart/chart_draw.hpp"
#include "market/orderflow.hpp"
#include "support/recording_kesto.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using market::orderflow::DepthSlice;
using market::orderflow::Flow;

constexpr std::int64_t firstBar = 1'791'270'000;              // s
constexpr std::size_t barCount = 500;                         // one-minute bars
constexpr std::uint64_t endMs = (firstBar + 500 * 60) * 1000; // the last bar's end
constexpr double paneWidth = 1100;
constexpr double paneHeight = 700;

std::shared_ptr<history::series::Series> minuteBars() {
    auto series = std::make_shared<history::series::Series>();
    for (std::size_t i = 0; i < barCount; ++i) {
        const double close = 85800 + static_cast<double>(i % 13) * 3;
        series->bars.push_back(
            {firstBar + static_cast<std::int64_t>(i) * 60, close - 4, close + 6, close - 7, close, 10});
        series->sources.push_back(market::data_source::Source::hyperliquid);
    }
    series->revision = 1;
    return series;
}

// Full stores: a trade every 0.5 s and a depth slice every second over the last 20 minutes.
std::unique_ptr<Flow> fullFlow() {
    const std::uint64_t start = endMs - 1200 * 1000;
    auto flow = std::make_unique<Flow>(*market::orderflow::Identity::make("BTC", true), start - 1);
    for (std::uint64_t i = 0; i < 2400; ++i) {
        const std::uint64_t time = start + i * 500;
        (void)flow->recordTrade({i + 1, time, 85800 + static_cast<double>(i % 40),
                                 0.01 + static_cast<double>(i % 7) * 0.1, i % 3 == 0},
                                time);
    }
    for (std::uint64_t i = 0; i < 1200; ++i) {
        DepthSlice slice;
        slice.time = start + i * 1000;
        for (std::size_t l = 0; l < 20; ++l) {
            slice.bids[l] = {85820 - static_cast<double>(l) * 2, 1 + static_cast<double>((i + l) % 9)};
            slice.asks[l] = {85822 + static_cast<double>(l) * 2, 1 + static_cast<double>((i * 3 + l) % 11)};
        }
        slice.bidCount = slice.askCount = 20;
        (void)flow->recordDepth(slice, slice.time);
    }
    return flow;
}

struct Layers {
    bool heatmap = false, profile = false, delta = false, footprint = false;
};

void paint(benchmark::State& run, Layers layers) {
    const auto series = minuteBars();
    const auto flow = fullFlow();
    ui::Context context;
    chart::chart::State state;
    state.intervalSeconds = 60;
    state.initialBarCount = 160;
    state.reduceMotion = true;
    state.showHeatmap = layers.heatmap;
    state.showProfile = layers.profile;
    state.showDelta = layers.delta;
    state.showFootprint = layers.footprint;
    const market::orderflow::FlowView view = flow->view(endMs);
    state.flowView = &view;
    chart::chart_draw::draw(context, state, series, paneWidth, paneHeight);
    for (auto _ : run) {
        recording_kesto::reset();
        chart::chart_draw::draw(context, state, series, paneWidth, paneHeight);
    }
    run.counters["calls"] = static_cast<double>(recording_kesto::calls().size());
}

void plainChart(benchmark::State& run) { paint(run, {}); }
void orderFlowChart(benchmark::State& run) { paint(run, {true, true, true, true}); }
// Each layer alone, to see where the time goes.
void heatmapOnly(benchmark::State& run) { paint(run, {.heatmap = true}); }
void profileOnly(benchmark::State& run) { paint(run, {.profile = true}); }
void deltaOnly(benchmark::State& run) { paint(run, {.delta = true}); }
void footprintOnly(benchmark::State& run) { paint(run, {.footprint = true}); }

} // namespace

BENCHMARK(plainChart);
BENCHMARK(orderFlowChart);
BENCHMARK(heatmapOnly);
BENCHMARK(profileOnly);
BENCHMARK(deltaOnly);
BENCHMARK(footprintOnly);
BENCHMARK_MAIN();
