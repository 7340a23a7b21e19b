// The chart with the liquidity heatmap, volume profile, CVD and footprint all on, over full
// order-flow stores, against the same chart with the layers off, in one run: the whole frame as
// the program paints it, the core's drawing calls rendered by the native layer into the canvas's
// image on Qt's offscreen platform. The budget is three times the plain chart.
#include "orderflow_fixture.hpp"
#include "platform/core_stub.hpp"
#include "platform/kesto/canvas.hpp"

namespace {

using orderflow_fixture::Chart;
using orderflow_fixture::Layers;

enum class Stores { unchanged, streaming };

void paint(benchmark::State& run, Layers layers, Stores stores = Stores::unchanged) {
    kesto::EnsureApplication();
    kesto::KestoCanvas canvas{QIV_SURFACE_WORKSPACE};
    kesto::RegisterCanvas(canvas);
    canvas.resize(static_cast<int>(orderflow_fixture::paneWidth),
                  static_cast<int>(orderflow_fixture::paneHeight));
    Chart chart{layers};
    platform_test::drawHook() = [&chart](int, double, double) { chart.draw(); };
    canvas.render();
    for (auto _ : run) {
        if (stores == Stores::streaming) chart.advance();
        canvas.render();
    }
    platform_test::drawHook() = nullptr;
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
void heatmapStreaming(benchmark::State& run) { paint(run, {.heatmap = true}, Stores::streaming); }
void profileStreaming(benchmark::State& run) { paint(run, {.profile = true}, Stores::streaming); }
void deltaStreaming(benchmark::State& run) { paint(run, {.delta = true}, Stores::streaming); }
void footprintStreaming(benchmark::State& run) { paint(run, {.footprint = true}, Stores::streaming); }

} // namespace

BENCHMARK(plainChart)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainStreaming)->Unit(benchmark::kMicrosecond);
BENCHMARK(orderFlowChart)->Unit(benchmark::kMicrosecond);
BENCHMARK(orderFlowStreaming)->Unit(benchmark::kMicrosecond);
BENCHMARK(heatmapOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(profileOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(deltaOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(footprintOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(heatmapStreaming)->Unit(benchmark::kMicrosecond);
BENCHMARK(profileStreaming)->Unit(benchmark::kMicrosecond);
BENCHMARK(deltaStreaming)->Unit(benchmark::kMicrosecond);
BENCHMARK(footprintStreaming)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return orderflow_fixture::runWithRatio(argc, argv, orderflow_fixture::RatioReporter::Judged::yes);
}
