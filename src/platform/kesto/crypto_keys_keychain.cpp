#include "platform/kesto/crypto_keys_keychain.hpp"

#include "base/utf8.hpp"
#include "platform/kesto/warm_up.hpp"

#include <dlfcn.h>
#include <libsecret/secret.h>

#include <algorithm>
#include <memory>
#include <mutex>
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
constexpr std::string_view unreachable = "The Secret Service is unavailable";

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

// The calls taken from libsecret, typed from its header so that each use is checked as if the
// library were linked. g_object_unref comes with it: GObject is loaded only by libsecret.
struct SecretCalls {
    decltype(&::secret_service_get_sync) secret_service_get_sync = nullptr;
    decltype(&::secret_password_searchv_sync) secret_password_searchv_sync = nullptr;
    decltype(&::secret_password_storev_binary_sync) secret_password_storev_binary_sync = nullptr;
    decltype(&::secret_retrievable_get_attributes) secret_retrievable_get_attributes = nullptr;
    decltype(&::secret_retrievable_retrieve_secret_sync) secret_retrievable_retrieve_secret_sync = nullptr;
    decltype(&::secret_value_new) secret_value_new = nullptr;
    decltype(&::secret_value_get) secret_value_get = nullptr;
    decltype(&::secret_value_unref) secret_value_unref = nullptr;
    decltype(&::g_object_unref) g_object_unref = nullptr;
};

template <typename Function>
bool take(void* library, Function*& call, const char* name) {
    call = reinterpret_cast<Function*>(::dlsym(library, name));
    return call != nullptr;
}

struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using OwnedTable = std::unique_ptr<GHashTable, TableUnref>;

// The attributes of a name; an empty account or address is left out, which any item matches.
OwnedTable attributes(const ItemName& name, std::string_view address = {}) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup(serviceAttribute), g_strdup(name.service.c_str()));
    if (!name.account.empty())
        g_hash_table_insert(table, g_strdup(accountAttribute), g_strdup(name.account.c_str()));
    if (!address.empty()) {
        g_hash_table_insert(table, g_strdup(addressAttribute), g_strndup(address.data(), address.size()));
    }
    return OwnedTable{table};
}

// Every item that carries the attributes of `name`. Unlocking asks the user through the
// service's own prompt when the collection is locked.
GList* search(const SecretCalls& secret, const ItemName& name, GError** error) {
    return secret.secret_password_searchv_sync(
        &schema, attributes(name).get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr, error);
}

// Every item of one service as one search found them, or why the search failed.
struct LookAhead {
    std::string service;
    GList* items = nullptr; // SecretRetrievable*, one reference each
    std::optional<std::string> failure;
};

// libsecret, with GIO and the rest it brings, is loaded on the connecting thread rather than by
// the program's loader before main. It stays loaded: GLib's types cannot be unloaded.
class SecretLibrary {
public:
    SecretLibrary(std::string file, std::string lookAheadService)
        : file_(std::move(file)), ahead_{.service = std::move(lookAheadService)},
          connecting_{[this] { connect(); }} {}
    ~SecretLibrary() { dropLookAhead(); }

    // The calls, or null when the library cannot be loaded; failure() then says why.
    const SecretCalls* calls() {
        std::call_once(opening_, [this] { open(); });
        return loaded_ ? &calls_ : nullptr;
    }
    const std::string& failure() const { return failure_; }
    void waitForConnection() { connecting_.wait(); }

    // The look-up made ahead, once: every later call, and every call after dropLookAhead, has none.
    std::optional<LookAhead> takeLookAhead() {
        waitForConnection();
        if (ahead_.service.empty()) return std::nullopt;
        return std::exchange(ahead_, LookAhead{});
    }
    void dropLookAhead() {
        if (std::optional<LookAhead> ahead = takeLookAhead()) release(*ahead);
    }
    void release(LookAhead& ahead) const {
        if (ahead.items != nullptr)
            g_list_free_full(std::exchange(ahead.items, nullptr), calls_.g_object_unref);
    }

private:
    void open() {
        void* library = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = ::dlerror();
            failure_ = why != nullptr ? why : file_;
            return;
        }
#define QIV_TAKE(name) take(library, calls_.name, #name)
        loaded_ = QIV_TAKE(secret_service_get_sync) && QIV_TAKE(secret_password_searchv_sync) &&
                  QIV_TAKE(secret_password_storev_binary_sync) &&
                  QIV_TAKE(secret_retrievable_get_attributes) &&
                  QIV_TAKE(secret_retrievable_retrieve_secret_sync) && QIV_TAKE(secret_value_new) &&
                  QIV_TAKE(secret_value_get) && QIV_TAKE(secret_value_unref) && QIV_TAKE(g_object_unref);
#undef QIV_TAKE
        if (!loaded_) failure_ = file_ + " lacks a call the key store needs";
    }

    // Connects to the service as libsecret's own calls would, which keep that connection for
    // later, then looks ahead. A service that cannot be reached is reported by the call that
    // needed it.
    void connect() {
        const SecretCalls* secret = calls();
        if (secret == nullptr) {
            ahead_.service.clear();
            return;
        }
        GError* error = nullptr;
        if (SecretService* service = secret->secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error))
            secret->g_object_unref(service);
        if (error != nullptr) g_error_free(error);
        if (!ahead_.service.empty()) lookAhead(*secret);
    }

    // Runs on the connecting thread, so it keeps the message instead of setting the reason.
    void lookAhead(const SecretCalls& secret) {
        GError* error = nullptr;
        ahead_.items = search(secret, ItemName{.service = ahead_.service, .account = {}}, &error);
        if (error == nullptr) return;
        g_list_free_full(std::exchange(ahead_.items, nullptr), secret.g_object_unref);
        ahead_.failure = error->message != nullptr ? error->message : "";
        g_error_free(error);
    }

    const std::string file_;
    std::once_flag opening_;
    bool loaded_ = false;
    SecretCalls calls_;
    std::string failure_;
    LookAhead ahead_;
    WarmUp connecting_; // last: the thread starts once the rest is made, and is joined first
};

SecretLibrary& library(const char* file = secretLibrary, std::string lookAheadService = {}) {
    static SecretLibrary secret{file, std::move(lookAheadService)};
    return secret;
}

std::string& reason() {
    static std::string text;
    return text;
}

// The calls of a library already loaded, which is so wherever an item exists.
const SecretCalls& loaded() { return *library().calls(); }

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ValueUnref {
    // libsecret keeps values in memory that it wipes on release.
    void operator()(SecretValue* value) const { loaded().secret_value_unref(value); }
};
using OwnedError = std::unique_ptr<GError, ErrorFree>;
using OwnedValue = std::unique_ptr<SecretValue, ValueUnref>;

// The failure as the reason; its detail is outside text, so it is made one plain line.
Error unavailable(std::string_view what, std::string_view detail) {
    std::string sentence{what};
    if (!detail.empty()) {
        sentence += ": ";
        for (const char c : detail) sentence += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    SetReason(base::utf8::valid(sentence) ? std::string_view{sentence} : what);
    return Error::KeychainUnavailable;
}

Error unavailable(std::string_view what, GError* raw) {
    const OwnedError error{raw};
    return unavailable(what, error != nullptr && error->message != nullptr ? std::string_view{error->message}
                                                                           : std::string_view{});
}

// The calls once the connection made ahead has been waited for. A library that cannot be loaded
// fails as a service that cannot be reached, under `what`.
Result<const SecretCalls*> ready(std::string_view what) {
    SecretLibrary& secret = library();
    secret.waitForConnection();
    const SecretCalls* calls = secret.calls();
    if (calls == nullptr) return fail(unavailable(what, secret.failure()));
    return calls;
}

// The text of one attribute of an item.
std::optional<std::string> attributeOf(const SecretCalls& secret, void* retrievable, const char* key) {
    const OwnedTable table{
        secret.secret_retrievable_get_attributes(static_cast<SecretRetrievable*>(retrievable))};
    if (table == nullptr) return std::nullopt;
    const auto* value = static_cast<const char*>(g_hash_table_lookup(table.get(), key));
    if (value == nullptr) return std::nullopt;
    return std::string{value};
}

// The one item of `found` under `account`, taking `found` over. Several items of one name cannot
// be told apart.
Result<std::optional<Item>> theOne(const SecretCalls& secret, GList* found, const std::string& account) {
    GList* named = nullptr;
    for (GList* entry = found; entry != nullptr; entry = entry->next) {
        if (attributeOf(secret, entry->data, accountAttribute) == account)
            named = g_list_prepend(named, entry->data);
        else
            secret.g_object_unref(entry->data);
    }
    g_list_free(found);
    const guint count = g_list_length(named);
    if (count > 1) {
        g_list_free_full(named, secret.g_object_unref);
        SetReason("Several Keychain items share one name");
        return fail(Error::InvalidRecord);
    }
    ClearReason();
    if (count == 0) return std::optional<Item>{};
    std::optional<Item> item{std::in_place, named->data};
    g_list_free(named);
    return item;
}

} // namespace

Item::Item(Item&& other) noexcept : retrievable_(std::exchange(other.retrievable_, nullptr)) {}

Item::~Item() {
    if (retrievable_ != nullptr) loaded().g_object_unref(retrievable_);
}

std::optional<std::string> Item::address() const {
    return attributeOf(loaded(), retrievable_, addressAttribute);
}

Result<void> Item::readValue(std::span<std::uint8_t> out) {
    const SecretCalls& secret = loaded();
    GError* error = nullptr;
    const OwnedValue value{secret.secret_retrievable_retrieve_secret_sync(
        static_cast<SecretRetrievable*>(retrievable_), nullptr, &error)};
    if (value == nullptr) return fail(unavailable("The Keychain item cannot be read", error));
    gsize length = 0;
    const gchar* bytes = secret.secret_value_get(value.get(), &length);
    if (bytes == nullptr || length != out.size()) {
        SetReason("The Keychain item holds a value of the wrong size");
        return fail(Error::InvalidRecord);
    }
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes), out.size(), out.begin());
    ClearReason();
    return {};
}

void StartConnecting(const char* file, std::string lookAheadService) {
    library(file, std::move(lookAheadService));
}

void EndLookAhead() { library().dropLookAhead(); }

Result<std::optional<Item>> Find(const ItemName& name) {
    library().dropLookAhead();
    const auto loadedCalls = ready(unreachable);
    if (!loadedCalls) return fail(loadedCalls.error());
    const SecretCalls* secret = *loadedCalls;
    GError* error = nullptr;
    GList* found = search(*secret, name, &error);
    if (error != nullptr) {
        g_list_free_full(found, secret->g_object_unref);
        return fail(unavailable(unreachable, error));
    }
    return theOne(*secret, found, name.account);
}

Result<std::optional<Item>> FindAhead(const ItemName& name) {
    SecretLibrary& secret = library();
    std::optional<LookAhead> ahead = secret.takeLookAhead();
    if (ahead && ahead->service == name.service) {
        if (ahead->failure) return fail(unavailable(unreachable, *ahead->failure));
        return theOne(loaded(), ahead->items, name.account);
    }
    if (ahead) secret.release(*ahead);
    return Find(name);
}

Result<void> Store(const ItemName& name, std::string_view label, std::span<const std::uint8_t> value,
                   std::string_view address) {
    constexpr std::string_view refused = "The Keychain refused to store the item";
    library().dropLookAhead();
    const auto loadedCalls = ready(refused);
    if (!loadedCalls) return fail(loadedCalls.error());
    const SecretCalls* calls = *loadedCalls;
    const OwnedTable table = attributes(name, address);
    // secret_value_new copies the bytes into memory that libsecret wipes when the value goes.
    const OwnedValue secret{calls->secret_value_new(reinterpret_cast<const gchar*>(value.data()),
                                                    static_cast<gssize>(value.size()),
                                                    "application/octet-stream")};
    const std::string labelText{label};
    GError* error = nullptr;
    if (!calls->secret_password_storev_binary_sync(&schema, table.get(), SECRET_COLLECTION_DEFAULT,
                                                   labelText.c_str(), secret.get(), nullptr, &error)) {
        return fail(unavailable(refused, error));
    }
    ClearReason();
    return {};
}

const std::string& Reason() { return reason(); }

void SetReason(std::string_view sentence) { reason() = base::utf8::cutCopy(sentence, maxReasonBytes); }

void ClearReason() { reason().clear(); }

} // namespace kesto::keychain
