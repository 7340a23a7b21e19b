#include "market/watchlist.hpp"

#include <algorithm>
#include <new>

namespace market::watchlist {
namespace {

bool allBelow(std::span<const std::uint64_t> indices, std::uint64_t bound) {
    return std::ranges::all_of(indices, [bound](std::uint64_t index) { return index < bound; });
}

bool has(std::span<const std::uint64_t> indices, std::uint64_t index) {
    return std::ranges::find(indices, index) != indices.end();
}

} // namespace

bool List::contains(std::uint64_t index) const { return has(items_, index); }

Result<bool> List::appendBatch(std::span<const std::uint64_t> indices, std::uint64_t bound) try {
    if (!allBelow(indices, bound)) return base::fail(Error::InvalidIndex);
    std::size_t added = 0;
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (!contains(indices[i]) && !has(indices.first(i), indices[i])) ++added;
    if (added == 0) return false;

    items_.reserve(items_.size() + added);
    for (const std::uint64_t index : indices)
        if (!contains(index)) items_.push_back(index);
    return true;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

Result<bool> List::removeBatch(std::span<const std::uint64_t> indices, std::uint64_t bound) try {
    if (!allBelow(indices, bound)) return base::fail(Error::InvalidIndex);
    const auto removed = std::ranges::count_if(items_, [&](std::uint64_t item) { return has(indices, item); });
    if (removed == 0) return false;

    std::vector<std::uint64_t> kept;
    kept.reserve(items_.size() - static_cast<std::size_t>(removed));
    std::ranges::copy_if(items_, std::back_inserter(kept), [&](std::uint64_t item) { return !has(indices, item); });
    items_ = std::move(kept);
    return true;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

Result<bool> List::restoreValue(const json::Value& value, std::uint64_t registryCount) try {
    const json::Array* array = value.asArray();
    if (!array) return false;

    // Saved by an older registry or edited by hand: what no longer names a security is dropped.
    std::vector<std::uint64_t> kept;
    for (const json::Value& element : *array) {
        const std::int64_t* index = element.asInteger();
        if (!index || *index < 0) continue;
        const auto candidate = static_cast<std::uint64_t>(*index);
        if (candidate < registryCount && !has(kept, candidate)) kept.push_back(candidate);
    }
    if (kept == items_) return false;
    items_ = std::move(kept);
    return true;
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

} // namespace market::watchlist
