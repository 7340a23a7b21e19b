// The public stream's hot paths against a bare Boost.JSON parse of the same bytes. The budget for
// a 20-level book message, from bytes to the updated merged book (with its depth slice recorded in
// the order flow and seen by the radar), is three times the bare parse.
#include "market/public_stream.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace {

using market::public_stream::Controller;
using market::public_stream::StreamEvent;

constexpr std::uint64_t firstTime = 1791278882097; // 13 digits, as every time below
constexpr std::size_t variants = 16;

// A 20-level l2Book stream message in the venue's shape; `variant` moves the sizes.
std::string bookMessage(std::string_view coin, std::uint64_t time, int variant) {
    std::string bids, asks;
    for (int i = 0; i < 20; ++i) {
        const std::string sep = i ? "," : "";
        bids += sep + R"({"px":")" + std::to_string(85821 - i) + R"(.0","sz":"0.)" +
                std::to_string(96592 + i * 37 + variant * 11) + R"(","n":)" + std::to_string(i % 7 + 1) + "}";
        asks += sep + R"({"px":")" + std::to_string(85822 + i) + R"(.0","sz":"26.)" +
                std::to_string(98831 - i * 41 - variant * 13) + R"(","n":)" + std::to_string(i % 5 + 1) + "}";
    }
    return R"({"channel":"l2Book","data":{"coin":")" + std::string{coin} + R"(","time":)" +
           std::to_string(time) + R"(,"levels":[[)" + bids + "],[" + asks + "]]}}";
}

std::string tradesMessage(std::uint64_t time, std::uint64_t tid) {
    std::string text = R"({"channel":"trades","data":[)";
    for (int i = 0; i < 4; ++i)
        text += std::string{i ? "," : ""} + R"({"coin":"BTC","side":")" + (i % 2 ? "A" : "B") +
                R"(","px":"85827.0","sz":"0.02721","time":)" + std::to_string(time) +
                R"(,"hash":"0xe7a3","tid":)" + std::to_string(tid + i) + "}";
    return text + "]}";
}

// Writes a number of `width` digits over the digits at `at`.
void stamp(std::string& message, std::size_t at, std::uint64_t value, std::size_t width = 13) {
    for (std::size_t i = width; i-- > 0; value /= 10) message[at + i] = static_cast<char>('0' + value % 10);
}

// Where each occurrence of `key` has its value.
std::vector<std::size_t> valuesOf(const std::string& message, std::string_view key) {
    std::vector<std::size_t> positions;
    for (std::size_t at = message.find(key); at != std::string::npos; at = message.find(key, at + 1))
        positions.push_back(at + key.size());
    return positions;
}

// A controller connected on a transport that goes nowhere, streaming BTC's trades and depth.
struct Connected {
    market::securities::Registry registry;
    market::request_token::Counter tokens;
    Controller stream{{[](std::string_view, std::uint64_t) {}, [](std::uint64_t, const std::string&) {},
                       [](std::uint64_t) {}},
                      {}};
    static constexpr std::uint64_t btc = 4;

    Connected() {
        (void)stream.wantFlow(registry, btc);
        const auto startS = static_cast<std::int64_t>(firstTime / 1000) - 1;
        (void)stream.maintainMain(registry, tokens, startS);
        (void)stream.handle(registry, tokens, stream.mainLane().id, StreamEvent::opened, {}, startS * 1000);
    }
};

void bareBoostParse(benchmark::State& state) {
    const std::string message = bookMessage("BTC", firstTime, 0);
    for (auto _ : state) {
        boost::json::value value = boost::json::parse(message);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void bookMessageToMergedBook(benchmark::State& state) {
    Connected connected;
    std::array<std::string, variants> messages;
    for (std::size_t i = 0; i < variants; ++i)
        messages[i] = bookMessage("BTC", firstTime, static_cast<int>(i));
    const std::size_t timeAt = valuesOf(messages[0], R"("time":)").front();
    std::uint64_t time = firstTime;
    for (auto _ : state) {
        std::string& message = messages[time % variants];
        stamp(message, timeAt, ++time);
        auto outcome =
            connected.stream.handle(connected.registry, connected.tokens, connected.stream.mainLane().id,
                                    StreamEvent::message, message, time + 20);
        if (!outcome) state.SkipWithError("refused");
        benchmark::DoNotOptimize(connected.stream.book(Connected::btc)->merged);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * messages[0].size()));
}

void tradesMessageToFlow(benchmark::State& state) {
    Connected connected;
    constexpr std::uint64_t firstTid = 1000000000000000; // 16 digits
    std::string message = tradesMessage(firstTime, firstTid);
    const std::vector<std::size_t> times = valuesOf(message, R"("time":)");
    const std::vector<std::size_t> tids = valuesOf(message, R"("tid":)");
    std::uint64_t time = firstTime;
    std::uint64_t tid = firstTid;
    for (auto _ : state) {
        ++time;
        for (const std::size_t at : times) stamp(message, at, time);
        for (const std::size_t at : tids) stamp(message, at, tid++, 16);
        auto outcome =
            connected.stream.handle(connected.registry, connected.tokens, connected.stream.mainLane().id,
                                    StreamEvent::message, message, time + 20);
        if (!outcome) state.SkipWithError("refused");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 4));
}

} // namespace

BENCHMARK(bareBoostParse);
BENCHMARK(bookMessageToMergedBook);
BENCHMARK(tradesMessageToFlow);
BENCHMARK_MAIN();
