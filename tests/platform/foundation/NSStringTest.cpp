/*
 * Fixes the exact results of the string helpers: splitting, trimming, upper case, prefix and
 * comparison, percent encoding and formatting. Strings hold UTF-8, and characters outside ASCII
 * are often spelled as bytes so that the expected result is unmistakable. Formatting is tested in
 * two ways: a table passes ready-made argument lists to format(), which lets each row have its own
 * number and types, while stringWithFormat() takes plain typed values.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSDate.h>
#include <foundation/NSLocale.h>
#include <foundation/NSString.h>
#include <foundation/PlistValue.h>

namespace {

using Parts = std::vector<std::string>;

TEST(NSStringTest, SplittingKeepsEveryEmptyPart)
{
    EXPECT_EQ(NSString::componentsSeparatedByString("255 0 0", " "), (Parts{"255", "0", "0"}));
    // The number of parts is the number of separators plus one: two spaces give three parts, the
    // middle one empty. Callers that read parts by position depend on this.
    EXPECT_EQ(NSString::componentsSeparatedByString("255  0", " "), (Parts{"255", "", "0"}));
    EXPECT_EQ(NSString::componentsSeparatedByString("255 0 0 ", " "), (Parts{"255", "0", "0", ""}));
    EXPECT_EQ(NSString::componentsSeparatedByString(" a", " "), (Parts{"", "a"}));
    // Even an empty text gives one part, so the result has a first element.
    EXPECT_EQ(NSString::componentsSeparatedByString("", " "), (Parts{""}));
    EXPECT_EQ(NSString::componentsSeparatedByString("red", " "), (Parts{"red"}));
    EXPECT_EQ(NSString::componentsSeparatedByString("a::b::", "::"), (Parts{"a", "b", ""}));
    // An empty separator splits nowhere, and the text comes back whole.
    EXPECT_EQ(NSString::componentsSeparatedByString("abc", ""), (Parts{"abc"}));
}

TEST(NSStringTest, TrimmingTakesUnicodeWhiteSpaceAndLineBreaksAtBothEnds)
{
    EXPECT_EQ(NSString::stringByTrimmingWhitespaceAndNewlines("  a b \t\r\n"), "a b");
    EXPECT_EQ(NSString::stringByTrimmingWhitespaceAndNewlines("\xC2\xA0x\xE2\x80\xA8\xE3\x80\x80"),
              "x");  // NBSP, LS, ideographic space
    EXPECT_EQ(NSString::stringByTrimmingWhitespaceAndNewlines("\xC2\x85"
                                                              "x"),
              "x");  // next line
    EXPECT_EQ(NSString::stringByTrimmingWhitespaceAndNewlines(" \n "), "");
    // The byte FF cannot occur in UTF-8. It counts as neither space nor end of text, so the blanks
    // between the two bytes are inside the text and stay.
    EXPECT_EQ(NSString::stringByTrimmingWhitespaceAndNewlines("\xFF x \xFF"), "\xFF x \xFF");  // bad bytes stay
}

TEST(NSStringTest, UpperCaseFollowsTheDeviceLocale)
{
    {
        CurrentLocaleGuard locale("de_DE");
        // One character can become two: ß turns into SS, so the result need not have as many
        // characters as the input.
        EXPECT_EQ(NSString::uppercaseString("straße"), "STRASSE");
        EXPECT_EQ(NSString::uppercaseString("mittwoch, 18. dez."), "MITTWOCH, 18. DEZ.");
    }
    {
        CurrentLocaleGuard locale("tr_TR");
        EXPECT_EQ(NSString::uppercaseString("istanbul"), "\xC4\xB0STANBUL");
    }
    CurrentLocaleGuard locale("en_US");
    EXPECT_EQ(NSString::uppercaseString("istanbul"), "ISTANBUL");
    EXPECT_EQ(NSString::uppercaseString(""), "");
}

TEST(NSStringTest, PrefixAndComparisonAreLiteral)
{
    EXPECT_TRUE(NSString::hasPrefix("Current Color Title", "Current Color"));
    EXPECT_FALSE(NSString::hasPrefix("current color", "Current Color"));
    EXPECT_FALSE(NSString::hasPrefix("Current", "Current Color"));
    // This differs from std::string, where an empty prefix matches any text.
    EXPECT_FALSE(NSString::hasPrefix("anything", ""));  // as on the platform

    // W has the value 87 and h has 104, so the order is not that of a dictionary.
    EXPECT_EQ(NSString::compare("Work", "home"), NSOrderedAscending);  // capitals first
    EXPECT_EQ(NSString::compare("home", "Work"), NSOrderedDescending);
    EXPECT_EQ(NSString::compare("Work", "Work"), NSOrderedSame);
    EXPECT_EQ(NSString::compare("Wor", "Work"), NSOrderedAscending);
    EXPECT_EQ(NSString::compare("z", "\xC3\xA9"), NSOrderedAscending);  // by character value: U+00E9 after "z"
    // U+FF21 against U+1F600. By code point the first is smaller; by UTF-16 units it would be the
    // larger, since the second begins with the surrogate D83D.
    EXPECT_EQ(NSString::compare("\xEF\xBC\xA1", "\xF0\x9F\x98\x80"), NSOrderedAscending);
}

TEST(NSStringTest, PercentEncodingLeavesOnlyUnreservedCharactersInAQueryValue)
{
    const struct {
        // A std::string and not a char pointer, because one row contains a zero byte, where a C
        // string would end. That row gives its length of 3 for the same reason.
        std::string text;
        std::string encoded;
    } cases[] = {
        {"Dayvane", "Dayvane"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"pay@example.org", "pay%40example.org"},
        {"a&b=c", "a%26b%3Dc"},  // a value must not start another key
        {"x+y z#f/g?", "x%2By%20z%23f%2Fg%3F"},
        {"Jos\xC3\xA9", "Jos%C3%A9"},  // UTF-8 byte by byte
        {std::string("\0\n\x7f", 3), "%00%0A%7F"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSString::stringByAddingPercentEncodingForQueryValue(c.text), c.encoded) << c.text;
}

// An object for %@, which prints what description() returns. It is passed both by value and as an
// empty shared pointer, which prints as (null).
struct Described {
    std::string description() const { return "<described>"; }
};

struct FormatCase {
    const char* pattern;
    std::vector<NSString::FormatArgument> arguments;
    const char* expected;
};

TEST(NSStringTest, FormatFollowsPrintfWithObjects)
{
    using NSString::formatArgument;
    // The directive decides how a value is read: -1 becomes 4294967295 under %u, but the full
    // 64-bit maximum under %lu. Where a star stands, the width or precision is taken from the list
    // before the value: in the row with three stars, 4 and 1 give a one padded to four places, 3
    // and 2 give a two padded on the right, and 1 and 1.25 give 1.2. Widths and precisions of
    // texts count characters, so é, two bytes long, gets three blanks to fill four places.
    const FormatCase cases[] = {
        {"Initializing Dayvane %s", {formatArgument("3.0.2")}, "Initializing Dayvane 3.0.2"},
        {"%d entries", {formatArgument(12)}, "12 entries"},
        {"%i|%5d|%-5d|%05d|%+d",
         {formatArgument(1), formatArgument(42), formatArgument(42), formatArgument(-42), formatArgument(7)},
         "1|   42|42   |-0042|+7"},
        {"%ld %lld", {formatArgument(5000000000LL), formatArgument(-5000000000LL)}, "5000000000 -5000000000"},
        {"%u %lu", {formatArgument(-1), formatArgument(-1)}, "4294967295 18446744073709551615"},
        {"%x %X %#x %08x",
         {formatArgument(255), formatArgument(255), formatArgument(255), formatArgument(255)},
         "ff FF 0xff 000000ff"},
        {"%f %.2f %8.3f %g %g",
         {formatArgument(1.5), formatArgument(2.346), formatArgument(3.14159), formatArgument(0.0001),
          formatArgument(1e20)},
         "1.500000 2.35    3.142 0.0001 1e+20"},
        {"%.1f", {formatArgument(2)}, "2.0"},  // an integer where a real is wanted
        {"%d", {formatArgument(2.9)}, "2"},
        {"%@ and %@", {formatArgument(std::string("text")), formatArgument(Described{})}, "text and <described>"},
        {"%@", {formatArgument(PlistValue(7))}, "7"},
        {"%@", {formatArgument(std::shared_ptr<Described>())}, "(null)"},
        {"%s", {formatArgument(static_cast<const char*>(nullptr))}, "(null)"},
        {"%@", {formatArgument(NSDate::dateWithTimeIntervalSinceReferenceDate(0))}, "2001-01-01 00:00:00 +0000"},
        {"[%5s|%-5s|%.2s]", {formatArgument("ab"), formatArgument("ab"), formatArgument("abc")}, "[   ab|ab   |ab]"},
        {"[%4s|%.1s]", {formatArgument("é"), formatArgument("éa")}, "[   é|é]"},  // characters, not bytes
        {"%d%%", {formatArgument(50)}, "50%"},
        {"%d and %d", {formatArgument(1)}, "1 and "},  // no argument left: nothing
        {"%y %", {}, "%y %"},  // no directive: as written
        {"%2$@ %1$@", {formatArgument("a"), formatArgument("b")}, "b a"},
        {"%*d|%-*d|%.*f",
         {formatArgument(4), formatArgument(1), formatArgument(3), formatArgument(2), formatArgument(1),
          formatArgument(1.25)},
         "   1|2  |1.2"},
        {"%c", {formatArgument(0xE9)}, "é"},
        {"%d", {formatArgument("12")}, "12"},  // a text where a number is wanted is shown as it is
        {"no directives", {formatArgument(1)}, "no directives"},
    };
    for (const FormatCase& c : cases) {
        // Names the pattern when a row fails, since the failing line is the same for all rows.
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(NSString::format(c.pattern, c.arguments), c.expected);
    }
}

TEST(NSStringTest, HugeWidthsAndPrecisionsAreCapped)
{
    // The width is cut to 1024, so a pattern cannot demand a gigabyte of blanks; one digit plus
    // padding fills it exactly.
    EXPECT_EQ(NSString::stringWithFormat("%999999999d", 1).size(), 1024u);
    // The digit and the point come on top of the decimals, so the bound leaves some room above
    // 1024.
    EXPECT_LE(NSString::stringWithFormat("%.999999999f", 1.0).size(), 1100u);
    // This width is too large for a signed 64-bit integer, so reading its digits must not wrap
    // round to some small or negative number.
    EXPECT_EQ(NSString::stringWithFormat("%99999999999999999999s", "x").size(), 1024u);
}

TEST(NSStringTest, StringWithFormatTakesTypedArguments)
{
    const std::string version = "3.0.2";
    // C's printf could not take a std::string for %s; here each argument carries its type along.
    EXPECT_EQ(NSString::stringWithFormat("Initializing Dayvane %s", version), "Initializing Dayvane 3.0.2");
    EXPECT_EQ(NSString::stringWithFormat("%d of %u", 3, 4u), "3 of 4");
    EXPECT_EQ(NSString::stringWithFormat("%@", std::string_view("view")), "view");
}

}  // namespace
