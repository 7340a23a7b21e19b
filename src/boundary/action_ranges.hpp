// The ranges of local action indices every layer names its controls by: one constant per line of
// action_ids.def, the whole table, the check that no two ranges share an id, and the typed way a
// feature turns the enumerator of one of its controls into that control's id.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace action_range {

// Local indices first to last, both included.
struct Range {
    std::int32_t first = 0;
    std::int32_t last = 0;
    constexpr bool contains(std::int32_t local) const { return local >= first && local <= last; }
    constexpr bool overlaps(Range other) const { return first <= other.last && other.first <= last; }
    // The id `offset` places after the first; an offset past the range does not compile.
    consteval std::int32_t at(std::int32_t offset) const {
        if (offset < 0 || first + offset > last) throw "action id outside its range";
        return first + offset;
    }
    // The ids `from` to `to` places after the first; a part reaching past the range does not compile.
    consteval Range part(std::int32_t from, std::int32_t to) const {
        if (from > to) throw "empty part of an action range";
        return {at(from), at(to)};
    }
    // The one id `offset` places after the first, as a range.
    consteval Range single(std::int32_t offset) const { return part(offset, offset); }
};

#define QIV_ACTION_RANGE(name, first, last, route) inline constexpr Range name{first, last};
#include "boundary/action_ids.def"
#undef QIV_ACTION_RANGE

inline constexpr std::array all = {
#define QIV_ACTION_RANGE(name, first, last, route) name,
#include "boundary/action_ids.def"
#undef QIV_ACTION_RANGE
};

// Each range is well formed and no two share an id.
constexpr bool disjoint() {
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].first > all[i].last) return false;
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (all[i].overlaps(all[j])) return false;
    }
    return true;
}
static_assert(disjoint(), "two action ranges share an id");

// A feature's controls are an enum class of offsets from the first of its range, and the feature
// names that range beside it, found by argument-dependent lookup, so an enumerator cannot be read
// against another feature's range:
//
//     enum class Item : std::int32_t { resetView = 0, logScale = 40 };
//     constexpr action_range::Range rangeOf(Item) { return action_range::chartMenuHigh; }
template <typename T>
concept Offset = std::is_scoped_enum_v<T> && std::is_same_v<std::underlying_type_t<T>, std::int32_t> &&
                 requires(T control) {
                     { rangeOf(control) } -> std::same_as<Range>;
                 };

// The id of a feature's control; an enumerator past the feature's range does not compile.
template <Offset T>
consteval std::int32_t id(T control) {
    return rangeOf(control).at(std::to_underlying(control));
}

// The ids of a feature's controls `from` to `to`, both included.
template <Offset T>
consteval Range ids(T from, T to) {
    return rangeOf(from).part(std::to_underlying(from), std::to_underlying(to));
}

// The one id of a feature's control, as a range.
template <Offset T>
consteval Range ids(T control) {
    return ids(control, control);
}

// The ids of `count` rows, one each, from a feature's control `first` on; rows reaching past the
// range do not compile.
template <Offset T>
consteval Range rows(T first, std::int32_t count) {
    return rangeOf(first).part(std::to_underlying(first), std::to_underlying(first) + count - 1);
}

} // namespace action_range
