/*
 * Checks that a UIColor keeps its four components unclamped, and that equality and hashing go by
 * component value and not by object. Named colours and comparisons run as tables whose row name is
 * printed on failure. UIColorEqual, tried on those rows, then serves with UIColorHash in an
 * unordered_map, where a colour made from a CGColor must find the entry of one made from
 * components. A null CGColor gives a null pointer, not a colour.
 */
#include <uikit/UIColor.h>

#include <cmath>
#include <unordered_map>

#include <gtest/gtest.h>

TEST(UIColor, KeepsComponentsAsGiven)
{
    auto color = UIColor::colorWithRed(1.5f, -0.25f, 0.5f, 2);
    EXPECT_EQ(color->red(), 1.5f);
    EXPECT_EQ(color->green(), -0.25f);
    EXPECT_EQ(color->blue(), 0.5f);
    EXPECT_EQ(color->alpha(), 2);
    const CGFloat* components = CGColorGetComponents(color->CGColor());
    ASSERT_EQ(CGColorGetNumberOfComponents(color->CGColor()), 4u);
    EXPECT_EQ(components[0], 1.5f);
    EXPECT_EQ(components[3], 2);
}

TEST(UIColor, NamedColours)
{
    struct Case {
        const char* name;
        std::shared_ptr<UIColor> color;
        CGFloat red, green, blue, alpha;
    };
    const Case cases[] = {
        {"clear", UIColor::clearColor(), 0, 0, 0, 0},
        {"black", UIColor::blackColor(), 0, 0, 0, 1},
        {"white", UIColor::whiteColor(), 1, 1, 1, 1},
        {"gray", UIColor::grayColor(), 0.5f, 0.5f, 0.5f, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*c.color, UIColor(c.red, c.green, c.blue, c.alpha)) << c.name;
    }
}

TEST(UIColor, EqualAndHashedByComponents)
{
    struct Case {
        const char* what;
        std::shared_ptr<UIColor> a, b;
        bool equal;
    };
    // Two rows rule out the simple ways to compare: zero and minus zero differ in their bytes yet
    // must be equal, and NAN differs from itself under == yet must be equal here.
    const Case cases[] = {
        {"same components", UIColor::colorWithRed(0.2f, 0.4f, 0.6f, 1), UIColor::colorWithRed(0.2f, 0.4f, 0.6f, 1),
         true},
        {"through a CGColor", UIColor::colorWithRed(0.2f, 0.4f, 0.6f, 0.5f),
         UIColor::colorWithCGColor(CGColorCreateRGB(0.2f, 0.4f, 0.6f, 0.5f)), true},
        {"zero and minus zero", UIColor::colorWithRed(0, 0, 0, 1), UIColor::colorWithRed(-0.0f, 0, 0, 1), true},
        {"not a number in both", UIColor::colorWithRed(NAN, 0, 0, 1), UIColor::colorWithRed(NAN, 0, 0, 1), true},
        {"other red", UIColor::colorWithRed(0.2f, 0.4f, 0.6f, 1), UIColor::colorWithRed(0.3f, 0.4f, 0.6f, 1), false},
        {"other alpha", UIColor::blackColor(), UIColor::colorWithRed(0, 0, 0, 0.5f), false},
        {"channels swapped", UIColor::colorWithRed(1, 0, 0, 1), UIColor::colorWithRed(0, 1, 0, 1), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.a && c.b) << c.what;
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal) << c.what;
        EXPECT_EQ(UIColorEqual{}(c.a, c.b), c.equal) << c.what;
        if (c.equal) {
            // Hashes are compared for equal pairs only, since unequal colours may share a hash.
            EXPECT_EQ(c.a->hash(), c.b->hash()) << c.what;
        }
    }
}

TEST(UIColor, ServesAsAMapKey)
{
    std::unordered_map<std::shared_ptr<UIColor>, int, UIColorHash, UIColorEqual> map;
    map[UIColor::colorWithRed(1, 0, 0, 1)] = 1;
    map[UIColor::colorWithRed(0, 0, 1, 1)] = 2;
    // A new object with the components of the first key, so it must find that entry: 1 + 10 gives
    // 11 and the size stays 2. Keys compared by address would make a third entry.
    map[UIColor::colorWithCGColor(CGColorCreateRGB(1, 0, 0, 1))] += 10;

    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map[UIColor::colorWithRed(1, 0, 0, 1)], 11);
}

TEST(UIColor, NoneFromNoColour)
{
    EXPECT_FALSE(UIColor::colorWithCGColor(nullptr));
}
