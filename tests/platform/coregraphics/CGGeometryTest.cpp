/*
 * Checks which rectangles count as null: in the table it is an infinite x or y of the origin that
 * makes one null, while an infinite size or a huge finite origin does not.
 */
#include <coregraphics/CGGeometry.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(CGGeometry, OnlyARectangleAtInfinityIsNull)
{
    constexpr CGFloat infinity = std::numeric_limits<CGFloat>::infinity();
    // Evaluated at compile time, so CGRectIsNull has to stay constexpr.
    static_assert(CGRectIsNull(CGRectNull));
    struct Case {
        CGRect rect;
        bool null;
    };
    const Case cases[] = {
        {CGRectNull, true},  {CGRectMake(infinity, 0, 10, 10), true}, {CGRectMake(0, infinity, 10, 10), true},
        {CGRectZero, false}, {CGRectMake(1e30f, 1e30f, 0, 0), false}, {CGRectMake(0, 0, infinity, infinity), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.origin.x << ", " << c.rect.origin.y << ", " << c.rect.size.width
                                        << ", " << c.rect.size.height);
        EXPECT_EQ(CGRectIsNull(c.rect), c.null);
    }
    EXPECT_EQ(CGRectNull.size, CGSizeMake(0, 0));
    EXPECT_NE(CGRectNull, CGRectZero);
}

}  // namespace
