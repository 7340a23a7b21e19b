// The small list operations the public stream's files share: its sets are short lists scanned
// in order, and its data lists carry no order, so an entry is removed by moving the last into it.
#pragma once

#include "market/public_stream.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace market::public_stream::lists {

template <typename T>
bool contains(const std::vector<T>& set, const T& value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

template <typename T>
void swapRemove(std::vector<T>& list, std::size_t index) {
    if (index + 1 != list.size()) list[index] = std::move(list.back());
    list.pop_back();
}

template <typename T>
Result<void> append(std::vector<T>& list, T value) {
    try {
        list.push_back(std::move(value));
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    return {};
}

template <typename T>
Result<void> copyInto(std::vector<T>& target, const std::vector<T>& source) {
    try {
        target = source;
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    return {};
}

inline std::optional<std::string_view> contractOf(const Registry& registry, std::uint64_t security) {
    const securities::Symbol* record = registry.at(security);
    if (!record || !record->contract) return std::nullopt;
    return record->contract;
}

} // namespace market::public_stream::lists
