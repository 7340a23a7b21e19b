#include "crypto_test_support.hpp"

#include "platform/kesto/crypto_keys.hpp"

#include <cryptopp/keccak.h>
#include <libsecret/secret.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace crypto_test {
namespace {

const SecretSchema schema = {
    "ozz.qiv.crypto",
    SECRET_SCHEMA_NONE,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"address", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

struct OwnedDirectory {
    std::filesystem::path path;
    OwnedDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qiv-crypto-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        ::setenv("QIV_KESTO_DATA_DIR", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
    }
    ~OwnedDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Made while the program starts, before any test can ask for a data path.
const OwnedDirectory& directory() {
    static const OwnedDirectory made;
    return made;
}
const bool directoryReady = !directory().path.empty();

GHashTable* attributes(std::string_view account) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup("ozz.qiv.crypto"));
    g_hash_table_insert(table, g_strdup("account"), g_strndup(account.data(), account.size()));
    return table;
}

} // namespace

const std::filesystem::path& DataDirectory() { return directory().path; }

void KeccakAddress(const std::uint8_t* publicKey, std::uint8_t* address) {
    CryptoPP::Keccak_256 hash;
    hash.Update(publicKey + 1, 64);
    std::uint8_t digest[32];
    hash.Final(digest);
    std::copy(digest + 12, digest + 32, address);
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::vector<std::uint8_t> FromHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string{text.substr(i, 2)}, nullptr, 16)));
    return bytes;
}

std::vector<StoredItem> ItemsOf(std::string_view account) {
    GHashTable* query = attributes(account);
    GError* error = nullptr;
    GList* found = secret_password_searchv_sync(
        &schema, query,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(query);
    if (error != nullptr) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    std::vector<StoredItem> items;
    for (GList* at = found; at != nullptr; at = at->next) {
        auto* item = static_cast<SecretRetrievable*>(at->data);
        StoredItem stored;
        if (SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr)) {
            gsize length = 0;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value, &length));
            stored.value.assign(bytes, bytes + length);
            secret_value_unref(value);
        }
        GHashTable* table = secret_retrievable_get_attributes(item);
        if (const auto* address = static_cast<const char*>(g_hash_table_lookup(table, "address")))
            stored.address = address;
        g_hash_table_unref(table);
        items.push_back(std::move(stored));
    }
    g_list_free_full(found, g_object_unref);
    return items;
}

void PlantItem(std::string_view account, std::span<const std::uint8_t> value, std::string_view address) {
    GHashTable* table = attributes(account);
    if (!address.empty())
        g_hash_table_insert(table, g_strdup("address"), g_strndup(address.data(), address.size()));
    SecretValue* secret = secret_value_new(reinterpret_cast<const gchar*>(value.data()),
                                           static_cast<gssize>(value.size()), "application/octet-stream");
    GError* error = nullptr;
    const bool stored = secret_password_storev_binary_sync(&schema, table, SECRET_COLLECTION_DEFAULT,
                                                           "planted", secret, nullptr, &error);
    secret_value_unref(secret);
    g_hash_table_unref(table);
    if (!stored) {
        const std::string message = error != nullptr ? error->message : "not stored";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error(message);
    }
}

void PrivateKeychain::SetUp() {
    if (std::getenv("QIV_TEST_PRIVATE_KEYRING") == nullptr) {
        GTEST_SKIP()
            << "stores keys only in a private keyring: run it through tests/platform/with_secret_service.sh";
    }
    // Each test starts from an empty keyring, also when one process runs them all.
    GHashTable* everything = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(everything, g_strdup("service"), g_strdup("ozz.qiv.crypto"));
    GError* error = nullptr;
    secret_password_clearv_sync(&schema, everything, nullptr, &error);
    g_hash_table_unref(everything);
    if (error != nullptr) {
        const std::string message = error->message;
        g_error_free(error);
        FAIL() << "the private keyring's Secret Service is not reachable: " << message;
    }
    kesto::crypto_keys::SetAddressCallback(&KeccakAddress);
}

std::vector<ClientRun> RunClients(const std::vector<std::string>& arguments, const std::string& environment) {
    std::vector<FILE*> pipes;
    for (const std::string& argument : arguments) {
        const std::string command = environment + " " + QIV_KEYCHAIN_CLIENT + " " + argument;
        pipes.push_back(::popen(command.c_str(), "r"));
    }
    std::vector<ClientRun> runs;
    for (FILE* pipe : pipes) {
        ClientRun& run = runs.emplace_back();
        if (pipe == nullptr) continue;
        char chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            run.output.append(chunk, got);
        run.succeeded = ::pclose(pipe) == 0;
    }
    return runs;
}

} // namespace crypto_test
