// The replies of the market monitors' requests: a news reply installs its headlines, a curve reply
// moves the fetch through the Treasury's two years and, when those give nothing, the economic-data
// series tenor by tenor. Every failure keeps what the panel showed before and says so.
#pragma once

#include "base/error.hpp"
#include "market/market_panels.hpp"
#include "market/securities.hpp"

#include <cstdint>
#include <string_view>

namespace market::monitor_replies {

// A news reply body above this is refused.
inline constexpr std::size_t maxNewsBytes = std::size_t{4} * 1024 * 1024;
// The economic-data fallback asks for the eleven tenors one after another.
inline constexpr std::uint64_t lastTenor = market_content::tenorCount - 1;

// The reply to the state's request in flight (the caller matched its token). `now` is Unix
// seconds. Answers the error for the status line, or none: `InvalidSelection` for a clock out of
// range (nothing else changes) and `NoBars` when the collected curves could not be installed.
base::Error receive(market_panels::State& state, const securities::Registry& registry, std::int32_t code,
                    std::string_view body, std::int64_t now, const market_panels::ScrollLimit& limit);

} // namespace market::monitor_replies
