// The chart with the liquidity heatmap, volume profile, CVD and footprint all on, over full
// order-flow stores, against the same chart with the layers off, in one run: the core's share of
// the frame, every native call recorded and every layer drawn. orderflow_paint_bench times the
// frame as it is painted, and holds it to the budget.
#include "orderflow_fixture.hpp"
#include "support/recording_kesto.hpp"

namespace {

using orderflow_fixture::Chart;
using orderflow_fixture::Layers;

enum class Stores { unchanged, streaming };

void paint(benchmark::State& run, Layers layers, Stores stores = Stores::unchanged) {
    Chart chart{layers};
    chart.draw();
    for (auto _ : run) {
        if (stores == Stores::streaming) chart.advance();
        recording_kesto::reset();
        chart.draw();
    }
    run.counters["calls"] = static_cast<double>(recording_kesto::calls().size());
}

void plainChart(benchmark::State& run) { paint(run, {}); }
void plainStreaming(benchmark::State& run) { paint(run, {}, Stores::streaming); }
void orderFlowChart(benchmark::State& run) { paint(run, orderflow_fixture::allLayers); }
void orderFlowStreaming(benchmark::State& run) {
    paint(run, orderflow_fixture::allLayers, Stores::streaming);
}
// Each layer alone, to see where the time goes.
void heatmapOnly(benchmark::State& run) { paint(run, {.heatmap = true}); }
void profileOnly(benchmark::State& run) { paint(run, {.profile = true}); }
void deltaOnly(benchmark::State& run) { paint(run, {.delta = true}); }
void footprintOnly(benchmark::State& run) { paint(run, {.footprint = true}); }

} // namespace

BENCHMARK(plainChart);
BENCHMARK(plainStreaming);
BENCHMARK(orderFlowChart);
BENCHMARK(orderFlowStreaming);
BENCHMARK(heatmapOnly);
BENCHMARK(profileOnly);
BENCHMARK(deltaOnly);
BENCHMARK(footprintOnly);

// Every native call is recorded and no layer is kept, so the ratios say where the core's own time
// goes; the budget is judged on the painted frame.
int main(int argc, char** argv) {
    return orderflow_fixture::runWithRatio(argc, argv, orderflow_fixture::RatioReporter::Judged::no);
}
