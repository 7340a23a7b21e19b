// The user's streamed order and fill events: each accepted only once, the newest 32 kept, and a
// position's profit and loss and distance to liquidation estimated for display.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_protocol/text.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace trading::live_account {

using base::Error;
using base::Result;
using crypto_protocol::Text;

inline constexpr std::size_t maxEvents = 32;
inline constexpr std::size_t seenCapacity = 256;

enum class EventKind : std::uint8_t { order = 0, fill = 1 };

struct AccountEvent {
    Text<128> id;
    Text<96> market; // 1 to 95 bytes
    Text<64> status;
    std::uint64_t time = 0; // Unix milliseconds
    EventKind kind = EventKind::order;

    friend bool operator==(const AccountEvent&, const AccountEvent&) = default;
};

struct SeenEvent {
    Text<128> key;
    std::uint64_t time = 0;
    std::uint64_t fingerprint = 0; // the caller's hash of the event's content
    bool final = false;            // the event reports a final state
};

// A ring of the last 256 distinct event keys of one kind.
struct SeenEvents {
    std::array<SeenEvent, seenCapacity> entries{};
    std::size_t count = 0;
    std::size_t next = 0;
};

// Whether an event is new: not for an empty key, a zero time or one over 1000 ms ahead of the wall
// clock; a known key only when it is newer, or as new with other content, and never after a final
// state. `InvalidText` for a key that breaks the text rules.
Result<bool> accept(SeenEvents& seen, std::string_view key, std::uint64_t time, std::uint64_t fingerprint, bool final,
                    std::uint64_t wallMs);

struct State {
    std::array<AccountEvent, maxEvents> events{}; // newest first
    std::size_t count = 0;
    std::uint64_t version = 0;

    // Inserts ahead of the first event not later than it; past 32 the oldest drops off.
    // `InvalidText` leaves the list and the version as they were.
    Result<void> record(EventKind kind, std::string_view id, std::string_view market, std::string_view status,
                        std::uint64_t time);
};

struct PositionEstimate {
    double profitAndLoss = 0;
    std::optional<double> liquidationDistancePercent;
};

// `size` is negative for a short. None unless the inputs are finite, size is not 0, entry is not
// negative and mark is above 0.
std::optional<PositionEstimate> estimate(double size, double entry, double mark, std::optional<double> liquidation);

} // namespace trading::live_account
