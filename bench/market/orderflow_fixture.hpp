// The chart the order-flow figures are measured on: 500 one-minute bars, 160 of them in view, and
// full order-flow stores (2048 trades, 1200 twenty-level depth slices) over the last 20 minutes.
// The benchmarks draw it with the given layers, over stores that stay the same from frame to frame
// and over stores that take a trade and a book snapshot before each frame; they time either the
// core alone or the core and the native painting together. Each figure is held against the plain
// chart under the same stores: a frame that repeats the last is not painted again, so a plain
// chart whose bars stand still is no measure of one whose bars take every trade.
#pragma once

#include "chart/chart_draw.hpp"
#include "market/orderflow.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orderflow_fixture {

using market::orderflow::DepthSlice;
using market::orderflow::Flow;

inline constexpr std::int64_t firstBar = 1'791'270'000;              // s
inline constexpr std::size_t barCount = 500;                         // one-minute bars
inline constexpr std::uint64_t endMs = (firstBar + 500 * 60) * 1000; // the last bar's end
inline constexpr double paneWidth = 1100;
inline constexpr double paneHeight = 700;
// Each chart reads a flow of its own, the first its owner made.
inline constexpr std::uint64_t flowSerial = 1;
// The budget: the chart with every order-flow layer at most this many times the plain chart.
inline constexpr double budget = 3;

inline std::shared_ptr<history::series::Series> minuteBars() {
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
inline std::unique_ptr<Flow> fullFlow() {
    const std::uint64_t start = endMs - 1200 * 1000;
    auto flow =
        std::make_unique<Flow>(*market::orderflow::Identity::make("BTC", true), start - 1, flowSerial);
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

// The chart, its bars and its flow, ready to draw.
struct Chart {
    std::shared_ptr<history::series::Series> series = minuteBars();
    std::unique_ptr<Flow> flow = fullFlow();
    market::orderflow::FlowView view = flow->view(endMs);
    ui::Context context;
    chart::chart::State state;

    explicit Chart(Layers layers) {
        state.intervalSeconds = 60;
        state.initialBarCount = 160;
        state.reduceMotion = true;
        state.showHeatmap = layers.heatmap;
        state.showProfile = layers.profile;
        state.showDelta = layers.delta;
        state.showFootprint = layers.footprint;
        state.flowView = &view;
    }
    void draw() { chart::chart_draw::draw(context, state, series, paneWidth, paneHeight); }

    // One more trade and book snapshot, a millisecond after the last, as a busy stream delivers
    // them between frames: every layer then has something new to show, and the trade moves the
    // live bar as it does on any chart, with the order-flow layers or without.
    void advance() {
        ++step;
        const std::uint64_t time = endMs - 900 + step;
        const double price = 85800 + static_cast<double>(step % 40);
        const double size = 0.01 + static_cast<double>(step % 7) * 0.1;
        (void)flow->recordTrade({100000 + step, time, price, size, step % 3 == 0}, time);
        auto& live = series->bars.back();
        live.close = price;
        live.high = std::max(live.high, price);
        live.low = std::min(live.low, price);
        live.volume += size;
        ++series->revision;
        DepthSlice slice;
        slice.time = time;
        for (std::size_t l = 0; l < 20; ++l) {
            slice.bids[l] = {85820 - static_cast<double>(l) * 2, 1 + static_cast<double>((step + l) % 9)};
            slice.asks[l] = {85822 + static_cast<double>(l) * 2,
                             1 + static_cast<double>((step * 3 + l) % 11)};
        }
        slice.bidCount = slice.askCount = 20;
        (void)flow->recordDepth(slice, time);
        view = flow->view(std::max(endMs, time));
    }

private:
    std::uint64_t step = 0;
};

inline constexpr Layers allLayers{true, true, true, true};

// Prints each benchmark as Google Benchmark does, then the ratio of the order-flow chart to the
// plain chart against the budget. The machine may be busy with other work: the benchmarks run in
// interleaved repetitions and the fastest repetition of each is its figure.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const auto [at, added] =
                times_.try_emplace(run.run_name.function_name, run.GetAdjustedRealTime());
            if (!added) at->second = std::min(at->second, run.GetAdjustedRealTime());
        }
    }
    // 0 when the ratio holds; with Judged::no the ratio is only shown.
    enum class Judged : bool { no, yes };
    int verdict(const std::string& plain, const std::string& layered, Judged judged = Judged::yes) const {
        const auto p = times_.find(plain);
        const auto l = times_.find(layered);
        if (p == times_.end() || l == times_.end() || !(p->second > 0)) return 0;
        const double ratio = l->second / p->second;
        const bool holds = ratio <= budget;
        std::printf("fastest %s %.1f, %s %.1f: ratio %.2f", plain.c_str(), p->second, layered.c_str(),
                    l->second, ratio);
        if (judged == Judged::no) {
            std::printf("\n");
            return 0;
        }
        std::printf(" (at most %.0f) %s\n", budget, holds ? "holds" : "DOES NOT HOLD");
        return holds ? 0 : 1;
    }

private:
    std::map<std::string, double> times_;
};

// Runs the benchmarks and shows both ratios; `judged` says whether they are held to the budget.
inline int runWithRatio(int argc, char** argv, RatioReporter::Judged judged) {
    std::vector<char*> args{argv, argv + argc};
    std::string repetitions = "--benchmark_repetitions=7";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleaving.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const int unchanged = reporter.verdict("plainChart", "orderFlowChart", judged);
    const int streaming = reporter.verdict("plainStreaming", "orderFlowStreaming", judged);
    return unchanged | streaming;
}

} // namespace orderflow_fixture
