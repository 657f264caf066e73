/*
 * Pins down how PlistValue compares values, gives access to what it holds and describes itself for
 * logs. Equality runs through a table of named pairs, compared in both directions, while the other
 * tests call the accessors and description() directly. Integers, reals and booleans are compared
 * with each other by exact value; a text, date or data never equals a number. A lookup that finds
 * nothing gives a value of kind none, not an error.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <foundation/PlistValue.h>

namespace {

struct EqualityCase {
    // Shown by SCOPED_TRACE on a failure, since the two compared booleans would not tell which row
    // failed.
    const char* name;
    PlistValue a;
    PlistValue b;
    bool equal;
};

TEST(PlistValueTest, EqualityIsByValueAndNumbersMeetAcrossKinds)
{
    // Unlike a plain double, a PlistValue holding this equals itself, so a tree that contains it
    // can still equal its copy.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Booleans take part as 0 and 1, so 2 differs from true although both are nonzero. The largest
    // int64 is 2^63 - 1: cast to a double it would round up to 2^63 and seem equal, and 2^63 does
    // not fit an int64, so a plain cast in either direction cannot decide that row.
    const EqualityCase cases[] = {
        {"integer and real", PlistValue(1), PlistValue(1.0), true},
        {"integer and true", PlistValue(1), PlistValue(true), true},
        {"real and true", PlistValue(1.0), PlistValue(true), true},
        {"zero and false", PlistValue(0), PlistValue(false), true},
        {"two is not true", PlistValue(2), PlistValue(true), false},
        {"real with a fraction", PlistValue(1), PlistValue(1.5), false},
        {"negative zero", PlistValue(0), PlistValue(-0.0), true},
        // A cast would round 2^53 + 1 to the real 2^53 and call them equal.
        {"exact beyond 2^53", PlistValue(std::int64_t{9007199254740993}), PlistValue(9007199254740992.0), false},
        {"exact at 2^53", PlistValue(std::int64_t{9007199254740992}), PlistValue(9007199254740992.0), true},
        {"integer limit and 2^63", PlistValue(std::numeric_limits<std::int64_t>::max()),
         PlistValue(9223372036854775808.0), false},
        {"not a number equals itself", PlistValue(nan), PlistValue(nan), true},
        {"not a number and zero", PlistValue(nan), PlistValue(0), false},
        {"text and number", PlistValue("1"), PlistValue(1), false},
        {"texts", PlistValue("Work"), PlistValue(std::string("Work")), true},
        {"texts differ in case", PlistValue("Work"), PlistValue("work"), false},
        {"none and none", PlistValue(), PlistValue(), true},
        {"none and false", PlistValue(), PlistValue(false), false},
        {"none and empty text", PlistValue(), PlistValue(""), false},
        {"dates", PlistValue(NSDate::dateWithTimeIntervalSinceReferenceDate(5)),
         PlistValue(NSDate::dateWithTimeIntervalSinceReferenceDate(5)), true},
        {"date and its number", PlistValue(NSDate::dateWithTimeIntervalSinceReferenceDate(5)), PlistValue(5), false},
        {"data", PlistValue(NSData{1, 2, 3}), PlistValue(NSData{1, 2, 3}), true},
        {"data differs", PlistValue(NSData{1, 2, 3}), PlistValue(NSData{1, 2}), false},
        {"arrays with numbers of other kinds", PlistValue(NSArray{PlistValue(1), PlistValue("a")}),
         PlistValue(NSArray{PlistValue(1.0), PlistValue("a")}), true},
        {"arrays in another order", PlistValue(NSArray{PlistValue(1), PlistValue(2)}),
         PlistValue(NSArray{PlistValue(2), PlistValue(1)}), false},
        {"empty array and empty dictionary", PlistValue(NSArray{}), PlistValue(NSDictionary{}), false},
        // A calendar identifier read back from a file equals one built afresh.
        {"identifier, type as integer and as real",
         PlistValue(NSDictionary{{"title", PlistValue("Work")}, {"type", PlistValue(1)}}),
         PlistValue(NSDictionary{{"title", PlistValue("Work")}, {"type", PlistValue(1.0)}}), true},
        {"identifier without a title", PlistValue(NSDictionary{{"type", PlistValue(1)}}),
         PlistValue(NSDictionary{{"title", PlistValue("Work")}, {"type", PlistValue(1)}}), false},
        {"identifier of another type", PlistValue(NSDictionary{{"type", PlistValue(1)}}),
         PlistValue(NSDictionary{{"type", PlistValue(0)}}), false},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Asked both ways round, because operands of two kinds could take different paths when
        // swapped.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(PlistValueTest, ObjectForKeyGivesNoneForAMissingKeyOrANonDictionary)
{
    const PlistValue dictionary(NSDictionary{{"showDots", PlistValue(true)}});
    EXPECT_EQ(dictionary.objectForKey("showDots"), PlistValue(true));
    EXPECT_TRUE(dictionary.objectForKey("missing").isNone());
    // None also comes from a value that is no dictionary, so lookups can be chained without
    // testing the kind at each level.
    EXPECT_TRUE(PlistValue("text").objectForKey("showDots").isNone());
    EXPECT_TRUE(PlistValue().objectForKey("").isNone());
    EXPECT_TRUE(objectForKey(NSDictionary{}, "x").isNone());
}

TEST(PlistValueTest, AccessorsGiveTheValueOnlyForItsKind)
{
    PlistValue array(NSArray{PlistValue(1)});
    ASSERT_NE(array.array(), nullptr);
    // array() points into the value itself, so the push changes the value and the next call sees
    // two items.
    array.array()->push_back(PlistValue(2));
    EXPECT_EQ(array.array()->size(), 2u);
    EXPECT_EQ(array.dictionary(), nullptr);
    EXPECT_EQ(array.text(), nullptr);
    EXPECT_TRUE(PlistValue(true).isNumber());
    // A text of digits is not parsed: only the kind decides whether a value is a number.
    EXPECT_FALSE(PlistValue("1").isNumber());
    EXPECT_EQ(PlistValue(std::int64_t{7}).kind(), PlistValue::Kind::Integer);
    EXPECT_EQ(PlistValue::numberWithInt(7), PlistValue(7.0));
    EXPECT_EQ(PlistValue::numberWithBool(true).kind(), PlistValue::Kind::Boolean);
}

TEST(PlistValueTest, DescriptionIsReadableForLogLines)
{
    EXPECT_EQ(PlistValue().description(), "(null)");
    // Booleans print as numbers, so a log line cannot tell true from the integer 1.
    EXPECT_EQ(PlistValue(true).description(), "1");
    EXPECT_EQ(PlistValue(-12).description(), "-12");
    // Reals print without needless digits: 0.1 stays 0.1, and 3.0 loses its fraction and looks
    // like an integer.
    EXPECT_EQ(PlistValue(0.1).description(), "0.1");
    EXPECT_EQ(PlistValue(3.0).description(), "3");
    EXPECT_EQ(PlistValue("plain text").description(), "plain text");
    // Bytes print as hexadecimal in groups of four, so five bytes give one full group and a rest
    // of one.
    EXPECT_EQ(PlistValue(NSData{0, 1, 2, 3, 0xff}).description(), "<00010203 ff>");
    EXPECT_EQ(PlistValue(NSDate::dateWithTimeIntervalSinceReferenceDate(0)).description(), "2001-01-01 00:00:00 +0000");
    EXPECT_EQ(PlistValue(NSArray{}).description(), "()");

    const PlistValue nested(NSDictionary{
        {"title", PlistValue("My \"Work\"")},
        {"type", PlistValue(1)},
        {"list", PlistValue(NSArray{PlistValue("a"), PlistValue(NSDictionary{})})},
    });
    // Keys come out sorted, so list stands before title although it was given last. Each level
    // indents by four spaces; a comma separates array items, and a semicolon ends each dictionary
    // entry. Here a stays bare, while the title is quoted and its inner quotes are escaped.
    EXPECT_EQ(nested.description(), "{\n"
                                    "    list = (\n"
                                    "        a,\n"
                                    "        {}\n"
                                    "    );\n"
                                    "    title = \"My \\\"Work\\\"\";\n"
                                    "    type = 1;\n"
                                    "}");
}

}  // namespace
