// The cost of an order from ticket to signature: building the action, its MessagePack hash and
// typed-data digest, and the signature through the platform's raw signing call (no key look-up,
// nonce or journal), against a bare libsecp256k1 recoverable signature of a digest. The budget is
// 1.5 times the bare signature.
#include "boundary/kesto.h"
#include "trading/crypto_model/book.hpp"
#include "trading/crypto_model/market.hpp"
#include "trading/crypto_model/order.hpp"
#include "trading/crypto_protocol/digest.hpp"
#include "trading/crypto_protocol/msgpack.hpp"
#include "json/value.hpp"

#include <benchmark/benchmark.h>
#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr std::uint64_t bookTime = 1767000000000;
constexpr double receivedAt = 100;
constexpr std::string_view clientOrderId = "0x0102030405060708090a0b0c0d0e0f10";

// A throw-away key: the scalar 0x0101…01.
std::array<std::uint8_t, 32> testKey() {
    std::array<std::uint8_t, 32> key{};
    key.fill(0x01);
    return key;
}

struct Order {
    trading::crypto_model::Market market;
    trading::crypto_model::OrderDraft draft;
    trading::crypto_model::Book book;
};

Order limitOrder() {
    Order order;
    (void)order.market.name.set("BTC");
    order.market.sizeDecimals = 5;
    order.market.active = true;
    (void)order.draft.size.set("0.01234");
    (void)order.draft.price.set("85821");
    order.draft.kind = trading::crypto_model::OrderKind::limit;
    const auto snapshot =
        json::parse(R"({"coin":"BTC","time":)" + std::to_string(bookTime) +
                    R"(,"levels":[[{"px":"85820","sz":"1","n":1}],[{"px":"85822","sz":"1","n":1}]]})");
    (void)order.book.replace(*snapshot, trading::crypto_model::BookFormat::hyperliquid, receivedAt);
    return order;
}

void bareSignature(benchmark::State& state) {
    secp256k1_context* context = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    const auto key = testKey();
    std::array<std::uint8_t, 32> digest{};
    digest.fill(0x42);
    std::array<std::uint8_t, 64> compact{};
    int recovery = 0;
    for (auto _ : state) {
        secp256k1_ecdsa_recoverable_signature signature;
        if (secp256k1_ecdsa_sign_recoverable(context, &signature, digest.data(), key.data(), nullptr,
                                             nullptr) != 1)
            state.SkipWithError("signing failed");
        secp256k1_ecdsa_recoverable_signature_serialize_compact(context, compact.data(), &recovery,
                                                                &signature);
        benchmark::DoNotOptimize(compact);
        ++digest[0];
    }
    secp256k1_context_destroy(context);
}
BENCHMARK(bareSignature);

void orderToSignature(benchmark::State& state) {
    const Order order = limitOrder();
    const auto key = testKey();
    std::array<std::uint8_t, 65> signature{};
    std::uint64_t nonce = bookTime;
    for (auto _ : state) {
        const auto action = trading::crypto_model::hyperliquidOrder(order.market, order.draft, order.book,
                                                                    clientOrderId, receivedAt);
        const auto parsed = json::parse(*action);
        const auto connection = trading::crypto_protocol::actionHash(*parsed, nonce, nonce + 30000);
        const auto digest = trading::crypto_protocol::exchangeActionDigest(
            trading::crypto_protocol::Network::testnet, *connection);
        if (kesto_crypto_sign_raw(key.data(), digest.data(), signature.data()) == 0)
            state.SkipWithError("signing failed");
        benchmark::DoNotOptimize(signature);
        ++nonce;
    }
}
BENCHMARK(orderToSignature);

} // namespace

BENCHMARK_MAIN();
