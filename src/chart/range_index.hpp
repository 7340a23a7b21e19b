// Summaries of bar ranges for the painter: a pyramid of nodes, each merging sixteen of the level
// below, built once per revision of a series. The extremes of any range cost a few dozen merges
// however many bars it holds, so a frame's work follows the plot width, not the bar count.
#pragma once

#include "market/market_types.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace chart::range_index {

using market::market_types::Bar;

inline constexpr std::size_t fanOut = 16;

// A pyramid over `count` leaves. Node needs a default (empty) value and merge(a, b) with a before
// b; LeafAt(i) gives the node of element i.
template <typename Node>
class Pyramid {
public:
    template <typename LeafAt>
    void build(std::size_t count, LeafAt&& leafAt) {
        count_ = count;
        levels_.clear();
        for (std::size_t below = count; below > 1;) {
            std::vector<Node> level((below + fanOut - 1) / fanOut);
            for (std::size_t j = 0; j < level.size(); ++j) {
                Node node;
                for (std::size_t k = j * fanOut; k < std::min((j + 1) * fanOut, below); ++k)
                    node = merge(node, levels_.empty() ? leafAt(k) : levels_.back()[k]);
                level[j] = node;
            }
            below = level.size();
            levels_.push_back(std::move(level));
        }
    }

    // The merge of elements [first, end) in order: the ragged ends at each level, whole nodes of
    // the coarsest level that fits in between.
    template <typename LeafAt>
    Node query(std::size_t first, std::size_t end, LeafAt&& leafAt) const {
        Node left;
        Node right;
        std::size_t unit = 1; // elements per node at this level; level 0 is the elements themselves
        for (std::size_t level = 0; first < end; ++level) {
            const std::size_t next = unit * fanOut;
            const std::size_t alignedFirst = (first + next - 1) / next * next;
            const std::size_t alignedEnd = end / next * next;
            if (level >= levels_.size() || alignedFirst >= alignedEnd) {
                for (std::size_t at = first; at < end; at += unit)
                    left = merge(left, node(level, at / unit, leafAt));
                break;
            }
            for (std::size_t at = first; at < alignedFirst; at += unit)
                left = merge(left, node(level, at / unit, leafAt));
            Node tail;
            for (std::size_t at = alignedEnd; at < end; at += unit)
                tail = merge(tail, node(level, at / unit, leafAt));
            right = merge(tail, right);
            first = alignedFirst;
            end = alignedEnd;
            unit = next;
        }
        return merge(left, right);
    }

    std::size_t size() const { return count_; }

private:
    template <typename LeafAt>
    Node node(std::size_t level, std::size_t index, LeafAt&& leafAt) const {
        return level == 0 ? leafAt(index) : levels_[level - 1][index];
    }

    std::vector<std::vector<Node>> levels_;
    std::size_t count_ = 0;
};

// The finite extremes of a value series with their indices (the earlier index on ties), and
// whether a gap (a value that is not finite) lies in the range.
struct Extent {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    std::size_t lowestIndex = 0;
    std::size_t highestIndex = 0;
    bool gap = false;

    static Extent of(std::size_t index, double value) {
        if (!std::isfinite(value)) return {.gap = true};
        return {value, value, index, index, false};
    }
    bool empty() const { return !(lowest <= highest); }
};

inline Extent merge(const Extent& a, const Extent& b) {
    Extent out = a;
    if (b.lowest < out.lowest) {
        out.lowest = b.lowest;
        out.lowestIndex = b.lowestIndex;
    }
    if (b.highest > out.highest) {
        out.highest = b.highest;
        out.highestIndex = b.highestIndex;
    }
    out.gap = a.gap || b.gap;
    return out;
}

// Per range of bars: lowest low, highest high, highest close, volume sum and the smallest step
// between consecutive bar times (the step into a bar belongs to that bar).
struct BarNode {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    double highestClose = -std::numeric_limits<double>::infinity();
    double volume = 0;
    std::int64_t smallestStep = std::numeric_limits<std::int64_t>::max();
};

inline BarNode merge(const BarNode& a, const BarNode& b) {
    return {std::min(a.low, b.low), std::max(a.high, b.high), std::max(a.highestClose, b.highestClose),
            a.volume + b.volume, std::min(a.smallestStep, b.smallestStep)};
}

inline BarNode barLeaf(std::span<const Bar> bars, std::size_t i) {
    const Bar& bar = bars[i];
    return {bar.low, bar.high, bar.close, bar.volume,
            i > 0 ? bar.time - bars[i - 1].time : std::numeric_limits<std::int64_t>::max()};
}

} // namespace chart::range_index
