/*
 * Shuffles short lists thousands of times and counts the orders that come out, to see that
 * shuffle() favours none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "app/core/NSMutableArrayShuffling.h"

// Every order comes about equally often and no element is lost or doubled.
TEST(Shuffling, EveryOrderIsEquallyLikelyAndTheElementsStay) {
    for (const std::vector<int>& start : {std::vector<int>{1, 2}, std::vector<int>{1, 2, 3}}) {
        SCOPED_TRACE(start.size());
        std::map<std::vector<int>, int> seen;
        const int runs = 6000;
        for (int i = 0; i < runs; ++i) {
            std::vector<int> list = start;
            shuffle(list);
            EXPECT_TRUE(std::is_permutation(list.begin(), list.end(), start.begin()));
            ++seen[list];
        }
        // Two elements have 2 orders and three have 6, so 6000 runs give about 3000 or 1000 of
        // each; the margin is a quarter of that, 750 or 250.
        const int orders = start.size() == 2 ? 2 : 6;
        ASSERT_EQ(static_cast<int>(seen.size()), orders);
        for (const auto& [order, count] : seen)  // far wider than chance strays
            EXPECT_NEAR(count, runs / orders, runs / orders / 4);
    }
    std::vector<int> none;
    shuffle(none);
    EXPECT_TRUE(none.empty());
}
