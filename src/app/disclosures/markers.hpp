// The chart-marker cache: the disclosed trades of a security as chart markers, in 32 slots keyed
// by store and security, reused for 60 s and emptied whenever a refresh stored new disclosures.
#pragma once

#include "chart/chart_markers.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace chart::chart {
struct State;
}

namespace app {
struct App;
}

namespace app::congress_markers {

inline constexpr std::size_t slotCount = 32;
inline constexpr std::int64_t freshSeconds = 60;
inline constexpr std::int64_t maxMarkers = 2000;

struct Slot {
    std::uint64_t database = 0; // the store's generation; 0 for a free slot
    std::size_t security = 0;   // registry index
    std::int64_t loadedAt = 0;  // Unix seconds
    std::int64_t lastUsed = 0;
    std::uint64_t load = 0; // rises with every fill, so a chart copies a list once
    std::vector<chart::chart_markers::TradeMarker> markers;
};

struct Cache {
    std::array<Slot, slotCount> slots{};
    std::uint64_t storeRevision = 0; // the store revision the slots were filled under
    std::uint64_t loads = 0;
};

// Hands the chart of `security` its markers: none unless the program runs, the chart shows
// disclosures, the security is an equity or ETF and the store is open.
void bind(App& app, std::size_t security, ::chart::chart::State& state);

// The marker the pointer was over in the chart's last paint, while markers are shown; none
// otherwise.
const chart::chart_markers::TradeMarker* hovered(const ::chart::chart::State& state);

} // namespace app::congress_markers
