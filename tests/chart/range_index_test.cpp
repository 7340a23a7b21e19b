#include "chart/range_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace chart::range_index {
namespace {

TEST(RangeIndex, AgreesWithAWalkOverEveryRange) {
    std::mt19937 random{7};
    std::uniform_real_distribution<double> price{1, 100};
    for (const std::size_t count : {0u, 1u, 15u, 16u, 17u, 257u, 5000u}) {
        std::vector<double> values(count);
        for (double& v : values) v = price(random);
        if (count > 40) values[count / 3] = std::numeric_limits<double>::quiet_NaN();
        const auto leaf = [&](std::size_t i) { return Extent::of(i, values[i]); };
        Pyramid<Extent> pyramid;
        pyramid.build(count, leaf);

        std::uniform_int_distribution<std::size_t> at{0, count};
        for (int trial = 0; trial < 300; ++trial) {
            std::size_t first = at(random);
            std::size_t end = at(random);
            if (first > end) std::swap(first, end);
            Extent expected;
            for (std::size_t i = first; i < end; ++i) expected = merge(expected, leaf(i));
            const Extent got = pyramid.query(first, end, leaf);
            ASSERT_EQ(got.gap, expected.gap) << count << " " << first << ".." << end;
            ASSERT_EQ(got.empty(), expected.empty());
            if (expected.empty()) continue;
            ASSERT_EQ(got.lowest, expected.lowest);
            ASSERT_EQ(got.highest, expected.highest);
            ASSERT_EQ(got.lowestIndex, expected.lowestIndex); // the earlier of equal values
            ASSERT_EQ(got.highestIndex, expected.highestIndex);
        }
    }
}

TEST(RangeIndex, SummarisesBars) {
    std::vector<Bar> bars;
    for (std::int64_t i = 0; i < 100; ++i)
        bars.push_back({i * 60 + (i == 50 ? 30 : 0), 5, 6.0 + static_cast<double>(i % 10),
                        1.0 + static_cast<double>(i % 3), 5, 2});
    Pyramid<BarNode> pyramid;
    const auto leaf = [&](std::size_t i) { return barLeaf(bars, i); };
    pyramid.build(bars.size(), leaf);
    const BarNode all = pyramid.query(0, 100, leaf);
    EXPECT_EQ(all.high, 15);
    EXPECT_EQ(all.low, 1);
    EXPECT_EQ(all.volume, 200);
    EXPECT_EQ(all.smallestStep, 30);
    EXPECT_EQ(pyramid.query(51, 100, leaf).smallestStep, 30); // the step into bar 51
    EXPECT_EQ(pyramid.query(52, 100, leaf).smallestStep, 60);
}

} // namespace
} // namespace chart::range_index
