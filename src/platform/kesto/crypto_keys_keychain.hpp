// The Secret Service that holds the trading keys and signing nonces: items of one schema, named
// by a service and an account, found and stored through libsecret's synchronous calls in the
// user's default collection (locked with the user's session, never synchronised). Keys never
// fall back to a file: without a Secret Service every call fails and Reason() says why.
#pragma once

#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kesto::keychain {

struct ItemName {
    std::string service;
    std::string account;
};

// One item found by Find. Its value is fetched only when asked for.
class Item {
public:
    explicit Item(void* retrievable) : retrievable_(retrievable) {}
    Item(Item&& other) noexcept;
    Item& operator=(Item&&) = delete;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    ~Item();

    // The item's "address" attribute: the 20-byte address as hexadecimal text, on trading keys.
    std::optional<std::string> address() const;
    // Copies the value into `out`. `InvalidRecord` when it is not exactly out.size() bytes long,
    // `KeychainUnavailable` when the service will not hand it out (a locked collection).
    base::Result<void> readValue(std::span<std::uint8_t> out);

private:
    void* retrievable_; // SecretRetrievable*, one reference owned
};

// libsecret by its run-time name, loaded when the key store first connects.
inline constexpr const char* secretLibrary = "libsecret-1.so.0";

// Loads `file` and connects to the service on a thread of its own, so that the first Find or
// Store, which wait for it, finds both done. When `lookAheadService` is given, that thread then
// searches every item of the service, for FindAhead. The first call names the library and the
// service; later calls only return. A library that cannot be loaded fails every call as a service
// that cannot be reached.
void StartConnecting(const char* file = secretLibrary, std::string lookAheadService = {});

// The one item of that name, or none. `KeychainUnavailable` when the service cannot be reached
// or refuses; `InvalidRecord` when several items carry the name, since which of them is meant
// cannot be told.
base::Result<std::optional<Item>> Find(const ItemName& name);

// As Find, answered from the search made ahead when this is the first look-up or store since it,
// the name is of its service and EndLookAhead has not been called; otherwise as Find. Start-up
// thus waits for no second round trip. A name that is read and written under a lock must not be
// looked up this way: the answer may be older than the lock.
base::Result<std::optional<Item>> FindAhead(const ItemName& name);
// Drops what the search ahead found, unused: from here on FindAhead asks anew.
void EndLookAhead();

// Adds the item, or replaces the value of the item with the same name and address. An empty
// address stores no address attribute.
base::Result<void> Store(const ItemName& name, std::string_view label, std::span<const std::uint8_t> value,
                         std::string_view address = {});

// Why the last Keychain operation failed, as a sentence: empty after one that succeeded.
const std::string& Reason();
void SetReason(std::string_view sentence);
void ClearReason();

} // namespace kesto::keychain
