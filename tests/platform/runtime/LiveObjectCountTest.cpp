/*
 * Checks a per-name count of living objects that is kept by a member of the counted type.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <runtime/LiveObjectCount.h>

namespace {
struct Counted {
    LiveObjectCount liveCount_{"LiveObjectCountTestCounted"};
};
}  // namespace

TEST(LiveObjectCount, CountsConstructionsCopiesAndDestructions)
{
    EXPECT_EQ(LiveObjectCount::count("LiveObjectCountTestCounted"), 0u);
    EXPECT_EQ(LiveObjectCount::count("LiveObjectCountTestNeverSeen"), 0u);
    {
        auto first = std::make_shared<Counted>();
        std::vector<Counted> copies(3, *first);
        // The original and its three copies.
        EXPECT_EQ(LiveObjectCount::count("LiveObjectCountTestCounted"), 4u);
        Counted assigned;
        // Assignment makes no object: only the construction of assigned takes the count from 4 to
        // 5.
        assigned = *first;
        EXPECT_EQ(LiveObjectCount::count("LiveObjectCountTestCounted"), 5u);
        copies.clear();
        // Clearing removes three, leaving first and assigned.
        EXPECT_EQ(LiveObjectCount::count("LiveObjectCountTestCounted"), 2u);
    }
    EXPECT_EQ(LiveObjectCount::count("LiveObjectCountTestCounted"), 0u);
}
