// The cost of a 20-level book message, from bytes to the updated book, against a bare
// Boost.JSON parse of the same bytes: through the value tree (json::parse, then Book::replace) at
// most one and a half times the bare parse, and through the direct reader (readBookMessage) at most
// three times.
#include "trading/crypto_model/book.hpp"
#include "trading/crypto_model/book_message.hpp"
#include "json/value.hpp"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <string>

namespace {

// A 20-level l2Book stream message in the venue's shape.
std::string bookMessage(std::uint64_t time) {
    std::string bids, asks;
    for (int i = 0; i < 20; ++i) {
        const std::string sep = i ? "," : "";
        bids += sep + R"({"px":")" + std::to_string(85821 - i) + R"(.0","sz":"0.)" +
                std::to_string(96592 + i * 37) + R"(","n":)" + std::to_string(i % 7 + 1) + "}";
        asks += sep + R"({"px":")" + std::to_string(85822 + i) + R"(.0","sz":"26.)" +
                std::to_string(98831 - i * 41) + R"(","n":)" + std::to_string(i % 5 + 1) + "}";
    }
    return R"({"channel":"l2Book","data":{"coin":"BTC","time":)" + std::to_string(time) + R"(,"levels":[[)" +
           bids + "],[" + asks + "]]}}";
}

void bareBoostParse(benchmark::State& state) {
    const std::string message = bookMessage(1791278882097);
    for (auto _ : state) {
        boost::json::value value = boost::json::parse(message);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void bytesToUpdatedBook(benchmark::State& state) {
    const std::string message = bookMessage(1791278882097);
    trading::crypto_model::Book book;
    for (auto _ : state) {
        const auto value = json::parse(message);
        const json::Value* data = value->find("data");
        auto result = book.replace(*data, trading::crypto_model::BookFormat::hyperliquid, 1.0);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(book);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void bytesToUpdatedBookDirect(benchmark::State& state) {
    const std::string message = bookMessage(1791278882097);
    trading::crypto_model::Book book;
    for (auto _ : state) {
        const auto read = trading::crypto_model::readBookMessage(message);
        auto result = book.replace(read->data, 1.0);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(book);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void replaceOnly(benchmark::State& state) {
    const auto value = json::parse(bookMessage(1791278882097));
    const json::Value* data = value->find("data");
    trading::crypto_model::Book book;
    for (auto _ : state) {
        auto result = book.replace(*data, trading::crypto_model::BookFormat::hyperliquid, 1.0);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(book);
    }
}

} // namespace

BENCHMARK(bareBoostParse);
BENCHMARK(bytesToUpdatedBook);
BENCHMARK(bytesToUpdatedBookDirect);
BENCHMARK(replaceOnly);
BENCHMARK_MAIN();
