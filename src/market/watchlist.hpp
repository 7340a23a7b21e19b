// The watchlist: registry indices in display order, no index twice. Commands add and remove
// batches; the view state keeps it as its "watch" array of integers.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace market::watchlist {

using base::Error;
using base::Result;

// AAPL, MSFT, NVDA, SPY, BTCUSD, ETHUSD and TSLA, before the view state is read.
inline constexpr std::array<std::uint64_t, 7> defaultItems = {0, 1, 2, 3, 4, 5, 6};

class List {
public:
    const std::vector<std::uint64_t>& items() const { return items_; }

    // Appends the indices not yet listed, each at its first mention. Every index must be below
    // `bound` (the registry count), else `InvalidIndex` and nothing changes. True when changed.
    Result<bool> appendBatch(std::span<const std::uint64_t> indices, std::uint64_t bound);
    // Removes the listed indices, keeping the order of the rest; `InvalidIndex` as above.
    Result<bool> removeBatch(std::span<const std::uint64_t> indices, std::uint64_t bound);
    // Replaces the items with the saved "watch" array, keeping only integers below the count
    // and each once; anything but an array changes nothing. True when changed.
    Result<bool> restoreValue(const json::Value& value, std::uint64_t registryCount);

private:
    bool contains(std::uint64_t index) const;

    std::vector<std::uint64_t> items_;
};

} // namespace market::watchlist
