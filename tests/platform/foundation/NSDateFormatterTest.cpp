/*
 * Checks the text a date formatter gives for an instant, by style or by pattern, in different
 * locales and zones. Nearly everything hangs on state: settings stay on a formatter between calls,
 * a pattern and the styles displace each other, and the ICU formatters underneath are shared
 * across the process. The tests therefore change settings after use, return to earlier ones, and
 * format on several threads at once. The guards set the device's locale and zone for the test that
 * relies on those defaults.
 */
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSDateFormatter.h>
#include <foundation/NSLocale.h>

#include "support/UtcDate.h"

namespace {

// 09:00 on Friday 18 December 2026 in Berlin.
const char* const kMorning = "2026-12-18 08:00:00";

TEST(NSDateFormatterTest, StylesAndPatternsInTwoLocales)
{
    struct Case {
        const char* locale;
        NSDateFormatterStyle dateStyle;
        NSDateFormatterStyle timeStyle;
        // A null pattern leaves the styles in charge. Both styles set to none without a pattern is
        // a valid request and gives an empty text.
        const char* pattern;  // nullptr: the styles
        const char* expected;
    };
    const Case cases[] = {
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterShortStyle, nullptr, "9:00 AM"},
        {"de_DE", NSDateFormatterNoStyle, NSDateFormatterShortStyle, nullptr, "09:00"},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterMediumStyle, nullptr, "9:00:00 AM"},
        {"en_US", NSDateFormatterShortStyle, NSDateFormatterNoStyle, nullptr, "12/18/26"},
        {"de_DE", NSDateFormatterShortStyle, NSDateFormatterNoStyle, nullptr, "18.12.26"},
        {"de_DE", NSDateFormatterMediumStyle, NSDateFormatterNoStyle, nullptr, "18.12.2026"},
        {"en_US", NSDateFormatterLongStyle, NSDateFormatterNoStyle, nullptr, "December 18, 2026"},
        {"de_DE", NSDateFormatterFullStyle, NSDateFormatterNoStyle, nullptr, "Freitag, 18. Dezember 2026"},
        {"en_US", NSDateFormatterShortStyle, NSDateFormatterShortStyle, nullptr, "12/18/26, 9:00 AM"},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterNoStyle, nullptr, ""},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterNoStyle, "EEE", "Fri"},
        {"de_DE", NSDateFormatterNoStyle, NSDateFormatterNoStyle, "EEE", "Fr."},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterNoStyle, "EEEE d MMM h:mm a", "Friday 18 Dec 9:00 AM"},
    };
    // A new formatter for each row, so that no pattern or style from the row before carries over.
    for (const Case& c : cases) {
        NSDateFormatter formatter;
        formatter.setLocaleIdentifier(c.locale);
        formatter.setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
        formatter.setDateStyle(c.dateStyle);
        formatter.setTimeStyle(c.timeStyle);
        // The pattern has to come after the styles, since setting a style discards it.
        if (c.pattern)
            formatter.setDateFormat(c.pattern);
        const std::string text = formatter.stringFromDate(utcDate(kMorning));
        EXPECT_EQ(text, c.expected) << c.locale << ' ' << c.dateStyle << ' ' << c.timeStyle;
        // ICU's narrow and thin spaces are written as plain ones.
        EXPECT_EQ(text.find("\u202F"), std::string::npos);
        EXPECT_EQ(text.find("\u2009"), std::string::npos);
    }
}

// Each default shows in the result: 08:00 UTC is 03:00 in New York, and the German locale writes
// it on a 24-hour clock with no AM. The absence of a date shows that the date style starts out as
// none.
TEST(NSDateFormatterTest, UsesTheDevicesLocaleAndZoneByDefault)
{
    CurrentLocaleGuard locale("de_DE");
    LocalTimeZoneGuard zone("America/New_York");
    NSDateFormatter formatter;
    formatter.setTimeStyle(NSDateFormatterShortStyle);
    EXPECT_EQ(formatter.stringFromDate(utcDate(kMorning)), "03:00");
}

// Formats between the changes on purpose, so that a formatter holding on to what it prepared for
// an earlier call would give the old text. 08:00 UTC is 9:00 in Berlin and 17:00 in Tokyo.
TEST(NSDateFormatterTest, ChangedSettingsApplyToAFormatterAlreadyUsed)
{
    NSDateFormatter formatter;
    formatter.setLocaleIdentifier("en_US");
    formatter.setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
    formatter.setTimeStyle(NSDateFormatterShortStyle);
    const NSDate morning = utcDate(kMorning);
    EXPECT_EQ(formatter.stringFromDate(morning), "9:00 AM");

    formatter.setTimeZone(NSTimeZone::timeZoneWithName("Asia/Tokyo"));
    EXPECT_EQ(formatter.stringFromDate(morning), "5:00 PM");

    formatter.setLocaleIdentifier("de_DE");
    EXPECT_EQ(formatter.stringFromDate(morning), "17:00");

    formatter.setDateFormat("EEE");
    EXPECT_EQ(formatter.stringFromDate(morning), "Fr.");
    EXPECT_EQ(formatter.dateFormat(), "EEE");

    // A style set again replaces the pattern.
    formatter.setDateStyle(NSDateFormatterNoStyle);
    // The date style was none already, so setting it to the same value is enough to drop the
    // pattern. The short time style chosen at the start was kept meanwhile and decides the text
    // again.
    EXPECT_EQ(formatter.stringFromDate(morning), "17:00");
}

// Formatters are kept for the process; each step's settings must still give
// their own text when a setting returns to one used before, on this
// formatter or on another.
TEST(NSDateFormatterTest, EverySettingGivesItsOwnTextWhenSettingsComeBack)
{
    using Step = std::function<void(NSDateFormatter&)>;
    // The helpers return steps that run later, after the helper itself has ended, so they capture
    // their arguments by value. The captured pointers stay valid because the names are string
    // literals.
    const auto zone = [](const char* name) {
        return Step([name](NSDateFormatter& f) { f.setTimeZone(NSTimeZone::timeZoneWithName(name)); });
    };
    const auto locale = [](const char* name) {
        return Step([name](NSDateFormatter& f) { f.setLocaleIdentifier(name); });
    };
    const auto pattern = [](const char* text) { return Step([text](NSDateFormatter& f) { f.setDateFormat(text); }); };
    const auto styles = [](NSDateFormatterStyle date, NSDateFormatterStyle time) {
        return Step([date, time](NSDateFormatter& f) {
            f.setDateStyle(date);
            f.setTimeStyle(time);
        });
    };
    struct Case {
        Step step;
        const char* expected;
    };
    // The steps build on each other, so a row cannot be moved or removed without checking those
    // after it. The Pago Pago row sets just the zone and keeps the pattern "HH:mm EEE": 08:00 UTC
    // less eleven hours is 21:00 on Thursday. The locale row after it changes "Thu" to "Do." and
    // nothing else.
    const Case cases[] = {
        {styles(NSDateFormatterNoStyle, NSDateFormatterShortStyle), "9:00 AM"},
        {pattern("EEE"), "Fri"},
        {styles(NSDateFormatterMediumStyle, NSDateFormatterNoStyle), "Dec 18, 2026"},
        {styles(NSDateFormatterNoStyle, NSDateFormatterShortStyle), "9:00 AM"},
        {zone("Asia/Tokyo"), "5:00 PM"},
        {pattern("EEE"), "Fri"},
        {pattern("HH:mm EEE"), "17:00 Fri"},
        {zone("Pacific/Pago_Pago"), "21:00 Thu"},
        {locale("de_DE"), "21:00 Do."},
        {pattern("EEE"), "Do."},
        {zone("Europe/Berlin"), "Fr."},
        {locale("en_US"), "Fri"},
        {styles(NSDateFormatterNoStyle, NSDateFormatterNoStyle), ""},
        {styles(NSDateFormatterNoStyle, NSDateFormatterShortStyle), "9:00 AM"},
    };
    NSDateFormatter formatter;
    formatter.setLocaleIdentifier("en_US");
    formatter.setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
    // A second formatter left on the first settings is not moved by the other's changes.
    NSDateFormatter bystander;
    bystander.setLocaleIdentifier("en_US");
    bystander.setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
    bystander.setTimeStyle(NSDateFormatterShortStyle);
    const NSDate morning = utcDate(kMorning);
    int index = 0;
    for (const Case& c : cases) {
        c.step(formatter);
        EXPECT_EQ(formatter.stringFromDate(morning), c.expected) << "step " << index;
        // Asked again after each step, because a shared ICU formatter changed in place would show
        // up here as another zone, pattern or language.
        EXPECT_EQ(bystander.stringFromDate(morning), "9:00 AM") << "step " << index;
        ++index;
    }
}

// NSLog and hosts may format on other threads; formatters there share the
// process's ICU formatters with those of the main thread.
TEST(NSDateFormatterTest, FormattersOnSeveralThreadsAgree)
{
    const char* const zones[] = {"Europe/Berlin", "Asia/Tokyo", "America/New_York", "UTC"};
    // With 3607 seconds between them, 200 instants span a little over eight days, so every weekday
    // occurs, and the extra seven seconds make the minutes drift as well.
    constexpr int kInstants = 200;
    // The formatter is local to the call, so threads running this share no formatter object, just
    // what lies beneath. Switching between a pattern and a style on each pass keeps the settings
    // changing while the other threads do the same.
    const auto textsIn = [&](const char* zoneName) {
        NSDateFormatter formatter;
        formatter.setLocaleIdentifier("en_US");
        formatter.setTimeZone(NSTimeZone::timeZoneWithName(zoneName));
        std::vector<std::string> texts;
        for (int i = 0; i < kInstants; ++i) {
            formatter.setDateFormat("EEE");
            std::string text = formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(i * 3607.0));
            formatter.setTimeStyle(NSDateFormatterShortStyle);
            text += ' ' + formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(i * 3607.0));
            texts.push_back(std::move(text));
        }
        return texts;
    };
    // Worked out on this thread before the others start, so the expected texts cannot suffer from
    // the sharing under test.
    std::vector<std::vector<std::string>> expected;
    for (const char* zoneName : zones)
        expected.push_back(textsIn(zoneName));

    constexpr int kThreadsPerZone = 3;
    // Sized in advance, because each thread writes to its own element without a lock. Growing the
    // vector while they run would move the elements under them.
    std::vector<std::vector<std::string>> results(std::size(zones) * kThreadsPerZone);
    std::vector<std::thread> threads;
    // The index is captured by value, as the loop changes it while threads run. Taken modulo four,
    // indexes 1, 5 and 9 all format for Tokyo, so equal settings are in use at the same time as
    // different ones.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = textsIn(zones[i % std::size(zones)]); });
    // Every thread must be joined before the results are read and before the locals they refer to
    // go away.
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], expected[i % std::size(zones)]) << zones[i % std::size(zones)];
}

// The two instants are one second apart, yet the text jumps from 01:59 to 03:00. The offset has to
// be looked up for the instant formatted, not once for the zone.
TEST(NSDateFormatterTest, DaylightSavingTimeIsTheZonesAtThatInstant)
{
    NSDateFormatter formatter;
    formatter.setLocaleIdentifier("de_DE");
    formatter.setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
    formatter.setDateFormat("d.M. HH:mm");
    EXPECT_EQ(formatter.stringFromDate(utcDate("2024-03-31 00:59:59")), "31.3. 01:59");
    EXPECT_EQ(formatter.stringFromDate(utcDate("2024-03-31 01:00:00")), "31.3. 03:00");
}

TEST(NSDateFormatterTest, AnInvalidInstantFormatsToNothing)
{
    NSDateFormatter formatter;
    // With no style set the text would be empty for a valid date too, so a style is needed for the
    // check to mean anything.
    formatter.setDateStyle(NSDateFormatterShortStyle);
    EXPECT_EQ(formatter.stringFromDate(NSDate::dateWithTimeIntervalSinceReferenceDate(NAN)), "");
}

}  // namespace
