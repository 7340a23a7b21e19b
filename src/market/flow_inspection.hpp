// A request to inspect a window of recorded order flow (what the flow cursor asks for): the
// contract, the window [from, to) with a selected instant inside it, and an optional price band.
#pragma once

#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace market::flow_inspection {

struct FlowInspection {
    std::string contract;
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
    std::uint64_t selected_ms = 0;
    std::optional<double> price_low;
    std::optional<double> price_high;
    bool network = false; // live
};

// `InvalidFlowIdentity` for an unusable contract; `InvalidInspectionWindow` unless
// 1 <= from <= selected < to <= the last millisecond of year 9999; `InvalidInspectionPrice` unless
// both prices are absent, or both finite with 0 <= low < high.
base::Result<void> validate(const FlowInspection& request);

} // namespace market::flow_inspection
