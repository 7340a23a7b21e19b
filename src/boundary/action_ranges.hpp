// The ranges of local action indices every layer names its controls by: one constant per line of
// action_ids.def, the whole table, and the check that no two ranges share an id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

} // namespace action_range
