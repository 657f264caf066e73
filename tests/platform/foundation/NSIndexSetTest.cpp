/*
 * Checks a set of integer indexes: duplicates collapse, iteration ascends, and a search that finds
 * nothing answers NSNotFound.
 */
#include <foundation/NSIndexSet.h>

#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>

namespace {

TEST(NSIndexSet, HoldsDistinctIndexesInAscendingOrder)
{
    NSIndexSet set{3, 0, 3, 7};
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{0, 3, 7}));
    EXPECT_EQ(set.count(), 3u);
    EXPECT_EQ(set.firstIndex(), 0);
    EXPECT_EQ(set.lastIndex(), 7);
    EXPECT_TRUE(set.containsIndex(3));
    EXPECT_FALSE(set.containsIndex(4));
    EXPECT_EQ(NSIndexSet::indexSetWithIndex(0), NSIndexSet{0});
}

TEST(NSIndexSet, AnEmptySetFindsNothing)
{
    EXPECT_EQ(NSNotFound, 2147483647);
    NSIndexSet empty;
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_EQ(empty.firstIndex(), NSNotFound);
    EXPECT_EQ(empty.lastIndex(), NSNotFound);
    // NSNotFound is an ordinary int, so the firstIndex() of an empty set can be passed straight
    // back in.
    EXPECT_FALSE(empty.containsIndex(NSNotFound));
}

TEST(NSIndexSet, WhatIsNoIndexIsLoggedAndLeftOut)
{
    LogCapture log;
    NSIndexSet set = NSIndexSet::indexSetWithIndex(-1);
    set.addIndex(NSNotFound);
    set.addIndex(2);
    EXPECT_EQ(set, NSIndexSet{2});
    // Two refusals, two lines: the -1 given to the factory and the NSNotFound given to addIndex.
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.contains("-1 is no index"));
}

}  // namespace
