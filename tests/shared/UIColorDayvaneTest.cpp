/*
 * Feeds texts to the hex colour parser and checks either the exact channels or a null result, then
 * checks that copying a colour gives an equal but separate object. The parser cases are a table
 * run through one parameterized test.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <shared/UIColor+Dayvane.h>

namespace {

// Red alone decides whether a colour is expected; green and blue are dereferenced once it is set,
// so a case must give all three or none.
struct HexCase {
    const char* text;
    std::optional<unsigned> red, green, blue;  // none: no colour
};

// GoogleTest finds this by the argument's type and shows the text in failure messages instead of
// raw bytes.
void PrintTo(const HexCase& c, std::ostream* out)
{
    *out << "\"" << c.text << "\"";
}

class ColorWithHexStringTest : public testing::TestWithParam<HexCase> {};

TEST_P(ColorWithHexStringTest, ReadsOrRefuses)
{
    const HexCase& c = GetParam();
    auto color = dayvane::colorWithHexString(c.text);
    if (!c.red) {
        EXPECT_EQ(color, nullptr);
        return;
    }
    ASSERT_NE(color, nullptr);
    EXPECT_FLOAT_EQ(color->red(), static_cast<float>(*c.red) / 255.0f);
    EXPECT_FLOAT_EQ(color->green(), static_cast<float>(*c.green) / 255.0f);
    EXPECT_FLOAT_EQ(color->blue(), static_cast<float>(*c.blue) / 255.0f);
    EXPECT_FLOAT_EQ(color->alpha(), 1.0f);
}

std::string caseName(const testing::TestParamInfo<HexCase>& info)
{
    // Test names may not contain characters such as "#" or spaces, so the index stands in for the
    // text.
    return "case" + std::to_string(info.index);
}

// Six characters must remain after trimming and the prefixes. "0X#FF8000" leaves FF8000, while
// "#0XFF8000" loses just the "#" and still has eight. In "12345G" the last pair is "5G", which
// reads as 5.
INSTANTIATE_TEST_SUITE_P(Texts, ColorWithHexStringTest,
                         testing::Values(HexCase{"#FF8000", 255, 128, 0}, HexCase{"ff8000", 255, 128, 0},
                                         HexCase{"0xff8000", 255, 128, 0}, HexCase{" FF8000\n", 255, 128, 0},
                                         HexCase{"\t#ff8000 \r\n", 255, 128, 0}, HexCase{"0X#FF8000", 255, 128, 0},
                                         // the "#" test runs after the "0X" test, never before it
                                         HexCase{"#0XFF8000", std::nullopt, {}, {}},
                                         HexCase{"#FFF", std::nullopt, {}, {}},
                                         HexCase{"FF80001", std::nullopt, {}, {}}, HexCase{"", std::nullopt, {}, {}},
                                         HexCase{"0x#FFF", std::nullopt, {}, {}},
                                         // a pair's scan stops at its first non-digit
                                         HexCase{"12345G", 0x12, 0x34, 5}, HexCase{"1G34F0", 1, 0x34, 0xF0},
                                         HexCase{"000000", 0, 0, 0}, HexCase{"FFFFFF", 255, 255, 255},
                                         // three characters of six bytes are too short, not six digits
                                         HexCase{"\xC3\x84\xC3\x84\xC3\x84", std::nullopt, {}, {}}),
                         caseName);

TEST(CopyWithZoneTest, GivesAnEqualColourOfItsOwn)
{
    auto original = UIColor::colorWithRed(0.25f, 0.5f, 0.75f, 0.5f);
    auto copy = dayvane::copyWithZone(*original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), original.get());
    EXPECT_TRUE(copy->isEqual(*original));
    // Equal colours must hash alike, or hashed lookups would miss the copy.
    EXPECT_EQ(copy->hash(), original->hash());
}

}  // namespace
