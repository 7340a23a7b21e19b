// What the key and state-file tests share: a data directory of their own (set before the first
// data path is asked for), Ethereum addresses from Crypto++'s Keccak-256, hex helpers, a fixture
// that runs only against a private Secret Service, and direct access to that service's items.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crypto_test {

// The program's data directory, QIV_KESTO_DATA_DIR.
const std::filesystem::path& DataDirectory();

// Keccak-256 of the 64 coordinate bytes, last 20 bytes: the address callback of the core.
void KeccakAddress(const std::uint8_t* publicKey, std::uint8_t* address);

std::string Hex(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> FromHex(std::string_view text);

// Items of the Secret Service as another program sees them, under service "ozz.qiv.crypto".
struct StoredItem {
    std::vector<std::uint8_t> value;
    std::optional<std::string> address;
};
std::vector<StoredItem> ItemsOf(std::string_view account);
// An empty address plants no address attribute.
void PlantItem(std::string_view account, std::span<const std::uint8_t> value, std::string_view address = {});

// Runs a test only against the private Secret Service of with_secret_service.sh, with the
// address callback registered.
class PrivateKeychain : public ::testing::Test {
protected:
    void SetUp() override;
};

// Runs the keychain client once for each argument text, all at the same time; each one's
// standard output, and whether it exited with 0.
struct ClientRun {
    std::string output;
    bool succeeded = false;
};
std::vector<ClientRun> RunClients(const std::vector<std::string>& arguments,
                                  const std::string& environment = {});

} // namespace crypto_test
