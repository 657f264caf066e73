/*
 * Checks the dictionary that identifies a calendar by title and type, and how it compares with
 * others. Equality is what matters, as identifiers built now are matched against ones read back
 * from a property list.
 */
#include <gtest/gtest.h>

#include <coregraphics/CGColor.h>
#include <eventkit/EKCalendar.h>
#include <foundation/DeviceRoot.h>
#include <foundation/PropertyListFile.h>

#include "shared/CalendarIdentifier.h"
#include "support/TemporaryDirectory.h"

namespace {

using dayvane::CalendarIdentifier;

EKCalendar calendar(std::optional<std::string> title, int type)
{
    return EKCalendar(std::move(title), type, CGColorCreateRGB(1, 0, 0, 1), "/User/Library/Calendars/x.ics");
}

TEST(CalendarIdentifierTest, HoldsTitleAndType)
{
    EXPECT_EQ(CalendarIdentifier::initWithCalendar(calendar("Work", 1)),
              (NSDictionary{{"title", "Work"}, {"type", 1}}));
    EXPECT_EQ(CalendarIdentifier::calendarIdentifierWithCalendar(calendar("Work", 1)),
              CalendarIdentifier::initWithCalendar(calendar("Work", 1)));
}

TEST(CalendarIdentifierTest, WithoutTitleHoldsOnlyTheType)
{
    // A missing title leaves the key out altogether instead of storing a placeholder.
    NSDictionary untitled = CalendarIdentifier::initWithCalendar(calendar(std::nullopt, 1));
    EXPECT_EQ(untitled, (NSDictionary{{"type", 1}}));
    // It matches a stored identifier without title of the same type, and no other.
    EXPECT_NE(untitled, CalendarIdentifier::initWithCalendar(calendar(std::nullopt, 0)));
    // An empty title is still a title: its key is present, so the dictionaries differ.
    EXPECT_NE(untitled, CalendarIdentifier::initWithCalendar(calendar("", 1)));
    EXPECT_NE(untitled, CalendarIdentifier::initWithCalendar(calendar("Work", 1)));
}

TEST(CalendarIdentifierTest, EqualsItsCopyReadBackFromAFile)
{
    TemporaryDirectory root;
    // Declared after root, so it is destroyed first, while the directory object still exists.
    DeviceRootGuard guard(root.path());
    NSDictionary built = CalendarIdentifier::initWithCalendar(calendar("Home", 0));
    ASSERT_TRUE(PropertyListFile::writeToFile(NSDictionary{{"visibleCalendars", NSArray{built}}}, "/ids.plist", true));
    auto read = PropertyListFile::dictionaryWithContentsOfFile("/ids.plist");
    ASSERT_TRUE(read);
    EXPECT_EQ(objectForKey(*read, "visibleCalendars"), PlistValue(NSArray{built}));
    // Another writer may have stored the type as a real: numbers compare by value.
    EXPECT_EQ(built, (NSDictionary{{"title", "Home"}, {"type", 0.0}}));
    // Only numbers compare across kinds; the text "0" does not equal the number 0.
    EXPECT_NE(built, (NSDictionary{{"title", "Home"}, {"type", "0"}}));
}

}  // namespace
