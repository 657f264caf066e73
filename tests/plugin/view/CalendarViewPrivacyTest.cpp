/*
 * Checks how much of public, private and confidential events the list shows under each
 * lockScreenDetails value. A test writes a day of events with the class in question, builds a view
 * and reads the rows back as plain text, so that a whole list is compared at once. The records
 * behind the list are examined too, not just the labels. The refresh timer is covered as well,
 * because an event left out of the list must not decide when the view refreshes.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSTimer.h>

#include "CalendarViewFixture.h"

namespace {

using calendar_view_test::CalendarViewFixture;
using calendar_view_test::Event;

// What one row shows: "time | title | location", the location only when the
// row has room for it.
std::string rowText(dayvane::CalendarView& view, int section, int row)
{
    auto cell = view.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
    auto time = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(2));
    auto title = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(3));
    auto location = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(4));
    std::string text = time->text() + " | " + title->text();
    // The row height tells whether there is a location line. This works because the default fonts
    // make cellHeight larger than cellHeightNoLocation; with a time font tall enough to set both,
    // a row without a location would get a third part too.
    if (view.heightForRowAtIndexPath(*view.tableView(), NSIndexPath::indexPathForRow(row, section)) ==
        view.cellHeight())
        text += " | " + location->text();
    return text;
}

// Rows come out day by day in the order of the table. An empty list gives an empty vector, and a
// hidden event shows up as a missing entry.
std::vector<std::string> listText(dayvane::CalendarView& view)
{
    std::vector<std::string> rows;
    UITableView& table = *view.tableView();
    for (int section = 0; section < view.numberOfSectionsInTableView(table); ++section) {
        for (int row = 0; row < view.numberOfRowsInSection(table, section); ++row)
            rows.push_back(rowText(view, section, row));
    }
    return rows;
}

class CalendarViewPrivacyTest : public CalendarViewFixture {
protected:
    // A public lunch at 12:00 and, at 10:00, the event under test.
    void writeDay(std::optional<std::string> classValue)
    {
        writeCalendar("home.ics", "Home",
                      {{"Doctor", "20261218T100000Z", "20261218T110000Z", "Clinic", std::nullopt, classValue},
                       {"Lunch", "20261218T120000Z", "20261218T130000Z", "Canteen", std::nullopt, "PUBLIC"}});
    }
    void writeSetting(std::optional<std::string> details)
    {
        // Dots are switched on so that a busy row can be checked for keeping its dot.
        NSDictionary preferences{{"showDots", true}};
        // Without a value the key stays out of the file, whereas an empty string is written as a
        // value; the cases cover both.
        if (details)
            preferences.emplace("lockScreenDetails", *details);
        writePreferences(preferences);
    }
};

// The doctor's appointment takes the class under test while the lunch stays PUBLIC, so the lunch
// shows which settings reach beyond private events. For a PRIVATE appointment "privateHidden"
// leaves one row, the lunch, while "allBusy" leaves two that both read Busy.
TEST_F(CalendarViewPrivacyTest, EachSettingShowsWhatItPromisesOfEachClass)
{
    const std::vector<std::string> everything{"10:00 AM | Doctor | Clinic", "12:00 PM | Lunch | Canteen"};
    const std::vector<std::string> doctorBusy{"10:00 AM | Busy", "12:00 PM | Lunch | Canteen"};
    const std::vector<std::string> doctorHidden{"12:00 PM | Lunch | Canteen"};
    const std::vector<std::string> allBusy{"10:00 AM | Busy", "12:00 PM | Busy"};
    struct Case {
        std::optional<std::string> classValue;
        std::optional<std::string> details;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // Not private: every setting but allBusy shows it whole.
        {std::nullopt, std::nullopt, everything},
        {std::nullopt, "privateBusy", everything},
        {std::nullopt, "privateHidden", everything},
        {std::nullopt, "allBusy", allBusy},
        {"PUBLIC", "privateBusy", everything},
        {"PUBLIC", "privateHidden", everything},
        {"X-OWNER-ONLY", "privateBusy", everything},
        {"X-OWNER-ONLY", "privateHidden", everything},
        // Private or confidential, in any case.
        {"PRIVATE", std::nullopt, everything},
        {"PRIVATE", "all", everything},
        {"PRIVATE", "privateBusy", doctorBusy},
        {"PRIVATE", "privateHidden", doctorHidden},
        {"PRIVATE", "allBusy", allBusy},
        {"confidential", "all", everything},
        {"confidential", "privateBusy", doctorBusy},
        {"confidential", "privateHidden", doctorHidden},
        {"confidential", "allBusy", allBusy},
        // A value the bundle does not know shows everything, as no value does.
        {"PRIVATE", "PrivateBusy", everything},
        {"PRIVATE", "", everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classValue.value_or("no CLASS") + " under " + c.details.value_or("no setting"));
        writeDay(c.classValue);
        writeSetting(c.details);
        // Each case overwrites the calendar and the preferences of the one before, so it needs a
        // view of its own.
        auto view = makeView();
        EXPECT_EQ(listText(*view), c.rows);
        // A busy row keeps its dot.
        for (int row = 0; row < static_cast<int>(c.rows.size()); ++row)
            EXPECT_TRUE(shownRow(*view, 0, row).dot->image()) << row;
        // Nor does the list keep a busy record's texts for anything else to show.
        for (const auto& [day, records] : view->calendarDB()->events()) {
            for (const auto& record : records) {
                if (record->busy()) {
                    // The word Busy appears in the row but not in the record, whose summary is
                    // empty and whose location is absent. Code that reads the records directly
                    // therefore finds no details either.
                    EXPECT_TRUE(record->summary().empty() && !record->location());
                }
            }
        }
    }
}

TEST_F(CalendarViewPrivacyTest, ABusyRowSaysSoInTheDevicesLanguage)
{
    CurrentLocaleGuard german("de_DE");
    // The holiday's end date is exclusive, so it fills the 18th alone and both rows stand on one
    // day. A busy row has no location line, which is why neither place appears, but the all-day
    // text and the start time remain.
    writeCalendar("home.ics", "Home",
                  {{"Urlaub", "20261218", "20261219", "Malediven", std::nullopt, "PRIVATE"},
                   {"Arzt", "20261218T100000Z", "20261218T110000Z", "Praxis", std::nullopt, "PRIVATE"}});
    writeSetting("privateBusy");
    auto view = makeView();
    EXPECT_EQ(listText(*view), (std::vector<std::string>{"ganztägig | Beschäftigt", "10:00 | Beschäftigt"}));
}

TEST_F(CalendarViewPrivacyTest, AHiddenPrivateEventIsNoRefreshMoment)
{
    writeDay("PRIVATE");
    writeSetting("privateHidden");
    auto view = makeView();
    auto timer = view->refreshTimer();
    ASSERT_TRUE(timer);
    // The lunch at 12:00, not the hidden 10:00 appointment nor its end.
    EXPECT_EQ(timer->fireDate(), utcDate("2026-12-18 12:00:00"));

    // The counterpart: as soon as the appointment is listed, even as a busy row, its start at
    // 10:00 is the next moment to refresh. That shows the 12:00 above came from the hiding.
    writeSetting("privateBusy");
    view = makeView();
    ASSERT_TRUE(view->refreshTimer());
    EXPECT_EQ(view->refreshTimer()->fireDate(), utcDate("2026-12-18 10:00:00"));
}

}  // namespace
