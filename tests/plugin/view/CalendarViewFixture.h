/*
 * Gives each calendar view test a device of its own in a temporary directory and builds views
 * against it. A test first writes calendars, preferences and strings, then calls makeView, which
 * works on new settings, store and database objects. A test that changes a file afterwards builds
 * another view to see the change. The row helpers turn what the table shows into typed labels and
 * a dot that a test can compare. Root, zone, locale and clock are held by guards for as long as
 * the fixture lives.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSBundle.h>
#include <foundation/NSLocale.h>
#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>
#include <foundation/PropertyListFile.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

#include "plugin/data/CalendarDB.h"
#include "plugin/settings/CalendarSettings.h"
#include "plugin/view/CalendarView.h"
#include "support/ICalendarText.h"
#include "support/TemporaryDirectory.h"
#include "support/UtcDate.h"

namespace calendar_view_test {

// A Friday morning; the device's zone is UTC.
inline const NSDate kNow = utcDate("2026-12-18 09:00:00");

using Event = ICalendarEvent;

constexpr const char* kPreferences = "/User/Library/Preferences/com.brindlework.Dayvane.plist";
constexpr const char* kPluginBundle = "/Library/Dayvane.bundle";
// No leading slash, unlike the two paths above: this one is joined to the root, and an absolute
// path would replace the root.
constexpr const char* kEventKitUI = "System/Library/Frameworks/EventKitUI.framework";

// A small device: the plugin's bundle (a copy of the real resources), an
// EventKitUI bundle with "ALL_DAY", calendars and preferences as a case
// writes them, the clock at kNow, UTC and en_US. Log lines are captured.
class CalendarViewFixture : public testing::Test {
protected:
    CalendarViewFixture()
    {
        std::filesystem::create_directories(root.path() / "User/Library/Preferences");
        std::filesystem::create_directories(root.path() / "User/Library/Calendars");
        std::filesystem::create_directories(root.path() / "Library");
        std::filesystem::copy(std::filesystem::path(DAYVANE_SOURCE_DIR) / "resources/Dayvane",
                              root.path() / "Library/Dayvane.bundle", std::filesystem::copy_options::recursive);
        writeAllDayText("en", "all-day");
        writeAllDayText("de", "ganztägig");
    }
    // The bundle is registered through a static call, so without this it would outlive the fixture
    // and name a device that is gone.
    ~CalendarViewFixture() override { NSBundle::setBundleForClass("CalendarView", nullptr); }

    void writeCalendar(const std::string& file, const std::string& name, const std::vector<Event>& events,
                       const std::string& color = "#FF0000")
    {
        root.write("User/Library/Calendars/" + file, iCalendarText(name, events, color));
    }
    void writePreferences(const NSDictionary& preferences)
    {
        // A failed ASSERT leaves only this function; the test that called it goes on.
        ASSERT_TRUE(PropertyListFile::writeToFile(preferences, kPreferences, true));
    }
    void writeAllDayText(const std::string& language, const std::string& text)
    {
        // The arguments "de" and "-" give de.lproj/General.strings with the line "ALL_DAY" = "-".
        // The text goes in unescaped, so it must not contain a quote.
        root.write(std::string(kEventKitUI) + "/" + language + ".lproj/General.strings",
                   "\"ALL_DAY\" = \"" + text + "\";\n");
    }
    void removeEventKitUI() { std::filesystem::remove_all(root.path() / kEventKitUI); }
    void removeDot() { std::filesystem::remove(root.path() / "Library/Dayvane.bundle/dot.png"); }

    // A view as the controller builds it: zero frame, then its real frame and a layout.
    std::shared_ptr<dayvane::CalendarView> makeView(CGRect frame = CGRectMake(0, 0, 320, 400))
    {
        // Registered before the view is built, so that a bundle lookup for its class leads to the
        // copy on this device.
        NSBundle::setBundleForClass("CalendarView", NSBundle::bundleWithPath(kPluginBundle));
        // A second call replaces settings and store, so these members belong to the view made
        // last.
        settings = std::make_shared<dayvane::CalendarSettings>();
        store = std::make_shared<EKEventStore>();
        auto db = std::make_shared<dayvane::CalendarDB>(settings, store);
        auto view = std::make_shared<dayvane::CalendarView>();
        EXPECT_EQ(view->initWithFrame(CGRectZero, db, settings), view);
        view->setFrame(frame);
        view->layoutSubviews();
        view->layoutIfNeeded();
        return view;
    }

    // The cell the table shows for a row, and its parts.
    struct Row {
        std::shared_ptr<UITableViewCell> cell;
        std::shared_ptr<UIImageView> dot;
        std::shared_ptr<UILabel> time, title, location;
    };
    static Row rowOf(const std::shared_ptr<UITableViewCell>& cell)
    {
        // A missing cell gives a Row of null pointers, so a test should assert the cell before it
        // reads the parts. A tag on a view of another type gives null for that part as well.
        Row row{cell, nullptr, nullptr, nullptr, nullptr};
        if (!cell)
            return row;
        UIView& content = *cell->contentView();
        row.dot = std::dynamic_pointer_cast<UIImageView>(content.viewWithTag(1));
        row.time = std::dynamic_pointer_cast<UILabel>(content.viewWithTag(2));
        row.title = std::dynamic_pointer_cast<UILabel>(content.viewWithTag(3));
        row.location = std::dynamic_pointer_cast<UILabel>(content.viewWithTag(4));
        return row;
    }
    static Row shownRow(dayvane::CalendarView& view, int section, int row)
    {
        // Mind the order: this helper takes section then row, indexPathForRow takes row then
        // section.
        return rowOf(view.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
    }

    // The order of these members matters. rootGuard needs root.path(), and since members are
    // destroyed in reverse, the guards go before the directory object does.
    TemporaryDirectory root;
    DeviceRootGuard rootGuard{root.path()};
    LocalTimeZoneGuard zoneGuard{"UTC"};
    CurrentLocaleGuard localeGuard{"en_US"};
    SimulatedClockGuard clock{kNow};
    LogCapture log;
    std::shared_ptr<dayvane::CalendarSettings> settings;
    std::shared_ptr<EKEventStore> store;
};

}  // namespace calendar_view_test
