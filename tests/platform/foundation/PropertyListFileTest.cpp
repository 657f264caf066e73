/*
 * Runs PropertyListFile against real files in a temporary folder that stands in as the device
 * root. The fixture makes the folder and the root guard for each test. Helpers build XML as text
 * and binary files through BinaryPlistBuilder; readBack then gives the result of a read, while
 * expectRefused demands none and one log line with the reason. The tests cover round trips,
 * malformed input, limits on size, depth and count, and what is on disk after a write succeeds or
 * fails. Where a LogCapture is declared matters, as it decides which calls its lines are counted
 * for.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>

#include "BinaryPlistBuilder.h"
#include "support/TemporaryDirectory.h"

namespace fs = std::filesystem;
using B = BinaryPlistBuilder;

namespace {

// A device path, not a host path: PropertyListFile takes it as it is, while the helpers drop its
// leading slash to reach the real file below the temporary folder.
const std::string kPreferences = "/User/Library/Preferences/com.brindlework.Dayvane.plist";

std::string xmlDocument(const std::string& body)
{
    // The line breaks around the body put white space between elements, which the reader has to
    // skip.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

std::string nestedXml(std::size_t depth)
{
    // The plist element is no level of its own: `depth` counts the arrays alone.
    std::string body;
    for (std::size_t i = 0; i < depth; ++i)
        body += "<array>";
    for (std::size_t i = 0; i < depth; ++i)
        body += "</array>";
    return xmlDocument(body);
}

// Each array holds the next one: `depth` arrays in all.
std::string nestedBinary(std::size_t depth)
{
    BinaryPlistBuilder builder(4);
    // Object i holds object i + 1, which is added one round later, so references point forwards.
    // For a depth of 3, object 0 holds 1, object 1 holds 2, and 2 is the empty array added after
    // the loop. Writing i + 1 < depth avoids the unsigned wrap of depth - 1 at zero.
    for (std::size_t i = 0; i + 1 < depth; ++i)
        builder.add(builder.array({i + 1}));
    builder.add(builder.array({}));
    return builder.bytes();
}

PlistValue nestedValue(std::size_t depth)
{
    // The innermost array counts as the first level, so the loop wraps it depth - 1 times.
    PlistValue value{NSArray{}};
    for (std::size_t i = 1; i < depth; ++i)
        value = PlistValue(NSArray{value});
    return value;
}

NSDate date(double seconds)
{
    return NSDate::dateWithTimeIntervalSinceReferenceDate(seconds);
}

// Every kind of value, as the preferences and specifier files hold them.
PlistValue everyKind()
{
    // Many entries sit at an edge: both int64 limits, the smallest positive double, infinity,
    // markup inside texts and keys, outer spaces, empty containers. The carriage return matters
    // because an XML parser turns it into a line feed unless it was written escaped. The dates are
    // whole seconds, as the XML form drops fractions and the round trip would no longer compare
    // equal.
    return PlistValue(NSDictionary{
        {"showDots", PlistValue(true)},
        {"showSeparators", PlistValue(false)},
        {"maxEntriesDisplayed", PlistValue(12)},
        {"negative", PlistValue(std::int64_t{-5000000000})},
        {"smallest", PlistValue(std::numeric_limits<std::int64_t>::min())},
        {"largest", PlistValue(std::numeric_limits<std::int64_t>::max())},
        {"maxTimeInterval", PlistValue(604800.5)},
        {"tiny", PlistValue(5e-324)},
        {"infinite", PlistValue(std::numeric_limits<double>::infinity())},
        {"headerTextColor", PlistValue("255 255 255")},
        {"escapes", PlistValue("<a & \"b\" 'c'> ]]> \t\r\n end")},
        {"unicode", PlistValue("Caf\xC3\xA9 \xE2\x98\x85 \xF0\x9F\x93\x85")},
        {"empty", PlistValue("")},
        {"spaces", PlistValue("  padded  ")},
        {"when", PlistValue(date(787000000))},
        {"beforeReference", PlistValue(date(-1000))},
        {"bytes", PlistValue(NSData{0, 1, 2, 0xfe, 0xff})},
        {"noBytes", PlistValue(NSData{})},
        {"visibleCalendars", PlistValue(NSArray{
                                 PlistValue(NSDictionary{{"title", PlistValue("Work")}, {"type", PlistValue(1)}}),
                                 PlistValue(NSDictionary{{"type", PlistValue(0)}}),
                             })},
        {"emptyList", PlistValue(NSArray{})},
        {"emptyMap", PlistValue(NSDictionary{})},
        {"key with <markup> & \"quotes\"", PlistValue(1)},
        {"", PlistValue("empty key")},
    });
}

class PropertyListFileTest : public testing::Test {
protected:
    // Writing does not create missing folders, so the preferences folder has to exist before a
    // test writes there.
    void SetUp() override { fs::create_directories(device.path() / "User/Library/Preferences"); }

    // The leading slash must go: joined to an absolute path, fs::path would throw away the
    // temporary folder and point at the host's own file.
    fs::path realPath(const std::string& devicePath) const { return device.path() / devicePath.substr(1); }

    // Writes `bytes` at the device path and reads them back, expecting a
    // refusal with one log line that names the file and contains `reason`.
    void expectRefused(const std::string& bytes, const std::string& reason,
                       const std::string& devicePath = kPreferences)
    {
        device.write(devicePath.substr(1), bytes);
        // Made after the write and before the read, so the count covers the read alone.
        LogCapture log;
        EXPECT_EQ(PropertyListFile::propertyListWithContentsOfFile(devicePath), std::nullopt);
        const std::vector<std::string> lines = log.lines();
        // Checked before lines[0] is used. An ASSERT leaves only this helper, so a table of cases
        // goes on with its next row.
        ASSERT_EQ(lines.size(), 1u) << "for " << reason;
        EXPECT_NE(lines[0].find(devicePath), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
    }

    // Replaces whatever the preferences file held before, so a test can call it again and again.
    // The log is not checked here.
    std::optional<PlistValue> readBack(const std::string& bytes)
    {
        device.write(kPreferences.substr(1), bytes);
        return PropertyListFile::propertyListWithContentsOfFile(kPreferences);
    }

    // Must stand before guard: members are made in order and destroyed in reverse, so guard can
    // take the path of a finished folder and gives up the root while the folder object still
    // exists.
    TemporaryDirectory device;
    DeviceRootGuard guard{device.path()};
};

TEST_F(PropertyListFileTest, XmlRoundTripKeepsEveryValue)
{
    const PlistValue value = everyKind();
    ASSERT_TRUE(PropertyListFile::writeToFile(value, kPreferences, true));
    const std::string written = readWholeFile(realPath(kPreferences));
    EXPECT_TRUE(written.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << written;
    // Fixes the layout as well as the values: key and value on lines of their own, indented by one
    // tab.
    EXPECT_NE(written.find("<key>maxEntriesDisplayed</key>\n\t<integer>12</integer>"), std::string::npos) << written;

    LogCapture log;
    const auto back = PropertyListFile::propertyListWithContentsOfFile(kPreferences);
    ASSERT_TRUE(back);
    // This cannot show a changed kind, because 1, 1.0 and true compare equal; the checks below
    // look at the kinds.
    EXPECT_EQ(*back, value) << back->description();
    // Kinds survive too, not only numeric values.
    EXPECT_EQ(back->objectForKey("showDots").kind(), PlistValue::Kind::Boolean);
    EXPECT_EQ(back->objectForKey("maxEntriesDisplayed").kind(), PlistValue::Kind::Integer);
    EXPECT_EQ(back->objectForKey("maxTimeInterval").kind(), PlistValue::Kind::Real);
    EXPECT_TRUE(log.lines().empty());

    // The file holds exactly the bytes that xmlData gives for the same value.
    EXPECT_EQ(PropertyListFile::xmlData(value), written);
}

TEST_F(PropertyListFileTest, XmlKeepsWholeSecondsOfADate)
{
    // Seconds are rounded down: 100.75 becomes 100, written as 00:01:40 after the start of 2001,
    // and -10.3 becomes -11, where a cast to an integer would give -10.
    ASSERT_TRUE(PropertyListFile::writeToFile(
        PlistValue(NSDictionary{{"d", PlistValue(date(100.75))}, {"before", PlistValue(date(-10.3))}}), kPreferences,
        false));
    const auto back = PropertyListFile::dictionaryWithContentsOfFile(kPreferences);
    ASSERT_TRUE(back);
    EXPECT_EQ(objectForKey(*back, "d"), PlistValue(date(100)));
    EXPECT_EQ(objectForKey(*back, "before"), PlistValue(date(-11)));  // down, also before 2001
    EXPECT_NE(readWholeFile(realPath(kPreferences)).find("<date>2001-01-01T00:01:40Z</date>"), std::string::npos);
}

TEST_F(PropertyListFileTest, BinaryFilesAreRead)
{
    BinaryPlistBuilder b;
    // Takes the first object number for the root while its content is still unknown. The
    // dictionary needs the numbers of its keys and values, so it is put in place by set() after
    // they are added.
    const std::size_t root = b.add("");
    const std::size_t shared = b.add(B::ascii("shared"));
    // The builder's encoders only return bytes; add() is what gives an object its number. The data
    // entry states its length of 3, because its first byte is zero and would end a C string.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"bool", B::boolean(true)},
        {"int", B::integer(-42)},
        {"real", B::real(0.25)},
        {"text", B::ascii("Work")},
        {"unicode", B::utf16(u"\u2605 \U0001F4C5")},
        {"date", B::date(0.5)},
        {"data", B::data(std::string("\x00\x01\xff", 3))},
        {"list", b.array({shared, shared})},  // one object used twice
        {"big", B::unsignedInteger(UINT64_MAX)},
        {"small", B::integer(std::numeric_limits<std::int64_t>::min())},
        {"uid", B::uid(7)},
    };
    std::vector<std::size_t> keys, values;
    for (const auto& [key, value] : entries) {
        keys.push_back(b.add(B::ascii(key)));
        values.push_back(b.add(value));
    }
    keys.push_back(b.add(B::utf16(u"k\u00e9y")));
    values.push_back(b.add(B::integer(1)));
    b.set(root, b.dictionary(keys, values));

    // PlistValue has no kind for a uid object, so it turns into a dictionary with the one key
    // CF$UID, which XML can hold too. The list shows an object used twice coming out as two values
    // of its own.
    const PlistValue expected(NSDictionary{
        {"bool", PlistValue(true)},
        {"int", PlistValue(-42)},
        {"real", PlistValue(0.25)},
        {"text", PlistValue("Work")},
        {"unicode", PlistValue("\xE2\x98\x85 \xF0\x9F\x93\x85")},
        {"date", PlistValue(date(0.5))},
        {"data", PlistValue(NSData{0, 1, 0xff})},
        {"list", PlistValue(NSArray{PlistValue("shared"), PlistValue("shared")})},
        {"big", PlistValue(18446744073709551615.0)},  // beyond a 64-bit signed integer: a real
        {"small", PlistValue(std::numeric_limits<std::int64_t>::min())},
        {"uid", PlistValue(NSDictionary{{"CF$UID", PlistValue(7)}})},
        {"k\xC3\xA9y", PlistValue(1)},
    });
    LogCapture log;
    const auto value = readBack(b.bytes(root));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, expected) << value->description();
    EXPECT_EQ(value->objectForKey("big").kind(), PlistValue::Kind::Real);

    // Written as XML and read again: the same values, the date to the second.
    ASSERT_TRUE(PropertyListFile::writeToFile(*value, kPreferences, true));
    // The date comes back as 0 because its half second is lost in XML. It is set to 0.5 again so
    // that one comparison can cover the rest.
    auto again = PropertyListFile::dictionaryWithContentsOfFile(kPreferences);
    ASSERT_TRUE(again);
    (*again)["date"] = PlistValue(date(0.5));
    EXPECT_EQ(PlistValue(*again), expected);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PropertyListFileTest, XmlIntegersInEveryForm)
{
    // Integers may be hexadecimal, carry a sign or have spaces around them. One above the int64
    // range but within 64 unsigned bits becomes a real, and 1e400, too large for a double, becomes
    // infinity.
    const auto value =
        readBack(xmlDocument("<array><integer>18446744073709551615</integer><integer>-9223372036854775808</integer>"
                             "<integer>0xDEADBEEF</integer><integer> +12 </integer><integer>-0x10</integer>"
                             "<real>1e400</real><real>-infinity</real><real>nan</real><real>.5</real></array>"));
    ASSERT_TRUE(value);
    // Refers into `value` without a copy, so it is good only while `value` lives.
    const NSArray& items = *value->array();
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0], PlistValue(18446744073709551615.0));
    EXPECT_EQ(items[1], PlistValue(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(items[2], PlistValue(std::int64_t{0xDEADBEEF}));
    EXPECT_EQ(items[3], PlistValue(12));
    EXPECT_EQ(items[4], PlistValue(-16));
    EXPECT_EQ(items[5], PlistValue(HUGE_VAL));
    EXPECT_EQ(items[6], PlistValue(-HUGE_VAL));
    EXPECT_TRUE(std::isnan(items[7].doubleValue()));
    EXPECT_EQ(items[8], PlistValue(0.5));
}

TEST_F(PropertyListFileTest, MalformedFilesAreRefusedWithOneLogLine)
{
    // Object 0 is an array whose single item is object 1, made of the raw bytes under test. This
    // lets a case place any bytes where a value is expected.
    const auto binaryArrayHolding = [](std::string item) {
        BinaryPlistBuilder b;
        b.add(b.array({1}));
        b.add(std::move(item));
        return b.bytes();
    };
    // The only object is an array that holds itself.
    std::string selfContained;
    {
        BinaryPlistBuilder b;
        b.add(b.array({0}));
        selfContained = b.bytes();
    }
    // The root's value is array 2, which holds array 3, which holds the root again. Finding this
    // needs the whole chain of open containers; comparing an object with its direct parent would
    // miss it.
    std::string twoStepCycle;
    {
        BinaryPlistBuilder b;
        b.add(b.dictionary({1}, {2}));
        b.add(B::ascii("k"));
        b.add(b.array({3}));
        b.add(b.array({0}));
        twoStepCycle = b.bytes();
    }
    // Refers to object 5 where only object 0 exists.
    std::string missingObject;
    {
        BinaryPlistBuilder b;
        b.add(b.array({5}));
        missingObject = b.bytes();
    }
    // The integer serves as both key and value. It is fine as a value, so the key must be the
    // reason for the refusal.
    std::string numberKey;
    {
        BinaryPlistBuilder b;
        b.add(b.dictionary({1}, {1}));
        b.add(B::integer(3));
        numberKey = b.bytes();
    }
    std::string tableOutside, countTooLarge;
    {
        // The object itself is valid; each of the two files overrides one field that describes the
        // object table.
        BinaryPlistBuilder b;
        b.add(B::boolean(true));
        tableOutside = b.bytes(0, {.tableOffset = 1000});
        countTooLarge = b.bytes(0, {.objectCount = 1000});
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::string longerThanFile = binaryArrayHolding(B::ascii("abc"));
    // The byte before the text is its marker, with the type in the upper half and the length in
    // the lower half: 0x53 for three letters becomes 0x5E.
    longerThanFile[longerThanFile.find("abc") - 1] = '\x5E';  // claims 14 bytes

    // Each reason is a fragment looked for in the log line, so a changed message must still
    // contain it. Strings with a NUL state their length, or they would end there. The integer rows
    // lie one step outside the range: 18446744073709551616 is 2^64, one more than the largest that
    // is read. The binary date of 3e9 seconds falls about 95 years after 2001, past the last year
    // allowed.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty"},
        {"only white space", "  \n", "holds no value"},
        {"text", "hello", "text outside a value"},
        {"truncated in a tag", "<plist versi", "truncated"},
        {"truncated in a text", "<plist><dict><key>a</key><string>b</str", "truncated"},
        {"truncated after a value", "<plist><dict><key>a</key><string>b</string>", "truncated: <dict> is not closed"},
        {"NUL character", xmlDocument(std::string("<string>a\0b</string>", 20)), "a NUL character"},
        {"key without value", xmlDocument("<dict><key>a</key></dict>"), "a dictionary key without a value"},
        {"value without key", xmlDocument("<dict><string>a</string></dict>"), "a dictionary value without a key"},
        {"key in array", xmlDocument("<array><key>a</key></array>"), "a key outside a dictionary"},
        {"unknown element", xmlDocument("<set/>"), "an unknown element <set>"},
        {"mismatched end", xmlDocument("<array></dict>"), "<array> closed by </dict>"},
        {"two roots", xmlDocument("<true/><false/>"), "more than one value"},
        {"no root", xmlDocument(""), "holds no value"},
        {"text between values", xmlDocument("<array>x<true/></array>"), "text outside a value"},
        {"element in a leaf", xmlDocument("<string><true/></string>"), "an element inside a single value"},
        {"not an integer", xmlDocument("<integer>12abc</integer>"), "an integer"},
        {"integer too large", xmlDocument("<integer>18446744073709551616</integer>"), "out of range"},
        {"integer too small", xmlDocument("<integer>-9223372036854775809</integer>"), "out of range"},
        {"empty integer", xmlDocument("<integer/>"), "an empty <integer>"},
        {"not a real", xmlDocument("<real>one</real>"), "a real that is not a number"},
        {"not a date", xmlDocument("<date>yesterday</date>"), "a date"},
        {"date after 2069", xmlDocument("<date>2100-01-01T00:00:00Z</date>"), "out of range"},
        {"not base64", xmlDocument("<data>!!</data>"), "not base64"},
        {"unknown entity", xmlDocument("<string>&nbsp;</string>"), "an unknown entity"},
        {"character zero", xmlDocument("<string>&#0;</string>"), "an unknown entity"},
        {"internal declarations", "<!DOCTYPE plist [<!ENTITY a \"b\">]><plist><true/></plist>",
         "declarations of its own"},
        {"comment not closed", "<!-- <plist><true/></plist>", "a comment is not closed"},
        {"attribute not closed", "<plist version=\"1.0><true/></plist>", "an attribute is not closed"},
        {"character data outside a text", xmlDocument("<array><![CDATA[x]]></array>"), "character data outside a text"},
        {"text that is not UTF-8", xmlDocument("<string>\xFF</string>"), "not UTF-8"},
        {"binary too short", "bplist00", "truncated"},
        {"binary version", "bplist01" + std::string(40, '\0'), "not a version 00"},
        {"binary table outside", tableOutside, "the offset table lies outside"},
        {"binary count too large", countTooLarge, "truncated"},
        {"binary self reference", selfContained, "a reference cycle"},
        {"binary cycle through a dictionary", twoStepCycle, "a reference cycle"},
        {"binary missing object", missingObject, "does not exist"},
        {"binary number key", numberKey, "a dictionary key that is not a text"},
        {"binary null object", binaryArrayHolding(std::string(1, '\0')), "an unsupported object type"},
        {"binary set of bits", binaryArrayHolding("\x70"), "an unsupported object type"},
        {"binary integer of 17 bytes", binaryArrayHolding("\x15"), "a bad integer size"},
        {"binary integer over 64 bits", binaryArrayHolding("\x14" + B::bigEndian(1, 8) + B::bigEndian(0, 8)),
         "out of range"},
        {"binary date not a number", binaryArrayHolding(B::date(nan)), "a date out of range"},
        {"binary date after 2069", binaryArrayHolding(B::date(3e9)), "a date out of range"},
        {"binary text longer than the file", longerThanFile, "cut short"},
        {"binary text not UTF-8", binaryArrayHolding(B::ascii("\xC3")), "not UTF-8"},
        {"binary lone surrogate", binaryArrayHolding(B::utf16(u"a\xD800")), "not UTF-16"},
        {"binary surrogates reversed", binaryArrayHolding(B::utf16(u"\xDC00\xD800")), "not UTF-16"},
        {"binary NUL in UTF-16", binaryArrayHolding(B::utf16(std::u16string(u"a\0b", 3))), "a NUL character"},
        {"binary NUL in a text", binaryArrayHolding(B::ascii(std::string("a\0b", 3))), "a NUL character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A damaged file is logged once for each text it holds, so two neighbouring rows with the
        // same bytes would leave the second without its line.
        expectRefused(c.bytes, c.reason);
    }
}

TEST_F(PropertyListFileTest, TheRealWorldSamplesReadAsTheirSourceSays)
{
    const fs::path samples = fs::path(DAYVANE_TESTDATA_DIR) / "plist";
    // Without the samples the test is skipped and does not fail.
    if (!fs::exists(samples / "SOURCES.md"))
        GTEST_SKIP() << "no real-world samples at " << samples;
    // The samples lie outside the temporary folder, where a read would be refused; the mount gives
    // them a device path.
    DeviceRoot::mount("/samples", samples);

    LogCapture log;
    const auto xml =
        PropertyListFile::dictionaryWithContentsOfFile("/samples/rustplist__xml_all_types_hex_int_u64max.plist");
    ASSERT_TRUE(xml);
    EXPECT_EQ(objectForKey(*xml, "Author"), PlistValue("William Shakespeare"));
    EXPECT_EQ(objectForKey(*xml, "Lines").array()->size(), 2u);
    EXPECT_EQ(objectForKey(*xml, "Death"), PlistValue(1564));
    EXPECT_EQ(objectForKey(*xml, "Height"), PlistValue(1.6));
    EXPECT_EQ(objectForKey(*xml, "HexademicalNumber"), PlistValue(std::int64_t{0xDEADBEEF}));
    EXPECT_EQ(objectForKey(*xml, "BiggestNumber"), PlistValue(18446744073709551615.0));
    EXPECT_EQ(objectForKey(*xml, "SmallestNumber"), PlistValue(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(objectForKey(*xml, "Pets"), PlistValue("A cat & a dog."));
    EXPECT_EQ(objectForKey(*xml, "Data").data()->size(), 15u);
    EXPECT_EQ(objectForKey(*xml, "Birthdate").date()->description(), "1981-05-16 11:32:06 +0000");
    EXPECT_EQ(objectForKey(*xml, "IsNotFalse"), PlistValue(false));

    const auto binary = PropertyListFile::dictionaryWithContentsOfFile("/samples/rustplist__binary_all_types.bplist");
    ASSERT_TRUE(binary);
    // Only these keys are compared, so the two samples may differ in the others.
    for (const char* key :
         {"Author", "Lines", "Death", "Height", "Data", "Birthdate", "BiggestNumber", "SmallestNumber", "IsTrue"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(objectForKey(*binary, key), objectForKey(*xml, key));
    }

    const auto utf16 =
        PropertyListFile::dictionaryWithContentsOfFile("/samples/rustplist__binary_utf16_strings.bplist");
    ASSERT_TRUE(utf16);
    EXPECT_NE(objectForKey(*utf16, "name").text()->find("\xE2\x98\x85"), std::string::npos);  // the star
    EXPECT_TRUE(log.lines().empty());

    // Written as XML, each reads back the same.
    for (const NSDictionary* read : {&*xml, &*binary, &*utf16}) {
        // The trip can be exact only while the dates in the samples are whole seconds.
        const auto text = PropertyListFile::xmlData(PlistValue(*read));
        ASSERT_TRUE(text);
        // The second argument stands where a path would in a log line.
        EXPECT_EQ(PropertyListFile::propertyListFromBytes(*text, "again"), PlistValue(*read));
    }

    for (const char* malformed : {"/samples/rustplist__binary_circular_reference_malformed.bplist",
                                  "/samples/rustplist__xml_truncated_malformed.plist"}) {
        SCOPED_TRACE(malformed);
        // A capture for each file, so that its refusal is counted alone.
        LogCapture refusal;
        EXPECT_EQ(PropertyListFile::propertyListWithContentsOfFile(malformed), std::nullopt);
        ASSERT_EQ(refusal.lines().size(), 1u);
        EXPECT_NE(refusal.lines()[0].find(malformed), std::string::npos);
    }
}

TEST_F(PropertyListFileTest, MissingFilesGiveNoneWithoutALogLine)
{
    LogCapture log;
    EXPECT_EQ(PropertyListFile::propertyListWithContentsOfFile(kPreferences), std::nullopt);
    EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile("/User/Nowhere/x.plist"), std::nullopt);
    device.write("User/file", "x");
    // A path that runs through a regular file counts as missing too: nothing can exist below it,
    // so no line is logged.
    EXPECT_EQ(PropertyListFile::propertyListWithContentsOfFile("/User/file/below.plist"), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PropertyListFileTest, WhatIsNoFileIsRefused)
{
    {
        LogCapture log;
        EXPECT_EQ(PropertyListFile::propertyListWithContentsOfFile("/User/Library"), std::nullopt);
        EXPECT_TRUE(log.contains("/User/Library not read: not a regular file"));
    }
    {
        // Opening a pipe to read normally waits for a writer, and none comes here, so the reader
        // must not block while it finds out what kind of file this is.
        ASSERT_EQ(mkfifo(realPath("/User/pipe").c_str(), 0600), 0);
        LogCapture log;
        EXPECT_EQ(PropertyListFile::propertyListWithContentsOfFile("/User/pipe"), std::nullopt);  // and no hang
        EXPECT_TRUE(log.contains("not a regular file"));
    }
    {
        LogCapture log;
        // The parent step would leave the root, so the path is refused by name and with a log
        // line, unlike a missing file.
        EXPECT_EQ(PropertyListFile::propertyListWithContentsOfFile("/../etc/passwd"), std::nullopt);
        EXPECT_TRUE(log.contains("/../etc/passwd not read: outside the device root"));
    }
}

// Read over and over, a link out of the device says so once, and again
// only after it was inside for a while.
TEST_F(PropertyListFileTest, ALinkOutOfTheDeviceIsSaidOnce)
{
    TemporaryDirectory outside;
    const fs::path link = realPath("/User/Linked.plist");
    fs::create_directories(link.parent_path());
    // The target is a valid property list, so its place outside the device is the only reason to
    // refuse it.
    fs::create_symlink(outside.write("out.plist", "<plist><dict/></plist>"), link);
    LogCapture log;
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile("/User/Linked.plist"), std::nullopt);
    EXPECT_EQ(log.lines().size(), 1u);
    // The old link must go first, as create_symlink fails on a name that exists.
    fs::remove(link);
    fs::create_symlink(device.write("User/In.plist", "<plist><dict/></plist>"), link);
    EXPECT_TRUE(PropertyListFile::dictionaryWithContentsOfFile("/User/Linked.plist"));
    fs::remove(link);
    // Leads out again after one good read, which is why a second line is expected although the
    // link and its target are the same as at first.
    fs::create_symlink(outside.path() / "out.plist", link);
    EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile("/User/Linked.plist"), std::nullopt);
    EXPECT_EQ(log.lines().size(), 2u);
}

// Every pane reads the preferences again; a damaged file is said once for
// each text it holds, and again once it was read in between.
TEST_F(PropertyListFileTest, AFileThatCannotBeReadIsSaidOnceForEachText)
{
    LogCapture log;
    device.write(kPreferences.substr(1), "garbage");
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile(kPreferences), std::nullopt);
    EXPECT_EQ(log.lines().size(), 1u);
    device.write(kPreferences.substr(1), "other garbage");
    EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile(kPreferences), std::nullopt);
    EXPECT_EQ(log.lines().size(), 2u);
    device.write(kPreferences.substr(1), xmlDocument("<dict/>"));
    EXPECT_TRUE(PropertyListFile::dictionaryWithContentsOfFile(kPreferences));
    device.write(kPreferences.substr(1), "garbage");
    EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile(kPreferences), std::nullopt);
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(PropertyListFileTest, TheRootMustBeADictionaryWhenOneIsAsked)
{
    device.write(kPreferences.substr(1), xmlDocument("<array><string>a</string></array>"));
    LogCapture log;
    // An array is a valid root for this call, which logs nothing; the single line counted below
    // comes from the next call.
    EXPECT_TRUE(PropertyListFile::propertyListWithContentsOfFile(kPreferences));
    EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile(kPreferences), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("its root is not a dictionary"), std::string::npos);
}

TEST_F(PropertyListFileTest, OversizedFilesAreRefusedBeforeReading)
{
    const std::string padding(PropertyListFile::kMaxFileBytes, ' ');
    // The padding alone fills the limit and the document comes on top of it. As white space after
    // a valid document it would otherwise do no harm, so only the size can cause the refusal.
    expectRefused(xmlDocument("<true/>") + padding, "larger than 4194304 bytes");
    LogCapture log;
    // One byte over the limit, and the same rule holds for bytes that never were a file.
    EXPECT_EQ(PropertyListFile::propertyListFromBytes(padding + "x", "in memory"), std::nullopt);
    EXPECT_TRUE(log.contains("in memory not read: larger than"));
}

TEST_F(PropertyListFileTest, DepthIsLimitedInBothFormsBeforeParsing)
{
    // Both forms are tested at the limit and one level above it, so a shift by one in either
    // direction fails.
    const std::size_t limit = PropertyListFile::kMaxDepth;
    EXPECT_TRUE(readBack(nestedXml(limit)));
    EXPECT_TRUE(readBack(nestedBinary(limit)));
    expectRefused(nestedXml(limit + 1), "nested deeper than 64 levels");
    expectRefused(nestedBinary(limit + 1), "nested deeper than 64 levels");
    // The files that crash libplist 2.2 when it parses or frees them.
    expectRefused(nestedBinary(100000), "nested deeper than 64 levels");
    expectRefused(nestedXml(250000), "nested deeper than 64 levels");

    // Dictionaries have to be counted like arrays. The innermost true is no container and adds no
    // level.
    const auto dictionaries = [](std::size_t depth) {
        std::string body;
        for (std::size_t i = 0; i < depth; ++i)
            body += "<dict><key>k</key>";
        body += "<true/>";
        for (std::size_t i = 0; i < depth; ++i)
            body += "</dict>";
        return xmlDocument(body);
    };
    EXPECT_TRUE(readBack(dictionaries(limit)));
    expectRefused(dictionaries(limit + 1), "nested deeper than 64 levels");

    // An archiver's object number is read as a dictionary: one level more.
    const auto endingInIdentifier = [](std::size_t containers) {
        // Each array holds the next object and the last one holds the uid. With 63 arrays, the
        // dictionary made from the uid is level 64 and still fits; with 64 arrays it would be
        // level 65.
        BinaryPlistBuilder b(4);
        for (std::size_t i = 0; i < containers; ++i)
            b.add(b.array({i + 1}));
        b.add(B::uid(1));
        return b.bytes();
    };
    EXPECT_TRUE(readBack(endingInIdentifier(limit - 1)));
    expectRefused(endingInIdentifier(limit), "nested deeper than 64 levels");
}

TEST_F(PropertyListFileTest, ValueCountIsLimitedCountingSharedObjectsEachTime)
{
    // The array counts as a value as well: 199999 items make 200000 values in all, and one more
    // item is too many.
    const std::size_t limit = PropertyListFile::kMaxNodes;
    const auto trues = [](std::size_t count) {
        std::string body = "<array>";
        for (std::size_t i = 0; i < count; ++i)
            body += "<true/>";
        return xmlDocument(body + "</array>");
    };
    EXPECT_TRUE(readBack(trues(limit - 1)));  // with the array itself: exactly the limit
    expectRefused(trues(limit), "more than 200000 values");

    // Thirty arrays, each holding the next one twice: 2^30 values once copied out.
    BinaryPlistBuilder b;
    // The file has just 31 small objects, so neither its size nor its object count gives it away.
    // Values must be counted along each reference, and the walk must end at the limit, since
    // visiting 2^30 values first would defeat the purpose.
    for (std::size_t i = 0; i < 30; ++i)
        b.add(b.array({i + 1, i + 1}));
    b.add(B::boolean(true));
    expectRefused(b.bytes(), "more than 200000 values");

    // A wide binary array: one shared value used for every item. Just under
    // the limit it reads whole (and quickly: libplist's own indexing of a
    // parsed array counts from the first item each time).
    const auto wide = [](std::size_t count) {
        BinaryPlistBuilder b(4);
        // The vector holds `count` times the reference 1, so the array has many items while the
        // file has two objects.
        b.add(b.array(std::vector<std::size_t>(count, 1)));
        b.add(B::boolean(true));
        return b.bytes();
    };
    const auto read = readBack(wide(limit - 1));
    ASSERT_TRUE(read);
    // Shows that no item is dropped near the limit.
    EXPECT_EQ(read->array()->size(), limit - 1);
    expectRefused(wide(limit), "more than 200000 values");
}

TEST_F(PropertyListFileTest, SharedTextsCountTheirBytesEachTime)
{
    BinaryPlistBuilder b;
    // Makes 10,000,000 bytes of text out of a file of about 100 KB with 101 values, so the limits
    // on file size and value count both let it pass. The total of text bytes needs a limit of its
    // own.
    b.add(b.array(std::vector<std::size_t>(100, 1)));
    b.add(B::ascii(std::string(100000, 'x')));  // 100 KB used 100 times
    expectRefused(b.bytes(), "more than 4194304 bytes of texts and data");
}

TEST_F(PropertyListFileTest, AtomicWritesReplaceTheFileAndKeepItsPermissions)
{
    const fs::path file = realPath(kPreferences);
    // Not a property list, so the write cannot depend on reading the old content.
    device.write(kPreferences.substr(1), "old");
    // An atomic write puts a new file in the place of the old one, and a new file starts with its
    // own permissions. These survive only if they are carried over.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(PropertyListFile::writeToFile(NSDictionary{{"a", PlistValue(1)}}, kPreferences, true));
    EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile(kPreferences), (NSDictionary{{"a", PlistValue(1)}}));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(PropertyListFileTest, InPlaceWritesCreateAndReplaceTheFile)
{
    // The file does not exist yet, so this write has to create it.
    ASSERT_TRUE(
        PropertyListFile::writeToFile(NSDictionary{{"visibleCalendars", PlistValue(NSArray{})}}, kPreferences, false));
    EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile(kPreferences),
              (NSDictionary{{"visibleCalendars", PlistValue(NSArray{})}}));
    // Shorter than the text before it: if the file were not truncated, the old tail would follow
    // the new document and the next read would be refused.
    ASSERT_TRUE(PropertyListFile::writeToFile(NSDictionary{}, kPreferences, false));
    EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile(kPreferences), NSDictionary{});
}

// Makes a folder refuse new files, also for the superuser: immutable where
// the file system allows it, else without write permission. Undone at the end.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const fs::path& folder) : folder_(folder)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The flags are read first and written back with one bit added, so the others stay as they
        // were. Setting the bit can fail for lack of rights or support, and then immutable_ stays
        // false.
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        // Permission bits do not hold back the superuser, so this may have no effect;
        // refusesNewFiles finds out.
        if (!immutable_)
            fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
    }
    ~UnwritableFolder()
    {
        // The flag has to be cleared before the permissions are touched, because an immutable
        // folder refuses a change of mode as well. Left set, it would also keep the folder from
        // being deleted.
        if (immutable_) {
            const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            // Read afresh, so that clearing the bit keeps the other flags as they are now.
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    }
    // Tries it out instead of relying on immutable_, since the fallback may not hold for the
    // current user. A probe that could be made is removed again, so the folder is left as it was.
    bool refusesNewFiles() const
    {
        const fs::path probe = folder_ / ".probe";
        // O_EXCL makes the call fail on an existing file, so success means a new file was really
        // made.
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

private:
    fs::path folder_;
    // Tells the destructor whether there is a flag to clear.
    bool immutable_ = false;
};

TEST_F(PropertyListFileTest, AFailedAtomicWriteKeepsTheOldFile)
{
    const std::string old = xmlDocument("<dict><key>keep</key><true/></dict>");
    device.write(kPreferences.substr(1), old);
    const fs::path folder = realPath(kPreferences).parent_path();
    // Comes after the old file is written, as the folder then takes no new ones. It ends with the
    // test body, before the fixture's members are destroyed, so the temporary folder can be
    // cleaned up.
    UnwritableFolder unwritable(folder);
    // Checked before the write, which would otherwise succeed and fail the test for a reason that
    // lies in the machine.
    if (!unwritable.refusesNewFiles())
        GTEST_SKIP() << "cannot make " << folder << " unwritable here";

    LogCapture log;
    EXPECT_FALSE(PropertyListFile::writeToFile(NSDictionary{{"new", PlistValue(1)}}, kPreferences, true));
    // The old file is untouched because the write fails at the temporary file, before anything
    // happens to the target.
    EXPECT_EQ(readWholeFile(realPath(kPreferences)), old);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(kPreferences + " not written: cannot make a temporary file"), std::string::npos)
        << log.lines()[0];
}

TEST_F(PropertyListFileTest, AFailedRenameLeavesNoTemporaryFile)
{
    // A folder with content where the file should be: never renamed over.
    device.write("User/Library/Preferences/com.brindlework.Dayvane.plist/inside", "x");
    LogCapture log;
    EXPECT_FALSE(PropertyListFile::writeToFile(NSDictionary{{"a", PlistValue(1)}}, kPreferences, true));
    EXPECT_TRUE(log.contains("it is a folder"));
    // The one entry is the folder in the file's place; a temporary file not cleaned up would be a
    // second.
    EXPECT_EQ(std::distance(fs::directory_iterator(realPath(kPreferences).parent_path()), fs::directory_iterator()), 1);
    // A missing parent folder makes both ways of writing fail; it is not created on demand.
    EXPECT_FALSE(PropertyListFile::writeToFile(NSDictionary{{"a", PlistValue(1)}}, "/User/NoFolder/x.plist", true));
    EXPECT_FALSE(PropertyListFile::writeToFile(NSDictionary{{"a", PlistValue(1)}}, "/User/NoFolder/x.plist", false));
}

TEST_F(PropertyListFileTest, ValuesTheFileCannotHoldAreNotWrittenAndTheOldFileStays)
{
    const std::string old = xmlDocument("<dict/>");
    // The last two rows lie just past a limit: 65 nested arrays, and 200000 items that make 200001
    // values with their array. The text that is not UTF-8 has a lead byte followed by a plain
    // bracket where a continuation byte is due.
    const struct {
        const char* name;
        PlistValue value;
        const char* reason;
    } cases[] = {
        {"none in a list", PlistValue(NSArray{PlistValue()}), "a value of no kind"},
        {"text with NUL", PlistValue(std::string("a\0b", 3)), "a NUL character"},
        {"key with NUL", PlistValue(NSDictionary{{std::string("a\0b", 3), PlistValue(1)}}), "a NUL character"},
        {"text not UTF-8", PlistValue("\xC3("), "not UTF-8"},
        {"far-future date", PlistValue(NSDate::distantFuture()), "a date out of range"},
        {"date not a number", PlistValue(date(std::numeric_limits<double>::quiet_NaN())), "a date out of range"},
        {"too deep", nestedValue(PropertyListFile::kMaxDepth + 1), "nested deeper than 64 levels"},
        {"too many values", PlistValue(NSArray(PropertyListFile::kMaxNodes, PlistValue(true))),
         "more than 200000 values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The write in place is the stricter half: it works on the target itself, so the value
        // must be refused before the file is opened, or the old content would be lost.
        for (const bool atomically : {true, false}) {
            device.write(kPreferences.substr(1), old);
            LogCapture log;
            EXPECT_FALSE(PropertyListFile::writeToFile(c.value, kPreferences, atomically));
            EXPECT_EQ(readWholeFile(realPath(kPreferences)), old);
            // The second round logs the same reason again: a refused write is not silenced as a
            // repeated refused read is.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find(c.reason), std::string::npos) << log.lines()[0];
        }
        EXPECT_EQ(PropertyListFile::xmlData(c.value), std::nullopt);
    }
    // The same helper at exactly the limit is accepted, which shows that the row above fails by
    // its one extra level.
    EXPECT_TRUE(PropertyListFile::xmlData(nestedValue(PropertyListFile::kMaxDepth)));
}

}  // namespace
