// What one keystroke costs: the suggestions under the command bar and the palette's rows for the
// text typed so far, with 500 securities in the registry. The budget for each is a tenth of a
// 60 Hz frame (1.67 ms).
#include "app/commands/commands.hpp"
#include "app/shell/app.hpp"
#include "app/window/palette_session.hpp"
#include "command/command.hpp"
#include "market/securities.hpp"
#include "support/recording_kesto.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::size_t securityCount = 500;
// Each keystroke of these drafts is one measured call.
constexpr std::array<std::string_view, 4> drafts = {"B", "BT", "BTC", "ETH"};
constexpr std::array<std::string_view, 6> queries = {"w", "wl", "sp", "split", "chart d", "settings"};

// The built-in securities and enough crypto markets of the venue to make 500.
std::vector<std::string>& texts() {
    static std::vector<std::string> kept;
    return kept;
}

void fill(market::securities::Registry& registry) {
    std::vector<std::string>& kept = texts();
    kept.reserve(3 * securityCount);
    for (std::size_t i = registry.count(); i < securityCount; ++i) {
        const std::string& coin = kept.emplace_back("C" + std::to_string(1000 + i));
        const std::string& key = kept.emplace_back(coin + "USD");
        const std::string& name = kept.emplace_back("Coin " + std::to_string(i) + " / US Dollar");
        const market::securities::Symbol symbol{.key = key,
                                                .alias = {},
                                                .contract = coin,
                                                .name = name,
                                                .shortName = coin,
                                                .sampleLevel = 10,
                                                .securityClass = market::securities::SecurityClass::crypto,
                                                .group = market::securities::SecurityGroup::crypto};
        if (!registry.add(symbol)) std::abort();
    }
}

void Suggestions(benchmark::State& state) {
    market::securities::Registry registry;
    fill(registry);
    for (auto _ : state) {
        for (const std::string_view draft : drafts) {
            const std::vector<command::SuggestionRow> rows = command::suggestions(registry, draft);
            benchmark::DoNotOptimize(command::suggestionsJson(rows));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(drafts.size()));
    state.counters["seconds_per_key"] =
        benchmark::Counter(static_cast<double>(drafts.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PaletteRows(benchmark::State& state) {
    recording_kesto::reset();
    app::App app;
    fill(app.registry);
    app.session.running = true;
    for (auto _ : state) {
        for (const std::string_view query : queries)
            benchmark::DoNotOptimize(app::palette_session::paletteItems(app, query));
        state.PauseTiming();
        recording_kesto::reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
    state.counters["seconds_per_key"] =
        benchmark::Counter(static_cast<double>(queries.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(Suggestions)->Unit(benchmark::kMillisecond);
BENCHMARK(PaletteRows)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
