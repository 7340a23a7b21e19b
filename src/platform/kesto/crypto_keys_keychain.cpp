#include "platform/kesto/crypto_keys_keychain.hpp"

#include "base/utf8.hpp"
#include "platform/kesto/warm_up.hpp"

#include <libsecret/secret.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace kesto::keychain {

using base::Error;
using base::fail;
using base::Result;

namespace {

constexpr std::size_t maxReasonBytes = 255;
constexpr const char* serviceAttribute = "service";
constexpr const char* accountAttribute = "account";
constexpr const char* addressAttribute = "address";

const SecretSchema schema = {
    "ozz.qiv.crypto",
    SECRET_SCHEMA_NONE,
    {
        {serviceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
        {accountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
        {addressAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

std::string& reason() {
    static std::string text;
    return text;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    // libsecret keeps values in memory that it wipes on release.
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using OwnedError = std::unique_ptr<GError, ErrorFree>;
using OwnedTable = std::unique_ptr<GHashTable, TableUnref>;
using OwnedValue = std::unique_ptr<SecretValue, ValueUnref>;

// The service's failure as the reason; its message is outside text, so it is made one plain line.
Error unavailable(std::string_view what, GError* raw) {
    const OwnedError error{raw};
    std::string sentence{what};
    if (error != nullptr && error->message != nullptr) {
        sentence += ": ";
        for (const char c : std::string_view{error->message})
            sentence += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    SetReason(base::utf8::valid(sentence) ? std::string_view{sentence} : what);
    return Error::KeychainUnavailable;
}

// Connects to the service as libsecret's own calls would, which keep that connection for later.
// A service that cannot be reached is reported by the call that needed it.
void connect() {
    GError* error = nullptr;
    if (SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error))
        g_object_unref(service);
    if (error != nullptr) g_error_free(error);
}

WarmUp& connection() {
    static WarmUp connecting{connect};
    return connecting;
}

OwnedTable attributes(const ItemName& name, std::string_view address) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup(serviceAttribute), g_strdup(name.service.c_str()));
    g_hash_table_insert(table, g_strdup(accountAttribute), g_strdup(name.account.c_str()));
    if (!address.empty()) {
        g_hash_table_insert(table, g_strdup(addressAttribute), g_strndup(address.data(), address.size()));
    }
    return OwnedTable{table};
}

} // namespace

Item::Item(Item&& other) noexcept : retrievable_(std::exchange(other.retrievable_, nullptr)) {}

Item::~Item() {
    if (retrievable_ != nullptr) g_object_unref(retrievable_);
}

std::optional<std::string> Item::address() const {
    const OwnedTable table{secret_retrievable_get_attributes(static_cast<SecretRetrievable*>(retrievable_))};
    if (table == nullptr) return std::nullopt;
    const auto* value = static_cast<const char*>(g_hash_table_lookup(table.get(), addressAttribute));
    if (value == nullptr) return std::nullopt;
    return std::string{value};
}

Result<void> Item::readValue(std::span<std::uint8_t> out) {
    GError* error = nullptr;
    const OwnedValue value{secret_retrievable_retrieve_secret_sync(
        static_cast<SecretRetrievable*>(retrievable_), nullptr, &error)};
    if (value == nullptr) return fail(unavailable("The Keychain item cannot be read", error));
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (bytes == nullptr || length != out.size()) {
        SetReason("The Keychain item holds a value of the wrong size");
        return fail(Error::InvalidRecord);
    }
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes), out.size(), out.begin());
    ClearReason();
    return {};
}

void StartConnecting() { connection(); }

Result<std::optional<Item>> Find(const ItemName& name) {
    connection().wait();
    GError* error = nullptr;
    const OwnedTable query = attributes(name, {});
    // Unlocking asks the user through the service's own prompt when the collection is locked.
    GList* found = secret_password_searchv_sync(
        &schema, query.get(), static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
        nullptr, &error);
    if (error != nullptr) {
        g_list_free_full(found, g_object_unref);
        return fail(unavailable("The Secret Service is unavailable", error));
    }
    const guint count = g_list_length(found);
    if (count > 1) {
        g_list_free_full(found, g_object_unref);
        SetReason("Several Keychain items share one name");
        return fail(Error::InvalidRecord);
    }
    ClearReason();
    if (count == 0) return std::optional<Item>{};
    std::optional<Item> item{std::in_place, found->data};
    g_list_free(found);
    return item;
}

Result<void> Store(const ItemName& name, std::string_view label, std::span<const std::uint8_t> value,
                   std::string_view address) {
    connection().wait();
    const OwnedTable table = attributes(name, address);
    // secret_value_new copies the bytes into memory that libsecret wipes when the value goes.
    const OwnedValue secret{secret_value_new(reinterpret_cast<const gchar*>(value.data()),
                                             static_cast<gssize>(value.size()), "application/octet-stream")};
    const std::string labelText{label};
    GError* error = nullptr;
    if (!secret_password_storev_binary_sync(&schema, table.get(), SECRET_COLLECTION_DEFAULT,
                                            labelText.c_str(), secret.get(), nullptr, &error)) {
        return fail(unavailable("The Keychain refused to store the item", error));
    }
    ClearReason();
    return {};
}

const std::string& Reason() { return reason(); }

void SetReason(std::string_view sentence) { reason() = base::utf8::cutCopy(sentence, maxReasonBytes); }

void ClearReason() { reason().clear(); }

} // namespace kesto::keychain
