// Reading the exchange endpoint's reply to a grouped order action: one phase for the journalled
// request and one state per leg. Anything it cannot classify stays unknown, to be settled later by
// reconciling against the account; no reply makes it fail.
#pragma once

#include "json/value.hpp"

#include <array>
#include <cstdint>

namespace trading::crypto_session {

// The journal's phase numbers.
enum class Phase : std::uint8_t { unknown = 3, accepted = 4, rejected = 5 };
// The journal's leg-state numbers.
enum class LegState : std::uint8_t { unknown = 0, accepted = 1, rejected = 2 };

inline constexpr std::size_t maxLegs = 3;

struct OrderOutcome {
    Phase phase = Phase::unknown;
    // One per element of the action's "orders", in order; entries past the leg count stay unknown.
    std::array<LegState, maxLegs> legs{};

    friend bool operator==(const OrderOutcome&, const OrderOutcome&) = default;
};

// `reply` is the whole parsed reply body; `legCount` the number of orders sent (2 or 3).
OrderOutcome orderOutcome(const json::Value& reply, std::size_t legCount);

} // namespace trading::crypto_session
