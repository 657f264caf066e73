/*
 * Pins down how StringTable turns the bytes of a .strings file into a map of UTF-8 texts. Most
 * cases hand bytes straight to parse, while the last goes through loadFile and so adds the device
 * root and the size cap. Where logging matters, a LogCapture is set up before the call, because
 * silence on good input counts as much as the wording of a complaint. The expected tables are
 * written out as UTF-8 bytes, whatever the encoding of the input.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/StringTable.h>

#include "support/TemporaryDirectory.h"

namespace {

using Table = std::map<std::string, std::string>;

// Works on single UTF-16 code units, not characters, so a surrogate passes through as it is, even
// one without a partner. The surrogate case further down depends on that.
std::string utf16(const std::u16string& text, bool littleEndian)
{
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        // The braces build a string of exactly two characters, so a zero byte is kept. 'C'
        // (0x0043) becomes 43 00 in little-endian order and 00 43 in big-endian order.
        out += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

const char16_t* const kTableText = u"/* Settings */\n\"Calendars\" = \"Kalender\";\n\"Colour\" = \"Farbe \u2605\";\n";

TEST(StringTableTest, EntriesCommentsAndEscapes)
{
    LogCapture log;
    // Octal 101 is 65, the letter A, and octal 351 is 233, which is U+00E9 and takes the two bytes
    // C3 A9. The two \U escapes D83D and DE00 form one surrogate pair and must come out as a
    // single four-byte character, not as two of three bytes.
    const Table table = StringTable::parse("/* A comment\n   over lines */\n"
                                           "\"No Calendar Entries\" = \"Keine Kalendereinträge\";\n"
                                           "// a line comment with \"quotes\" = \"x\";\n"
                                           "\"ALL_DAY\"=\"ganztägig\";   // after an entry\n"
                                           "  \"tabs\" = \"a\\tb\\nc\\\\d\\\"e\\'f\";\n"
                                           "\"unicode\" = \"\\U00e9\\u2605\\UD83D\\UDE00\";\n"
                                           "\"octal\" = \"\\101\\351\";\n"
                                           "unquoted_key = unquoted.value-1;\n"
                                           "\"self\";\n"
                                           "\"multi\" = \"line one\nline two\";\n"
                                           "\"dup\" = \"first\"; \"dup\" = \"second\";\n"
                                           "\"\" = \"empty key\";\n",
                                           "Localizable.strings");
    EXPECT_EQ(table, (Table{
                         {"No Calendar Entries", "Keine Kalendereinträge"},
                         {"ALL_DAY", "ganztägig"},
                         {"tabs", "a\tb\nc\\d\"e'f"},
                         {"unicode", "\xC3\xA9\xE2\x98\x85\xF0\x9F\x98\x80"},
                         {"octal", "A\xC3\xA9"},
                         {"unquoted_key", "unquoted.value-1"},
                         {"self", "self"},
                         {"multi", "line one\nline two"},
                         {"dup", "second"},
                         {"", "empty key"},
                     }));
    // No log line means that a repeated key, an entry without a value and an empty key all count
    // as well formed. For the repeated key the later value wins without notice.
    EXPECT_TRUE(log.lines().empty());
}

TEST(StringTableTest, Utf16WithAByteOrderMarkAndUtf8WithOne)
{
    const Table expected{{"Calendars", "Kalender"}, {"Colour", "Farbe \xE2\x98\x85"}};
    EXPECT_EQ(StringTable::parse(utf16(kTableText, true), "le"), expected);
    EXPECT_EQ(StringTable::parse(utf16(kTableText, false), "be"), expected);
    // The byte order mark must be dropped before parsing, since it would otherwise stand in front
    // of the first key.
    EXPECT_EQ(
        StringTable::parse("\xEF\xBB\xBF\"Calendars\" = \"Kalender\";\"Colour\" = \"Farbe \xE2\x98\x85\";", "bom"),
        expected);
    // A surrogate pair and a lone surrogate in UTF-16.
    EXPECT_EQ(StringTable::parse(utf16(u"\"k\" = \"\U0001F600\xD800\";", true), "pairs"),
              (Table{{"k", "\xF0\x9F\x98\x80\xEF\xBF\xBD"}}));
}

TEST(StringTableTest, AMalformedEntryIsSkippedWithOneLogLineAndTheRestLoads)
{
    const struct {
        const char* name;
        const char* text;
        Table expected;
        const char* logged;
    } cases[] = {
        {"missing semicolon", "\"a\" = \"1\"\n\"b\" = \"2\";\n", {{"b", "2"}}, "line 1: ';' is missing after a value"},
        {"missing equals", "\"a\" \"1\";\n\"b\" = \"2\";\n", {{"b", "2"}}, "line 1: '=' is missing after a key"},
        {"stray character",
         "\"a\" = \"1\";\n= \"x\";\n\"b\" = \"2\";\n",
         {{"a", "1"}, {"b", "2"}},
         "line 2: an unexpected character '='"},
        {"open quote", "\"a\" = \"1\";\n\"b\" = \"2;\n", {{"a", "1"}}, "line 2: a text that is not closed"},
        {"open comment",
         "\"a\" = \"1\";\n/* never closed\n\"b\" = \"2\";\n",
         {{"a", "1"}, {"b", "2"}},
         "line 2: a comment that is not closed"},
        {"missing value", "\"a\" = ;\n\"b\" = \"2\";", {{"b", "2"}}, "line 1: an unexpected character ';'"},
        {"two bad entries",
         "x = ;\ny = ;\n\"b\" = \"2\";",
         {{"b", "2"}},
         "2 malformed entries skipped, the first at line 1"},
        {"end of text", "\"a\" =", {}, "line 1: a text is missing at the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(StringTable::parse(c.text, "/Bundle/de.lproj/Localizable.strings"), c.expected);
        // One line per parse, however many entries are bad: two of them give a single summary with
        // a count. This must stop the case on failure, as the next checks index the first line.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("/Bundle/de.lproj/Localizable.strings"), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
    }
}

TEST(StringTableTest, RecoveryInsideOneLongCommentSearchesTheTextOnce)
{
    // Every line begins an entry whose comment ends at the far end: a parser
    // that searched for the end again from each line would take minutes.
    std::string text;
    // Each round adds 9 bytes, so the text ends at most 8 bytes past the bound and the closing
    // piece still fits below the cap.
    while (text.size() < StringTable::kMaxFileBytes - 100)
        text += "\"a\" = /*\n";
    text += "*/ \"v\"";
    LogCapture log;
    EXPECT_TRUE(StringTable::parse(text, "long").empty());
    EXPECT_TRUE(log.contains("malformed entries skipped, the first at line 1: ';' is missing after a value"));
}

TEST(StringTableTest, OldStyleBracesAndPropertyListTablesAreRead)
{
    EXPECT_EQ(StringTable::parse("{ \"a\" = \"1\"; b = 2; }", "braces"), (Table{{"a", "1"}, {"b", "2"}}));
    LogCapture log;
    // A number in a property list is not turned into text: "n" is dropped and counted, and "a" is
    // kept.
    EXPECT_EQ(StringTable::parse("<?xml version=\"1.0\"?><plist><dict><key>a</key><string>1</string>"
                                 "<key>n</key><integer>2</integer></dict></plist>",
                                 "plist.strings"),
              (Table{{"a", "1"}}));
    EXPECT_TRUE(log.contains("plist.strings: 1 entries that are not texts skipped"));
}

TEST(StringTableTest, BadBytesBecomeReplacementCharacters)
{
    // FF cannot occur in UTF-8, so it becomes U+FFFD (EF BF BD) while the letters on both sides
    // stay.
    EXPECT_EQ(StringTable::parse("\"a\" = \"x\xFFy\";", "bytes"), (Table{{"a", "x\xEF\xBF\xBDy"}}));
}

TEST(StringTableTest, FilesAreReadUnderTheDeviceRootWithASizeCap)
{
    TemporaryDirectory device;
    // With the guard in place, "/Bundle/..." is looked up inside the temporary directory, which is
    // why the files are written there without the leading slash.
    DeviceRootGuard guard(device.path());
    device.write("Bundle/General.strings", "\"ALL_DAY\" = \"all-day\";");
    // One byte above the cap, 1048577 in all, so it is the smallest file that must be refused.
    device.write("Bundle/Huge.strings", std::string(StringTable::kMaxFileBytes + 1, ' '));

    LogCapture log;
    EXPECT_EQ(StringTable::loadFile("/Bundle/General.strings"), (Table{{"ALL_DAY", "all-day"}}));
    EXPECT_EQ(StringTable::loadFile("/Bundle/Missing.strings"), std::nullopt);
    // A missing file gives nullopt quietly; the refusals below give the same result but leave a
    // log line. This check has to come before them.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(StringTable::loadFile("/Bundle/Huge.strings"), std::nullopt);
    EXPECT_TRUE(log.contains("/Bundle/Huge.strings not read: larger than 1048576 bytes"));
    EXPECT_EQ(StringTable::loadFile("/../outside.strings"), std::nullopt);
    EXPECT_TRUE(log.contains("outside the device root"));
}

}  // namespace
