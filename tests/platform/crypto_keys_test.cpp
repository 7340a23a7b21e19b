#include "crypto_test_support.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/crypto_keys.hpp"
#include "platform/kesto/secret.hpp"

#include <cryptopp/sha.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace keys = kesto::crypto_keys;
using crypto_test::FromHex;
using crypto_test::Hex;
using crypto_test::ItemsOf;
using crypto_test::PrivateKeychain;
using Digest = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 65>;
using PublicKey = std::array<std::uint8_t, 65>;

Digest Sha256(std::string_view message) {
    Digest digest{};
    CryptoPP::SHA256().CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(message.data()),
                                       message.size());
    return digest;
}

std::array<std::uint8_t, 32> SecretKey(std::string_view hex) {
    std::array<std::uint8_t, 32> key{};
    const std::vector<std::uint8_t> bytes = FromHex(std::string(64 - hex.size(), '0') + std::string{hex});
    std::ranges::copy(bytes, key.begin());
    return key;
}

std::string AddressOf(const PublicKey& publicKey) {
    std::array<std::uint8_t, 20> address{};
    crypto_test::KeccakAddress(publicKey.data(), address.data());
    return "0x" + Hex(address);
}

std::string Lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(CryptoNames, FollowTheSuiteRule) {
    const std::string longest(255, 's');
    const std::string tooLong(256, 's');
    const std::pair<const char*, std::optional<std::string>> suites[] = {
        {nullptr, std::nullopt},         {"", std::nullopt}, {"work", "work"}, {longest.c_str(), longest},
        {tooLong.c_str(), std::nullopt},
    };
    for (const auto& [value, suite] : suites) EXPECT_EQ(keys::SuiteFrom(value), suite);

    EXPECT_EQ(keys::ServiceName(std::nullopt), "ozz.qiv.crypto");
    EXPECT_EQ(keys::ServiceName("work"), "ozz.qiv.crypto.work");
    EXPECT_EQ(keys::DataFileName("crypto-v1.json", std::nullopt), "crypto-v1.json");
    EXPECT_EQ(keys::DataFileName("crypto-v1.json", "work"), "crypto-v1.json-work");
    EXPECT_EQ(keys::DataFileName("crypto-nonce.lock", "work"), "crypto-nonce.lock-work");
    EXPECT_EQ(keys::KeyItem(2, 1, "work")->service, "ozz.qiv.crypto.work");
    EXPECT_EQ(keys::KeyItem(2, 1, "work")->account, "v1-2-1");
    EXPECT_EQ(keys::KeyItem(3, 0, std::nullopt)->account, "v1-3-0");
    EXPECT_EQ(keys::NonceItem(1, std::nullopt).account, "nonce-1");
}

TEST(CryptoNames, KeyItemsExistOnlyForValidSlotsAndRoles) {
    const std::pair<int, int> refused[] = {{1, 1}, {3, 1}, {4, 0}, {-1, 0}, {0, 2}, {0, -1}};
    for (const auto& [slot, role] : refused)
        EXPECT_FALSE(keys::KeyItem(slot, role, std::nullopt)) << slot << role;
    for (const auto& [slot, role] : {std::pair{0, 0}, {0, 1}, {1, 0}, {2, 1}, {3, 0}})
        EXPECT_TRUE(keys::KeyItem(slot, role, std::nullopt)) << slot << role;
}

// Published RFC 6979 vectors for secp256k1 over SHA-256 digests, low-s as libsecp256k1 signs.
TEST(CryptoSigning, RawSignaturesMatchPublishedVectors) {
    struct Case {
        std::string_view key, message, r, s;
        std::uint8_t v;
    };
    const Case cases[] = {
        {"1", "Satoshi Nakamoto", "934b1ea10a4b3c1757e2b0c017d0b6143ce3c9a7e6a4a49860d7a6ab210ee3d8",
         "2442ce9d2b916064108014783e923ec36b49743e2ffa1c4496f01a512aafd9e5", 28},
        {"1", "All those moments will be lost in time, like tears in rain. Time to die...",
         "8600dbd41e348fe5c9465ab92d23e3db8b98b873beecd930736488696438cb6b",
         "547fe64427496db33bf66019dacbf0039c04199abb0122918601db38a72cfc21", 27},
        {"f8b8af8ce3c7cca5e300d33939540c10d45ce001b8f252bfbc57ba0342904181", "Alan Turing",
         "7063ae83e7f62bbb171798131b4a0564b956930092b33b07b395615d9ec7e15c",
         "58dfcc1e00a35e1572f366ffe34ba0fc47db1e7189759b9fb233c5b05ab388ea", 27},
    };
    for (const Case& c : cases) {
        const auto key = SecretKey(c.key);
        const Digest digest = Sha256(c.message);
        Signature signature{};
        ASSERT_EQ(kesto_crypto_sign_raw(key.data(), digest.data(), signature.data()), 1) << c.message;
        EXPECT_EQ(Hex(std::span{signature}.first(32)), c.r) << c.message;
        EXPECT_EQ(Hex(std::span{signature}.subspan(32, 32)), c.s) << c.message;
        EXPECT_EQ(signature[64], c.v) << c.message;
    }
}

// The addresses of the private keys 1, 2 and 3 are published everywhere.
TEST(CryptoSigning, RecoveryGivesTheSignersKeyAndAddress) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"1", "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf"},
        {"2", "0x2B5AD5c4795c026514f8317c7a215E218DcCD6cF"},
        {"3", "0x6813Eb9362372EEF6200f3b1dbC3f819671cBA69"},
    };
    const Digest digest = Sha256("qiv");
    for (const auto& [secret, address] : cases) {
        const auto key = SecretKey(secret);
        Signature signature{};
        PublicKey publicKey{};
        ASSERT_EQ(kesto_crypto_sign_raw(key.data(), digest.data(), signature.data()), 1);
        ASSERT_EQ(kesto_crypto_recover(digest.data(), signature.data(), publicKey.data()), 1);
        EXPECT_EQ(publicKey[0], 0x04);
        EXPECT_EQ(AddressOf(publicKey), Lower(std::string{address}));
    }
    // The generator point itself is the public key of 1.
    const auto one = SecretKey("1");
    Signature signature{};
    PublicKey publicKey{};
    ASSERT_EQ(kesto_crypto_sign_raw(one.data(), digest.data(), signature.data()), 1);
    ASSERT_EQ(kesto_crypto_recover(digest.data(), signature.data(), publicKey.data()), 1);
    EXPECT_EQ(Hex(publicKey), "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
                              "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8");
}

TEST(CryptoSigning, RefusesBadInput) {
    const Digest digest = Sha256("qiv");
    const auto one = SecretKey("1");
    Signature signature{};
    PublicKey publicKey{};
    ASSERT_EQ(kesto_crypto_sign_raw(one.data(), digest.data(), signature.data()), 1);
    for (const std::uint8_t v : {0, 1, 26, 29}) {
        Signature changed = signature;
        changed[64] = v;
        EXPECT_EQ(kesto_crypto_recover(digest.data(), changed.data(), publicKey.data()), 0) << int{v};
    }
    EXPECT_EQ(kesto_crypto_recover(nullptr, signature.data(), publicKey.data()), 0);
    EXPECT_EQ(kesto_crypto_recover(digest.data(), signature.data(), nullptr), 0);

    const auto zero = SecretKey("0");
    const auto order = SecretKey("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
    for (const auto& invalid : {zero, order})
        EXPECT_EQ(kesto_crypto_sign_raw(invalid.data(), digest.data(), signature.data()), 0);
    EXPECT_EQ(kesto_crypto_sign_raw(nullptr, digest.data(), signature.data()), 0);
    EXPECT_EQ(kesto_crypto_sign_raw(one.data(), nullptr, signature.data()), 0);
    EXPECT_EQ(kesto_crypto_sign_raw(one.data(), digest.data(), nullptr), 0);
}

TEST(CryptoRandom, FillsUpTo1024Bytes) {
    std::array<std::uint8_t, 1025> first{}, second{};
    EXPECT_EQ(kesto_crypto_random(first.data(), 1025), 0);
    EXPECT_EQ(kesto_crypto_random(nullptr, 16), 0);
    ASSERT_EQ(kesto_crypto_random(first.data(), 1024), 1);
    ASSERT_EQ(kesto_crypto_random(second.data(), 1024), 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(first[1024], 0) << "wrote past the length";
}

TEST(CryptoSecret, WipesItselfWhenItGoes) {
    alignas(kesto::Secret) std::array<std::uint8_t, sizeof(kesto::Secret)> storage{};
    const auto key = SecretKey("f8b8af8ce3c7cca5e300d33939540c10d45ce001b8f252bfbc57ba0342904181");
    auto* secret = new (storage.data()) kesto::Secret{key};
    ASSERT_TRUE(std::ranges::equal(secret->bytes(), key));
    secret->~Secret();
    EXPECT_TRUE(std::ranges::all_of(storage, [](std::uint8_t byte) { return byte == 0; }));
}

TEST_F(PrivateKeychain, KeyIsCreatedOnceAndFoundAgain) {
    char out[43];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(kesto_crypto_key(0, 0, 0, out, sizeof out), 0);
    EXPECT_STREQ(out, "");

    ASSERT_EQ(kesto_crypto_key(0, 0, 1, out, sizeof out), 1) << kesto_crypto_keychain_reason();
    const std::string address = out;
    EXPECT_THAT(address, ::testing::MatchesRegex("0x[0-9a-f]{40}"));
    EXPECT_STREQ(kesto_crypto_keychain_reason(), "");

    ASSERT_EQ(kesto_crypto_key(0, 0, 1, out, sizeof out), 1);
    EXPECT_EQ(out, address);
    ASSERT_EQ(kesto_crypto_key(0, 0, 0, out, sizeof out), 1);
    EXPECT_EQ(out, address);
    ASSERT_EQ(kesto_crypto_key(0, 1, 1, out, sizeof out), 1);
    EXPECT_NE(out, address);

    // Another program finds one item under the exact names, holding the key of that address.
    const auto items = ItemsOf("v1-0-0");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].address, address.substr(2));
    ASSERT_EQ(items[0].value.size(), 32u);
    const Digest digest = Sha256("qiv");
    Signature signature{};
    PublicKey publicKey{};
    ASSERT_EQ(kesto_crypto_sign_raw(items[0].value.data(), digest.data(), signature.data()), 1);
    ASSERT_EQ(kesto_crypto_recover(digest.data(), signature.data(), publicKey.data()), 1);
    EXPECT_EQ(AddressOf(publicKey), address);
}

TEST_F(PrivateKeychain, KeyRefusesBadSlotsRolesAndBuffers) {
    char out[43] = "untouched";
    const std::pair<int, int> refused[] = {{1, 1}, {3, 1}, {4, 0}, {-1, 0}, {0, 2}};
    for (const auto& [slot, role] : refused) {
        EXPECT_EQ(kesto_crypto_key(slot, role, 1, out, sizeof out), 0) << slot << role;
        EXPECT_STREQ(out, "untouched");
    }
    EXPECT_EQ(kesto_crypto_key(0, 0, 1, out, 42), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(kesto_crypto_key(0, 0, 1, nullptr, 43), 0);
    EXPECT_TRUE(ItemsOf("v1-0-0").empty()) << "made a key for a refused call";
}

TEST_F(PrivateKeychain, SignatureRecoversToTheKeysAddress) {
    const Digest digest = Sha256("order");
    Signature signature{};
    EXPECT_EQ(kesto_crypto_sign(2, 0, digest.data(), signature.data()), 0);
    EXPECT_STRNE(kesto_crypto_keychain_reason(), "");

    for (const auto& [slot, role] : {std::pair{2, 0}, {2, 1}, {3, 0}}) {
        char address[43];
        ASSERT_EQ(kesto_crypto_key(slot, role, 1, address, sizeof address), 1);
        ASSERT_EQ(kesto_crypto_sign(slot, role, digest.data(), signature.data()), 1);
        EXPECT_TRUE(signature[64] == 27 || signature[64] == 28);
        PublicKey publicKey{};
        ASSERT_EQ(kesto_crypto_recover(digest.data(), signature.data(), publicKey.data()), 1);
        EXPECT_EQ(AddressOf(publicKey), address) << slot << role;
    }
    EXPECT_EQ(kesto_crypto_sign(3, 1, digest.data(), signature.data()), 0);
    EXPECT_EQ(kesto_crypto_sign(2, 0, nullptr, signature.data()), 0);
}

TEST_F(PrivateKeychain, KeyOfAnotherSizeDoesNotSign) {
    const std::array<std::uint8_t, 31> shortKey{1};
    crypto_test::PlantItem("v1-0-0", shortKey);
    const Digest digest = Sha256("order");
    Signature signature{};
    EXPECT_EQ(kesto_crypto_sign(0, 0, digest.data(), signature.data()), 0);
}

TEST_F(PrivateKeychain, NoncesGrowFromTheFloor) {
    constexpr std::uint64_t floor = 1'760'000'000'000;
    EXPECT_EQ(kesto_crypto_nonce(0, floor), floor);
    EXPECT_EQ(kesto_crypto_nonce(0, floor), floor + 1);
    EXPECT_EQ(kesto_crypto_nonce(0, 5), floor + 2);
    EXPECT_EQ(kesto_crypto_nonce(0, floor + 1000), floor + 1000);
    EXPECT_EQ(kesto_crypto_nonce(1, 7), 7u) << "slots share a nonce";
    EXPECT_EQ(kesto_crypto_nonce(0, 0), 0u);
    EXPECT_EQ(kesto_crypto_nonce(4, floor), 0u);

    const auto items = ItemsOf("nonce-0");
    ASSERT_EQ(items.size(), 1u);
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < items[0].value.size(); ++i)
        stored |= std::uint64_t{items[0].value[i]} << (8 * i);
    EXPECT_EQ(items[0].value.size(), 8u);
    EXPECT_EQ(stored, floor + 1000);
}

TEST_F(PrivateKeychain, MalformedNonceItemsAreLeftAlone) {
    const std::vector<std::uint8_t> cases[] = {
        {1, 2, 3, 4, 5, 6, 7},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& planted : cases) {
        crypto_test::PlantItem("nonce-2", planted);
        EXPECT_EQ(kesto_crypto_nonce(2, 1), 0u) << Hex(planted);
        EXPECT_STRNE(kesto_crypto_keychain_reason(), "");
        const auto items = ItemsOf("nonce-2");
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].value, planted);
    }
}

TEST_F(PrivateKeychain, NoncesStayUniqueAcrossProcesses) {
    constexpr int perProcess = 40;
    const auto runs = crypto_test::RunClients(
        {"nonce 0 " + std::to_string(perProcess), "nonce 0 " + std::to_string(perProcess)});
    std::set<std::uint64_t> all;
    for (const auto& run : runs) {
        ASSERT_TRUE(run.succeeded) << run.output;
        std::istringstream lines{run.output};
        std::uint64_t previous = 0, nonce = 0;
        int count = 0;
        while (lines >> nonce) {
            EXPECT_GT(nonce, previous);
            previous = nonce;
            all.insert(nonce);
            ++count;
        }
        EXPECT_EQ(count, perProcess);
    }
    EXPECT_EQ(all.size(), 2u * perProcess) << "two processes got the same nonce";
    EXPECT_EQ(*all.rbegin(), 2u * perProcess);
}

// Start-up's look-up is answered from one search of every item of the service, made while the
// program starts; among them it takes the one item of its own name.
TEST_F(PrivateKeychain, StartUpFindsItsKeyAmongEveryItemOfTheService) {
    const std::string first(40, 'a');
    const std::string second(40, 'b');
    const std::vector<std::uint8_t> key(32, 7);
    const std::vector<std::uint8_t> nonce(8, 1);
    struct Planted {
        const char* account;
        const std::string* address;
    };
    struct Case {
        std::vector<Planted> planted;
        const char* lookUp;
        std::string output;
    };
    const Case cases[] = {
        {{{"v1-0-0", &first}, {"v1-2-0", &second}, {"nonce-0", nullptr}},
         "key 0 0",
         "key 1 0x" + first + "\nreason \n"},
        {{{"v1-0-0", &first}, {"v1-2-0", &second}, {"nonce-0", nullptr}},
         "key 2 0",
         "key 1 0x" + second + "\nreason \n"},
        {{{"v1-2-0", &second}, {"nonce-0", nullptr}}, "key 0 0", "key 0 \nreason \n"},
        {{{"v1-0-0", &first}, {"v1-0-0", &second}},
         "key 0 0",
         "key 0 \nreason Several Keychain items share one name\n"},
    };
    for (const auto& [planted, lookUp, output] : cases) {
        SCOPED_TRACE(lookUp);
        SetUp();
        for (const auto& [account, address] : planted)
            crypto_test::PlantItem(account, address != nullptr ? std::span<const std::uint8_t>{key} : nonce,
                                   address != nullptr ? *address : std::string{});
        const auto runs = crypto_test::RunClients({lookUp});
        ASSERT_TRUE(runs[0].succeeded) << runs[0].output;
        EXPECT_EQ(runs[0].output, output);
    }
}

TEST_F(PrivateKeychain, LockFileMustBeThisUsersOwnFile) {
    const auto lock = crypto_test::DataDirectory() / "crypto-nonce.lock";
    const auto elsewhere = crypto_test::DataDirectory() / "elsewhere";
    std::filesystem::remove(lock);
    std::filesystem::create_symlink(elsewhere, lock);
    EXPECT_EQ(kesto_crypto_nonce(0, 1), 0u);
    EXPECT_FALSE(std::filesystem::exists(elsewhere)) << "followed the link";
    std::filesystem::remove(lock);

    if (::geteuid() == 0) {
        ASSERT_EQ(kesto_crypto_nonce(0, 1), 1u);
        ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
        EXPECT_EQ(kesto_crypto_nonce(0, 1), 0u) << "used another user's lock file";
        std::filesystem::remove(lock);
    }
    EXPECT_EQ(kesto_crypto_nonce(0, 1), ::geteuid() == 0 ? 2u : 1u);
}

// No service on the bus, and no library to reach one with, fail trading alike.
TEST(KeychainMissing, TradingSaysWhyAndTheStateFileStillWorks) {
    struct Case {
        const char* probe;
        const char* environment;
        const char* detail;
    };
    const Case cases[] = {
        {"probe", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/qiv-test-bus ", ""},
        {"probe libqiv-no-such-library.so.0", "", "libqiv-no-such-library.so.0: "},
    };
    for (const auto& [probe, environment, detail] : cases) {
        SCOPED_TRACE(probe);
        const auto runs =
            crypto_test::RunClients({probe}, std::string{environment} + "QIV_KESTO_DATA_DIR=" +
                                                 (crypto_test::DataDirectory() / "probe").string());
        ASSERT_TRUE(runs[0].succeeded) << runs[0].output;
        EXPECT_THAT(runs[0].output, ::testing::HasSubstr("key 0\n"));
        EXPECT_THAT(runs[0].output,
                    ::testing::HasSubstr(std::string{"reason The Secret Service is unavailable: "} + detail));
        EXPECT_THAT(runs[0].output, ::testing::HasSubstr("state 1 13\n"));
    }
}

} // namespace
