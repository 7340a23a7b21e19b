// The per-security runtime state, one slot per registry index: streamed and last prices, the
// previous day's price, the sparkline and the bars shown for the security.
#pragma once

#include "base/result.hpp"
#include "market/data_source.hpp"
#include "market/market_types.hpp"
#include "market/securities.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace market::security_slots {

using base::Error;
using base::Result;

inline constexpr std::size_t sparklineCapacity = 8;

// Times are Unix seconds. The value-initialised slot is the empty state that a change of the
// market-data network puts every slot back to.
struct SecuritySlot {
    std::optional<double> streamedPrice;
    std::int64_t streamedTime = 0;
    bool streamed = false; // the price came from the venue's stream
    bool live = false;
    std::optional<double> lastPrice;
    std::int64_t lastTime = 0;
    std::optional<double> previousDayPrice;
    std::int64_t previousDayTime = 0;
    std::optional<double> referencePrice; // the base of the rolling 24-hour change
    std::array<double, sparklineCapacity> sparkline{}; // the last daily closes, oldest first
    std::size_t sparklineCount = 0;
    std::vector<market_types::Bar> bars;
    market_types::Timeframe timeframe = market_types::Timeframe::d1;
    data_source::Source source = data_source::Source::sample;
    std::optional<data_source::Source> sourceOverride;
};

// The slots, as many as the registry has securities once ensure has run. They only grow.
class Slots {
public:
    // One slot for each built-in security.
    Slots();

    // Grows to `count` slots, to a capacity of count × 1.5 + 1 when more room is needed; the
    // existing slots keep their contents. `OutOfMemory` changes nothing.
    Result<void> ensure(std::size_t count);

    std::size_t size() const { return slots_.size(); }
    std::size_t capacity() const { return slots_.capacity(); }
    std::span<SecuritySlot> all() { return slots_; }
    std::span<const SecuritySlot> all() const { return slots_; }
    // The slot of a registry index, or null beyond the slots.
    SecuritySlot* at(std::size_t index) { return index < slots_.size() ? &slots_[index] : nullptr; }
    const SecuritySlot* at(std::size_t index) const { return index < slots_.size() ? &slots_[index] : nullptr; }

private:
    std::vector<SecuritySlot> slots_;
};

} // namespace market::security_slots
