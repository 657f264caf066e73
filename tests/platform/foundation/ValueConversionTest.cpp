/*
 * Fixes the results of reading stored texts and numbers as bool, int, 64-bit integer, float and
 * double. Texts run through the free conversions and again through a PlistValue holding the same
 * text, so the two routes cannot drift apart. Values of other kinds go through PlistValue alone.
 * Both tables hold one input per row with all its expected results, and results beyond an integer
 * type's range are expected to stop at its limits.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <foundation/PlistValue.h>
#include <foundation/ValueConversion.h>

namespace {

// These limits are the expected results for input out of range: 2147483648 as an int gives kIntMax
// and does not wrap round to a negative number.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// One text with its four results. They need not agree: "1e3" is 1 as an integer, since reading
// stops at the letter, but 1000 as a double. The bool goes by the characters and not by the
// numeric value, so "0.5" is false and "1e-400" is true although its double is 0.
struct TextCase {
    const char* text;
    bool boolValue;
    int intValue;
    std::int64_t integerValue;
    double doubleValue;
};

// Each text through every conversion, as the preferences readers see them.
const TextCase kTextCases[] = {
    {"12 entries", true, 12, 12, 12},
    {"YES", true, 0, 0, 0},
    {"yes", true, 0, 0, 0},
    {"no", false, 0, 0, 0},
    {"NO", false, 0, 0, 0},
    {"true", true, 0, 0, 0},
    {"T", true, 0, 0, 0},
    {"false", false, 0, 0, 0},
    {" -0.75", false, 0, 0, -0.75},
    {"1e3", true, 1, 1, 1000},
    {"1E-2x", true, 1, 1, 0.01},
    {"1e", true, 1, 1, 1},  // an exponent without digits is not read
    {".5", false, 0, 0, 0.5},
    {"5.", true, 5, 5, 5},
    {"-.5e1", false, 0, 0, -5},
    {"+7", true, 7, 7, 7},
    {"-7", true, -7, -7, -7},
    {"--7", false, 0, 0, 0},
    {"+-7", false, 0, 0, 0},
    {"0", false, 0, 0, 0},
    {"000", false, 0, 0, 0},
    {"0009", true, 9, 9, 9},
    {"-0001", true, -1, -1, -1},
    {"00y", true, 0, 0, 0},  // leading zeros are passed over before the letter
    {"0.5", false, 0, 0, 0.5},
    {"  \t\n 42", true, 42, 42, 42},
    {"\xC2\xA0"
     "42",
     true, 42, 42, 42},  // no-break space is white space
    {"\xE2\x80\xA8"
     "42",
     true, 42, 42, 42},  // so is the line separator
    {"x42", false, 0, 0, 0},
    {"", false, 0, 0, 0},
    {"   ", false, 0, 0, 0},
    {"- 5", false, 0, 0, 0},
    {"2147483647", true, kIntMax, 2147483647, 2147483647},
    {"2147483648", true, kIntMax, 2147483648LL, 2147483648.0},
    {"-2147483649", true, kIntMin, -2147483649LL, -2147483649.0},
    {"9223372036854775807", true, kIntMax, kInt64Max, 9223372036854775807.0},
    {"9223372036854775808", true, kIntMax, kInt64Max, 9223372036854775808.0},
    {"-9223372036854775808", true, kIntMin, kInt64Min, -9223372036854775808.0},
    {"-9223372036854775809", true, kIntMin, kInt64Min, -9223372036854775809.0},
    {"99999999999999999999999999", true, kIntMax, kInt64Max, 1e26},
    {"1e400", true, 1, 1, HUGE_VAL},
    {"-1e400", true, -1, -1, -HUGE_VAL},
    {"1e-400", true, 1, 1, 0},
    {"inf", false, 0, 0, 0},  // the platform reads no words as numbers
    {"nan", false, 0, 0, 0},
    {"0x1A", false, 0, 0, 0},
    {"3,5", true, 3, 3, 3},  // the decimal mark is always a full stop
};

TEST(ValueConversionTest, TextsConvertAsThePlatformReadsThem)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(ValueConversion::boolValue(c.text), c.boolValue);
        EXPECT_EQ(ValueConversion::intValue(c.text), c.intValue);
        EXPECT_EQ(ValueConversion::integerValue(c.text), c.integerValue);
        // An exact comparison is meant here, because the expected literal and the parsed text
        // should round to the same double.
        EXPECT_EQ(ValueConversion::doubleValue(c.text), c.doubleValue);
        // The expected float is derived from the double column, which holds for texts where
        // rounding twice gives the same float as rounding once. A text where the two differ has
        // its own test below.
        EXPECT_EQ(ValueConversion::floatValue(c.text), static_cast<float>(c.doubleValue));

        // A text inside a value converts the same way.
        const PlistValue value(c.text);
        EXPECT_EQ(value.boolValue(), c.boolValue);
        EXPECT_EQ(value.intValue(), c.intValue);
        EXPECT_EQ(value.integerValue(), c.integerValue);
        EXPECT_EQ(value.doubleValue(), c.doubleValue);
    }
}

TEST(ValueConversionTest, FloatValueReadsTheTextItselfNotTheRoundedDouble)
{
    // Rounded once to float; going through double first would round twice.
    EXPECT_EQ(ValueConversion::floatValue("1.00000005960464477539062500001"),
              std::strtof("1.00000005960464477539062500001", nullptr));
    // The largest float is about 3.4e38, so 1e39 overflows to infinity although a double holds it
    // easily.
    EXPECT_EQ(ValueConversion::floatValue("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ValueConversion::floatValue("20"), 20.0f);
}

TEST(ValueConversionTest, AVeryLongRunOfDigitsSaturatesWithoutSlowingDown)
{
    // Far more digits than any integer type holds, so the limit has to be applied while reading,
    // before an accumulated value can overflow.
    const std::string digits(100000, '9');
    EXPECT_EQ(ValueConversion::intValue(digits), kIntMax);
    EXPECT_EQ(ValueConversion::integerValue("-" + digits), kInt64Min);
    EXPECT_EQ(ValueConversion::doubleValue(digits), HUGE_VAL);
}

// Like TextCase, but the input is a finished PlistValue, and the name labels the row in failure
// messages.
struct NumberCase {
    const char* name;
    PlistValue value;
    bool boolValue;
    int intValue;
    std::int64_t integerValue;
    double doubleValue;
};

TEST(ValueConversionTest, NumbersAndOtherKindsConvert)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Reals are cut towards zero, so 2.9 gives 2 and -0.75 gives 0, yet their bool is true for
    // anything but zero, unlike the text "0.5". The row for 2^63 is one above kInt64Max; casting
    // such a double is undefined in C++, so the range must be checked before the cast. Dates, data
    // and containers give false and 0 even when they are not empty.
    const NumberCase cases[] = {
        {"true", PlistValue(true), true, 1, 1, 1},
        {"false", PlistValue(false), false, 0, 0, 0},
        {"integer 1", PlistValue(1), true, 1, 1, 1},
        {"integer 0", PlistValue(0), false, 0, 0, 0},
        {"integer -3", PlistValue(-3), true, -3, -3, -3},
        {"integer above 32 bits", PlistValue(std::int64_t{5000000000}), true, kIntMax, 5000000000, 5e9},
        {"integer below 32 bits", PlistValue(std::int64_t{-5000000000}), true, kIntMin, -5000000000, -5e9},
        {"real 0.2", PlistValue(0.2), true, 0, 0, 0.2},
        {"real -0.75", PlistValue(-0.75), true, 0, 0, -0.75},
        {"real 2.9", PlistValue(2.9), true, 2, 2, 2.9},
        {"real 0", PlistValue(0.0), false, 0, 0, 0},
        {"real 1e300", PlistValue(1e300), true, kIntMax, kInt64Max, 1e300},
        {"real -1e300", PlistValue(-1e300), true, kIntMin, kInt64Min, -1e300},
        {"real 2^63", PlistValue(9223372036854775808.0), true, kIntMax, kInt64Max, 9223372036854775808.0},
        {"none", PlistValue(), false, 0, 0, 0},
        {"date", PlistValue(NSDate::dateWithTimeIntervalSinceReferenceDate(100)), false, 0, 0, 0},
        {"data", PlistValue(NSData{1, 2}), false, 0, 0, 0},
        {"array", PlistValue(NSArray{PlistValue(1)}), false, 0, 0, 0},
        {"dictionary", PlistValue(NSDictionary{{"a", PlistValue(1)}}), false, 0, 0, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.boolValue(), c.boolValue);
        EXPECT_EQ(c.value.intValue(), c.intValue);
        EXPECT_EQ(c.value.integerValue(), c.integerValue);
        EXPECT_EQ(c.value.doubleValue(), c.doubleValue);
    }

    // Kept out of the table because NaN is unequal to itself, so an equality check on its double
    // could not pass.
    const PlistValue notANumber(nan);
    EXPECT_EQ(notANumber.intValue(), 0);
    EXPECT_EQ(notANumber.integerValue(), 0);
    EXPECT_TRUE(std::isnan(notANumber.floatValue()));
    // Too large for a float, and the result is infinity with the sign kept, not the largest finite
    // float.
    EXPECT_EQ(PlistValue(1e300).floatValue(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(PlistValue(-1e300).floatValue(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(PlistValue(17.5).floatValue(), 17.5f);
}

}  // namespace
