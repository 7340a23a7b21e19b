// The venue scopes and their one-entry order journals, and the crypto state file that keeps
// them: one compact JSON object {"version":1,"scopes":[four scope objects]}.
//
// A fixed text is written as {"buffer":…,"len":…}: "buffer" is the whole N-byte buffer (the text
// and its zero tail, each zero byte as \u0000), "len" the text's length.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_protocol/text.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trading::order_journal {

using crypto_protocol::Address;
using crypto_protocol::Text;

// The id of an order intent, which a review shows and a confirm carries.
using IntentId = Text<36>;
// The client order id sent with an order, by which the venue reports it back.
using ClientOrderId = Text<36>;

enum class Venue : std::uint8_t { hyperliquid, derive };
enum class VenueNetwork : std::uint8_t { testnet, live };
enum class IntentPhase : std::uint8_t { empty, reviewed, submitting, unknown, accepted, rejected, resolved };
enum class IntentOperation : std::uint8_t { order, cancel, leverage };
enum class LegState : std::uint8_t { unknown, accepted, rejected, resolved };

inline constexpr std::size_t scopeCount = 4;
inline constexpr std::size_t legSlots = 3;
inline constexpr std::uint8_t stateVersion = 1;
// The buffer the native layer reads the state file into; every possible document fits (the
// largest is 213,836 bytes).
inline constexpr std::size_t readCapacity = 262144;

// Scope index, also the Keychain slot and nonce slot of the native layer.
constexpr std::size_t scopeIndex(Venue venue, VenueNetwork network) {
    return static_cast<std::size_t>(venue) * 2 + static_cast<std::size_t>(network);
}

// A leg's status line as last shown.
using LegStatus = Text<64>;

// The one venue request of a scope that has been reviewed or sent.
struct OrderIntent {
    VenueNetwork network = VenueNetwork::testnet;
    Venue venue = Venue::hyperliquid;
    Address owner;
    Address agent;
    Text<96> market;
    IntentId id;
    ClientOrderId cloid;
    // The action exactly as signed and sent.
    Text<8192> action;
    std::uint64_t nonce = 0;
    std::uint64_t order_id = 0;
    Text<80> venue_order_id;
    std::uint64_t subaccount = 0;
    // Unix milliseconds.
    std::uint64_t expires_ms = 0;
    std::uint64_t created_at = 0;
    IntentPhase phase = IntentPhase::empty;
    IntentOperation operation = IntentOperation::order;
    // 0, 2 or 3.
    std::uint8_t leg_count = 0;
    std::array<LegState, legSlots> leg_states{};
    std::array<LegStatus, legSlots> leg_status{};
    // Bit i is set once leg i's final state is known.
    std::uint8_t reconcile_mask = 0;

    friend bool operator==(const OrderIntent&, const OrderIntent&) = default;
};

struct VenueScope {
    // Empty, or "0x" and 40 hexadecimal digits, not all zero.
    Address owner;
    // The owner is the application's own test-wallet key.
    bool local = false;
    // Derive subaccount id in decimal; empty on Hyperliquid.
    Text<24> subaccount;
    OrderIntent intent;

    friend bool operator==(const VenueScope&, const VenueScope&) = default;
};

struct Saved {
    std::array<VenueScope, scopeCount> scopes{};
    std::uint8_t version = stateVersion;

    friend bool operator==(const Saved&, const Saved&) = default;
};

// Reads a state document, checks every scope and normalises it: an intent caught `submitting`
// becomes `unknown`, a `reviewed` one `empty`. Errors: the JSON reader's (`SyntaxError`,
// `UnknownField`, `DuplicateField`, `UnexpectedToken`, `LengthMismatch`, `Overflow`, …),
// `InvalidEnumTag`, `UnsupportedCryptoState`, `InvalidCryptoState`, `InvalidText`,
// `InvalidWalletAddress`.
base::Result<Saved> read(std::string_view text);

// The compact document.
std::string write(const Saved& saved);

// "0x" and 40 hexadecimal digits of either case, not all zero.
bool walletAddress(std::string_view text);

} // namespace trading::order_journal
