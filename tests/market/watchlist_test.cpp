#include "market/watchlist.hpp"

#include "result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace market::watchlist {
namespace {

using testing::FailsWith;
using testing::HoldsValue;
using Items = std::vector<std::uint64_t>;

constexpr std::uint64_t registryCount = 116;

List listOf(const Items& items) {
    List list;
    EXPECT_TRUE(list.appendBatch(items, registryCount));
    return list;
}

TEST(Watchlist, AppendsEachNewIndexOnceAndRemovesListedIndices) {
    enum class Operation { append, remove };
    struct Case {
        Operation operation;
        Items before, batch, after;
        bool changed;
    };
    const Case cases[] = {
        {Operation::append, {1, 2}, {5, 5, 9}, {1, 2, 5, 9}, true},
        {Operation::append, {1, 2}, {2, 1}, {1, 2}, false},
        {Operation::append, {}, {3, 0, 3}, {3, 0}, true},
        {Operation::append, {1, 2}, {}, {1, 2}, false},
        {Operation::remove, {1, 2, 5, 9}, {9, 42}, {1, 2, 5}, true},
        {Operation::remove, {1, 2, 5, 9}, {42}, {1, 2, 5, 9}, false},
        {Operation::remove, {1, 2, 5, 9}, {1, 5, 1}, {2, 9}, true},
        {Operation::remove, {1, 2}, {2, 1}, {}, true},
    };
    for (const Case& test : cases) {
        List list = listOf(test.before);
        const auto changed = test.operation == Operation::append
                                 ? list.appendBatch(test.batch, registryCount)
                                 : list.removeBatch(test.batch, registryCount);
        EXPECT_THAT(changed, HoldsValue(test.changed));
        EXPECT_EQ(list.items(), test.after);
    }
}

TEST(Watchlist, RejectsWholeBatchesBeyondTheRegistry) {
    List list = listOf({1, 2});
    const Items batch = {3, 200};
    EXPECT_THAT(list.appendBatch(batch, registryCount), FailsWith(Error::InvalidIndex));
    EXPECT_THAT(list.removeBatch(batch, registryCount), FailsWith(Error::InvalidIndex));
    EXPECT_THAT(list.appendBatch(defaultItems, 6), FailsWith(Error::InvalidIndex));
    EXPECT_EQ(list.items(), (Items{1, 2}));
}

TEST(Watchlist, RestoresTheSavedArray) {
    struct Case {
        std::string_view saved;
        Items after;
        bool changed;
    };
    const Case cases[] = {
        {R"([3,"AAPL",3,-1,1.0,999,4,116,115])", {3, 4, 115}, true},
        {"[]", {}, true},
        {"[6,5,4,3,2,1,0]", {6, 5, 4, 3, 2, 1, 0}, true}, // order matters
        {"[0,1,2,3,4,5,6]", {0, 1, 2, 3, 4, 5, 6}, false},
        {R"({"watch":[1]})", {0, 1, 2, 3, 4, 5, 6}, false},
        {"null", {0, 1, 2, 3, 4, 5, 6}, false},
        {"[18446744073709551615]", {}, true},
    };
    for (const Case& test : cases) {
        List list;
        ASSERT_TRUE(list.appendBatch(defaultItems, defaultItems.size()));
        const auto value = json::parse(test.saved);
        ASSERT_TRUE(value) << test.saved;
        EXPECT_THAT(list.restoreValue(*value, registryCount), HoldsValue(test.changed)) << test.saved;
        EXPECT_EQ(list.items(), test.after) << test.saved;
    }
}

} // namespace
} // namespace market::watchlist
