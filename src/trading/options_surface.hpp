// The option surface: option instrument names read into strike, expiry and side, and the venue's
// instrument list turned into the visible grid of the volatility view: which expiries and strikes
// are shown and which instrument sits in each cell. A fixed-size value, cheap to rebuild per draw.
#pragma once

#include "base/result.hpp"
#include "trading/crypto_model/market.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace trading::options_surface {

using base::Error;
using base::Result;

inline constexpr std::size_t maxExpiries = 60;
inline constexpr std::size_t maxShownExpiries = 4;
inline constexpr std::size_t maxShownStrikes = 20;
inline constexpr std::size_t maxStrikes = 1024;

enum class OptionSide : std::uint8_t { calls, puts };

struct OptionName {
    double strike = 0;
    std::uint32_t expiry = 0; // year x 10000 + month x 100 + day
    bool put = false;
};

// "ETH-YYYYMMDD-<strike>-C" or "-P": a real calendar day from 2000-01-01 to 2200-12-31 and a
// positive decimal strike. `InvalidOption` otherwise.
Result<OptionName> parse(std::string_view name);

struct SurfaceCell {
    std::uint64_t marketIndex = 0; // position in the market list passed to build
    bool present = false;
};

struct OptionSurface {
    std::uint64_t expiryCount = 0;
    std::uint64_t shownExpiryCount = 0;
    std::uint64_t expiryStart = 0;
    std::array<double, maxShownStrikes> strikes{};
    std::uint64_t shownStrikeCount = 0;
    std::uint64_t totalStrikes = 0;
    std::uint64_t strikeStart = 0;
    // Row = shown strike, column = shown expiry.
    std::array<std::array<SurfaceCell, maxShownExpiries>, maxShownStrikes> cells{};
    std::array<std::uint32_t, maxExpiries> expiries{};
    std::array<std::uint32_t, maxShownExpiries> shownExpiries{};
    bool truncated = false;
};

// The grid of active options of one side. Never fails: other markets are skipped; more than 60
// expiries (the nearest survive) or 1024 strikes set `truncated`.
OptionSurface build(std::span<const crypto_model::Market> markets, OptionSide side, std::uint64_t expiryOffset,
                    std::uint64_t strikeOffset, std::uint64_t rowsWanted);

} // namespace trading::options_surface
