// The calendar pane through the settings host framework, opened from the
// root pane's "Calendars" row on a temporary device with calendar files and
// the bundle's real resources.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <coregraphics/CGImage.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSBundle.h>
#include <foundation/NSLocale.h>
#include <foundation/PlistValue.h>
#include <preferences/PSRootController.h>
#include <uikit/UIColor.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

#include "SettingsPaneDevice.h"
#include "settings-bundle/CalendarController.h"
#include "settings-bundle/DayvaneSettings.h"
#include "support/ICalendarText.h"
#include "support/TemporaryDirectory.h"

namespace {

using dayvane::CalendarController;

// Identifiers as the preferences store them: a calendar is known by title and type together, where
// type 0 is a local file and 1 a CalDAV folder. No test makes a calendar for kGone, so it stands
// for a deleted one.
const NSDictionary kHome{{"title", "Home"}, {"type", 0}};
const NSDictionary kWork{{"title", "Work"}, {"type", 0}};
const NSDictionary kTeam{{"title", "Team"}, {"type", 1}};
const NSDictionary kGone{{"title", "Gone"}, {"type", 0}};

// What one calendar row shows.
struct Row {
    std::string name;
    bool on;
    bool enabled;
    bool gray;  // else black
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& row)
    {
        return out << row.name << (row.on ? " on" : " off") << (row.enabled ? " enabled" : " disabled")
                   << (row.gray ? " gray" : " black");
    }
};

class CalendarControllerTest : public testing::Test {
protected:
    // A local calendar (a file) or a CalDAV one (a folder), in a colour "#RRGGBB".
    void addCalendar(const std::string& title, int type = 0, const std::string& color = "")
    {
        const std::filesystem::path folder = "User/Library/Calendars";
        // The counter gives every calendar a file name of its own. Two with the same title would
        // otherwise overwrite each other, and the tests on duplicates need both.
        const std::string file = "calendar" + std::to_string(++calendarsMade_);
        if (type == 0) {
            write(folder / (file + ".ics"), iCalendarText(title, {}, color));
        } else {
            write(folder / file / "displayname", title + "\n");
            if (!color.empty())
                write(folder / file / "color", color + "\n");
        }
    }

    // The path is relative to the device's root; missing folders on the way are created first,
    // since opening the stream would not make them.
    void write(const std::filesystem::path& relative, const std::string& content) const
    {
        std::filesystem::create_directories((device.root() / relative).parent_path());
        std::ofstream(device.root() / relative) << content;
    }

    void store(NSDictionary contents) const { device.writeWelcomedPreferences(std::move(contents)); }

    PlistValue stored(const std::string& key) const { return device.storedValue(key); }

    // As the user gets there: the root pane, then its "Calendars" row.
    std::shared_ptr<CalendarController> open(CGSize screen = {320, 480})
    {
        // A new stack for every call, so a test can open the pane once per case.
        stack = std::make_shared<PSRootController>(screen);
        std::shared_ptr<PSListController> root = SettingsPaneDevice::makePane(dayvane::DayvaneSettings::className);
        // The result is null when the root pane cannot be made or when the tap opens another pane
        // or none, so the tests assert it before use.
        if (!root)
            return nullptr;
        stack->pushController(root);
        device.takeAlerts();
        root->didSelectSpecifier(root->specifierForID("Calendars"));
        return std::dynamic_pointer_cast<CalendarController>(stack->topController());
    }

    static std::shared_ptr<UITableViewCell> cellAt(UITableView& table, int section, int row)
    {
        return table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
    }

    // Null when there is no cell or when its accessory is not a switch. The pointer is borrowed
    // from the cell and is valid only as long as that cell lives.
    static UISwitch* switchOf(const std::shared_ptr<UITableViewCell>& cell)
    {
        return cell ? dynamic_cast<UISwitch*>(cell->accessoryView().get()) : nullptr;
    }

    // The dots section, when there is one, comes first, so the calendars are in the last section:
    // index 1 with the dots and 0 without.
    static int calendarSection(UITableView& table) { return table.numberOfSections() - 1; }

    // The calendar rows on screen, top down.
    static std::vector<Row> shownRows(UITableView& table)
    {
        std::vector<Row> rows;
        for (NSIndexPath indexPath : table.indexPathsForVisibleRows()) {
            if (indexPath.section() != calendarSection(table))
                continue;
            std::shared_ptr<UITableViewCell> cell = table.cellForRowAtIndexPath(indexPath);
            UISwitch* control = switchOf(cell);
            // A row without a switch empties the whole result, so the caller's comparison fails
            // and does not pass on half a list.
            if (!control)
                return {};
            const std::shared_ptr<UIColor>& color = cell->textLabel()->textColor();
            // The flag in Row tells gray from everything else. This check makes sure that "not
            // gray" really means black.
            EXPECT_TRUE(color && (*color == *UIColor::grayColor() || *color == *UIColor::blackColor()));
            rows.push_back({cell->textLabel()->text(), control->isOn(), control->isEnabled(),
                            color && *color == *UIColor::grayColor()});
        }
        return rows;
    }

    // The user's tap on a calendar's switch.
    static void tapCalendar(UITableView& table, int row)
    {
        UISwitch* control = switchOf(cellAt(table, calendarSection(table), row));
        ASSERT_TRUE(control);
        control->handleTap();
    }

    SettingsPaneDevice device;
    std::shared_ptr<PSRootController> stack;

private:
    int calendarsMade_ = 0;
};

// Opening the pane drops stored entries that match no existing calendar and saves the result at
// once. If nothing valid remains, all calendars become visible. An entry needs both the right
// title and the right type: "Work" with type 1 does not match the local Work, and a dictionary
// without a type matches nothing. The stored order is kept, so Work before Home stays that way.
// The dots flag is read as a boolean, with "YES" as true and 0 or a missing value as false.
TEST_F(CalendarControllerTest, OpeningCleansTheStoredChoiceAndSavesIt)
{
    const struct {
        const char* name;
        PlistValue storedList;  // none: not stored
        PlistValue storedDots;
        NSArray visible;
        bool dots;
    } cases[] = {
        {"one that exists, one deleted", NSArray{kWork, kGone}, PlistValue(), NSArray{kWork}, false},
        {"kept in the stored order", NSArray{kWork, kHome}, true, NSArray{kWork, kHome}, true},
        {"no list: all", PlistValue(), PlistValue(), NSArray{kHome, kWork, kTeam}, false},
        {"an empty list: all", NSArray{}, "YES", NSArray{kHome, kWork, kTeam}, true},
        {"only deleted ones: all", NSArray{kGone}, 0, NSArray{kHome, kWork, kTeam}, false},
        {"no list but a text: all", "Work", PlistValue(), NSArray{kHome, kWork, kTeam}, false},
        {"things that are no identifiers", NSArray{1, "Work", NSDictionary{{"title", "Work"}}, kTeam}, PlistValue(),
         NSArray{kTeam}, false},
        {"a title alone is not the calendar", NSArray{NSDictionary{{"title", "Work"}, {"type", 1}}, kHome},
         PlistValue(), NSArray{kHome}, false},
        {"a calendar listed twice counts once", NSArray{kWork, kWork}, PlistValue(), NSArray{kWork}, false},
        {"the dots of one calendar stay on", NSArray{kHome}, true, NSArray{kHome}, true},
    };
    addCalendar("Home");
    addCalendar("Work");
    addCalendar("Team", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A key that the pane does not know; it has to come through the saving unchanged.
        NSDictionary contents{{"someoneElses", NSArray{1, "two"}}};
        // Left out altogether when there is none, so that the case really runs with a missing key.
        if (!c.storedList.isNone())
            contents["visibleCalendars"] = c.storedList;
        if (!c.storedDots.isNone())
            contents["showDots"] = c.storedDots;
        store(contents);

        std::shared_ptr<CalendarController> pane = open();
        ASSERT_TRUE(pane);
        EXPECT_EQ(pane->visibleCalendars(), c.visible);
        EXPECT_EQ(pane->showDots(), c.dots);
        // The root pane below stores the interval it shows.
        EXPECT_EQ(device.preferences(), (NSDictionary{{"someoneElses", NSArray{1, "two"}},
                                                      {"welcomeShown", "3.0.2"},
                                                      {"maxTimeInterval", 604800},
                                                      {"visibleCalendars", c.visible},
                                                      {"showDots", c.dots}}));
        UITableView& table = *pane->tableView();
        EXPECT_EQ(pane->view(), pane->tableView());
        EXPECT_EQ(table.style(), UITableViewStyleGrouped);
        // The dots section is there only when at least two calendars are visible. The calendar
        // section has three rows in any case, because hidden calendars keep their rows and deleted
        // ones have none.
        EXPECT_EQ(table.numberOfSections(), c.visible.size() >= 2 ? 2 : 1);
        EXPECT_EQ(table.numberOfRowsInSection(calendarSection(table)), 3);
    }
}

// Rows go by name, whatever the order of the files or of the stored list. The last visible
// calendar cannot be switched off: its switch is on but disabled and its name gray. With two
// visible, both switches are free.
TEST_F(CalendarControllerTest, TheRowsShowWhichCalendarsAreListedAndKeepTheLastOne)
{
    const struct {
        const char* name;
        NSArray stored;
        std::vector<Row> rows;
    } cases[] = {
        {"one listed: fixed and gray",
         NSArray{kWork},
         {{"Home", false, true, false}, {"Team", false, true, false}, {"Work", true, false, true}}},
        {"two listed",
         NSArray{kWork, kHome},
         {{"Home", true, true, false}, {"Team", false, true, false}, {"Work", true, true, false}}},
    };
    addCalendar("Work");
    addCalendar("Home");
    addCalendar("Team", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store({{"visibleCalendars", c.stored}});
        std::shared_ptr<CalendarController> pane = open();
        ASSERT_TRUE(pane);
        EXPECT_EQ(shownRows(*pane->tableView()), c.rows);
    }
}

// A calendar switched on goes to the end of the visible list, so Work followed by a tap on Home
// gives Work, Home. Going from two to one takes the dots section away and turns the flag off.
// Going from one to two brings the section back with the flag as it was stored: off stays off, and
// on is shown as on. Between two and three neither changes.
TEST_F(CalendarControllerTest, SwitchingCalendarsFollowsWithTheDotsSectionAndTheLastSwitch)
{
    const struct {
        const char* name;
        NSArray stored;
        bool storedDots;
        int tappedRow;  // Home 0, Team 1, Work 2
        NSArray visible;
        bool dots;
        std::vector<Row> rows;
    } cases[] = {
        {"two listed, one off: the dots go",
         NSArray{kHome, kWork},
         true,
         0,
         NSArray{kWork},
         false,
         {{"Home", false, true, false}, {"Team", false, true, false}, {"Work", true, false, true}}},
        {"one listed, another on: the dots come back off",
         NSArray{kWork},
         false,
         1,
         NSArray{kWork, kTeam},
         false,
         {{"Home", false, true, false}, {"Team", true, true, false}, {"Work", true, true, false}}},
        {"one listed with dots on, another on: shown on",
         NSArray{kWork},
         true,
         0,
         NSArray{kWork, kHome},
         true,
         {{"Home", true, true, false}, {"Team", false, true, false}, {"Work", true, true, false}}},
        {"three listed, one off: nothing else changes",
         NSArray{kHome, kWork, kTeam},
         true,
         2,
         NSArray{kHome, kTeam},
         true,
         {{"Home", true, true, false}, {"Team", true, true, false}, {"Work", false, true, false}}},
        {"two listed, a third on",
         NSArray{kHome, kWork},
         true,
         1,
         NSArray{kHome, kWork, kTeam},
         true,
         {{"Home", true, true, false}, {"Team", true, true, false}, {"Work", true, true, false}}},
    };
    addCalendar("Home");
    addCalendar("Work");
    addCalendar("Team", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store({{"visibleCalendars", c.stored}, {"showDots", c.storedDots}, {"someoneElses", 7}});
        std::shared_ptr<CalendarController> pane = open();
        ASSERT_TRUE(pane);
        UITableView& table = *pane->tableView();
        const int sectionsBefore = table.numberOfSections();
        // Cells of the calendar section stay: the dots section comes and
        // goes by itself, without a reload of the others.
        std::shared_ptr<UITableViewCell> untouched = cellAt(table, calendarSection(table), c.tappedRow == 0 ? 1 : 0);
        ASSERT_TRUE(untouched);

        tapCalendar(table, c.tappedRow);
        EXPECT_EQ(pane->visibleCalendars(), c.visible);
        EXPECT_EQ(pane->showDots(), c.dots);
        // The tap must have saved the choice by now; the pane is still open and nothing else
        // triggers a save.
        EXPECT_EQ(stored("visibleCalendars"), PlistValue(c.visible));
        EXPECT_EQ(stored("showDots"), PlistValue(c.dots));
        EXPECT_EQ(stored("someoneElses"), PlistValue(7));
        const int sections = c.visible.size() >= 2 ? 2 : 1;
        EXPECT_EQ(table.numberOfSections(), sections);
        // The same cell object has to be there although the section may have moved. In the first
        // case it goes from index 1 to 0 as the dots section disappears.
        EXPECT_EQ(cellAt(table, sections - 1, c.tappedRow == 0 ? 1 : 0), untouched);
        // The dots section comes or goes exactly when one side of the change has a single
        // calendar. This holds for these cases because none goes from one to one.
        EXPECT_EQ(sectionsBefore != sections, c.stored.size() == 1 || c.visible.size() == 1);
        EXPECT_EQ(shownRows(table), c.rows);
        if (sections == 2) {
            std::shared_ptr<UITableViewCell> dots = cellAt(table, 0, 0);
            ASSERT_TRUE(dots);
            EXPECT_EQ(dots->reuseIdentifier(), "DotRow");
            EXPECT_EQ(dots->textLabel()->text(), "Show Dots");
            ASSERT_TRUE(switchOf(dots));
            // In the third case the flag was already on while the section was absent, so the new
            // switch has to start from the flag and not from off.
            EXPECT_EQ(switchOf(dots)->isOn(), c.dots);
        }
    }
}

// Neither calendar is listed in the file, so both are visible and the dots section is there. The
// flag starts off, so the first tap gives true and the second false, and each is stored at once.
TEST_F(CalendarControllerTest, TheDotsSwitchSavesTheFlag)
{
    addCalendar("Home");
    addCalendar("Work");
    store({{"showDots", false}});
    std::shared_ptr<CalendarController> pane = open();
    ASSERT_TRUE(pane);
    UISwitch* dots = switchOf(cellAt(*pane->tableView(), 0, 0));
    ASSERT_TRUE(dots);
    for (bool on : {true, false}) {
        dots->handleTap();
        EXPECT_EQ(dots->isOn(), on);
        EXPECT_EQ(pane->showDots(), on);
        EXPECT_EQ(stored("showDots"), PlistValue(on));
    }
    // The full list was saved on opening, and the taps on the dots switch have left it alone.
    EXPECT_EQ(stored("visibleCalendars"), PlistValue(NSArray{kHome, kWork}));
}

// Calendars with the same title and type share one row, and the one added later gives its colour.
// Names are compared by character value: capitals sort before small letters, so "Zoo" comes before
// "work", and "Ärzte" comes after "Zahnarzt".
TEST_F(CalendarControllerTest, RowsAreSortedByNameAndOneAnIdentifier)
{
    const struct {
        const char* name;
        std::vector<std::array<std::string, 3>> calendars;  // title, type, colour
        std::vector<std::string> rows;
        // An empty list leaves the dots of that case unchecked.
        std::vector<std::string> dotColors;  // "#RRGGBB" of each row's dot
    } cases[] = {
        {"the same title and type: one row, the later colour",
         {{"Home", "0", "#FF0000"}, {"Home", "0", "#0000FF"}},
         {"Home"},
         {"#0000FF"}},
        {"the same title, other types: two rows",
         {{"Home", "0", "#FF0000"}, {"Home", "1", "#00FF00"}},
         {"Home", "Home"},
         {"#FF0000", "#00FF00"}},
        {"capitals before small letters",
         {{"work", "0", ""}, {"Work", "0", ""}, {"Zoo", "0", ""}},
         {"Work", "Zoo", "work"},
         {}},
        {"by character value, not by language",
         {{"Ärzte", "0", ""}, {"Zahnarzt", "0", ""}, {"Auto", "1", ""}},
         {"Auto", "Zahnarzt", "Ärzte"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter for file names runs on between cases, so the calendars of the case before
        // would stay beside the new ones.
        std::filesystem::remove_all(device.root() / "User/Library/Calendars");
        for (const auto& [title, type, color] : c.calendars)
            addCalendar(title, std::stoi(type), color);
        store({});
        std::shared_ptr<CalendarController> pane = open();
        ASSERT_TRUE(pane);
        UITableView& table = *pane->tableView();
        std::vector<std::string> names;
        for (const Row& row : shownRows(table))
            names.push_back(row.name);
        EXPECT_EQ(names, c.rows);
        // Runs over the expected colours, in the order of the rows.
        for (std::size_t row = 0; row < c.dotColors.size(); ++row) {
            std::shared_ptr<UITableViewCell> cell = cellAt(table, calendarSection(table), static_cast<int>(row));
            ASSERT_TRUE(cell);
            const std::shared_ptr<UIImage>& dot = cell->imageView()->image();
            ASSERT_TRUE(dot);
            // The middle of the disc is opaque, so its pixel is the colour itself.
            CGImageRef argb = CGImageCreateCopyWithBitmapInfo(dot->CGImage(), kCGImageAlphaPremultipliedFirst);
            // The copy puts the alpha byte first, so a pixel reads alpha, red, green, blue
            // whatever the layout of the original image.
            ASSERT_TRUE(argb);
            // Half the height in rows, then half the width in pixels of four bytes. bytesPerRow is
            // used for the row step because a row may be longer than its pixels.
            const std::uint8_t* middle =
                argb->pixels->data() + (argb->height / 2) * argb->bytesPerRow + (argb->width / 2) * 4;
            // Room for "#", six hex digits and the closing zero.
            char shown[8];
            std::snprintf(shown, sizeof shown, "#%02X%02X%02X", middle[1], middle[2], middle[3]);
            // At full alpha, premultiplied components equal the plain ones, so the hex text can be
            // compared directly.
            EXPECT_EQ(middle[0], 255);
            EXPECT_EQ(shown, c.dotColors[row]);
        }
    }
}

TEST_F(CalendarControllerTest, AHiddenCalendarsRowIsEnabledAndBlackAlsoInAReusedCell)
{
    // The listed one sorts first, so its fixed, gray cell is the first to be
    // handed back for reuse as the list scrolls down.
    for (const char* title : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P"})
        addCalendar(title);
    store({{"visibleCalendars", NSArray{NSDictionary{{"title", "A"}, {"type", 0}}}}});
    // A low screen, so that the sixteen rows do not fit and cells have to be reused.
    std::shared_ptr<CalendarController> pane = open({320, 300});
    ASSERT_TRUE(pane);
    UITableView& table = *pane->tableView();
    // One visible calendar means no dots section, so the calendars are in section 0. Holding the
    // cell also keeps its address from going to a new cell, which the search for reuse below
    // relies on.
    std::shared_ptr<UITableViewCell> fixed = cellAt(table, 0, 0);
    ASSERT_TRUE(switchOf(fixed));
    EXPECT_FALSE(switchOf(fixed)->isEnabled());

    bool reused = false;
    // Scrolls down row by row, so the cell of "A" leaves the screen and is handed to a later row.
    // That row must not keep the gray text or the disabled switch.
    for (int top = 1; top < 16; ++top) {
        table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(top, 0), UITableViewScrollPositionTop, false);
        for (NSIndexPath indexPath : table.indexPathsForVisibleRows())
            reused = reused || (indexPath.row() > 0 && cellAt(table, 0, indexPath.row()) == fixed);
        std::vector<Row> rows = shownRows(table);
        ASSERT_FALSE(rows.empty());
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // The expected look follows from the name alone: "A" is on, disabled and gray, and the
            // others are off, enabled and black.
            EXPECT_EQ(row, (Row{row.name, row.name == "A", row.name != "A", row.name == "A"}));
        }
    }
    // Without a reused cell the loop would have proved nothing, so the test insists on having seen
    // one.
    EXPECT_TRUE(reused);
    // Back at the top "A" may get a cell that another row used, and it has to be fixed and gray
    // again.
    table.setContentOffset(CGPointMake(0, 0), false);
    EXPECT_EQ(shownRows(table).front(), (Row{"A", true, false, true}));
}

// No preferences are stored here, so there is no file to read or to update. Both calendars are
// visible by default, and switching Home off leaves Work in the pane's memory without creating a
// file.
TEST_F(CalendarControllerTest, WithoutAFileItWorksInMemoryAndNeverMakesOne)
{
    addCalendar("Home");
    addCalendar("Work");
    // Made alone: the root pane's host would make the file for its own rows.
    auto pane =
        std::dynamic_pointer_cast<CalendarController>(SettingsPaneDevice::makePane(CalendarController::className));
    ASSERT_TRUE(pane);
    stack = std::make_shared<PSRootController>(CGSizeMake(320, 480));
    stack->pushController(pane);
    EXPECT_EQ(pane->visibleCalendars(), (NSArray{kHome, kWork}));
    EXPECT_FALSE(pane->showDots());
    tapCalendar(*pane->tableView(), 0);
    EXPECT_EQ(pane->visibleCalendars(), (NSArray{kWork}));
    EXPECT_FALSE(std::filesystem::exists(device.preferencesFile()));
}

TEST_F(CalendarControllerTest, WithoutCalendarsThereIsOneEmptySection)
{
    // The stored Home has no calendar behind it, so cleaning leaves nothing. Falling back to all
    // calendars gives an empty list too, and that is what gets saved.
    store({{"visibleCalendars", NSArray{kHome}}, {"showDots", true}});
    std::shared_ptr<CalendarController> pane = open();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->tableView()->numberOfSections(), 1);
    EXPECT_EQ(pane->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(stored("visibleCalendars"), PlistValue(NSArray{}));
    // An empty list leaves the dots flag as it was, although no dots section is shown.
    EXPECT_EQ(stored("showDots"), PlistValue(true));
}

TEST_F(CalendarControllerTest, WithoutADotTheRowsShowNoImage)
{
    // The calendar has a colour, so a missing image can only come from the bundle.
    addCalendar("Home", 0, "#FF0000");
    TemporaryDirectory bare;
    // A property list with an empty dictionary makes the folder a bundle without any image. The
    // folder is removed with `bare`, so it has to outlive the pane's use of it.
    bare.write("Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    DeviceRoot::mount("/Library/PreferenceBundles/Bare.bundle", bare.path());
    NSBundle::setBundleForClass(CalendarController::className,
                                NSBundle::bundleWithPath("/Library/PreferenceBundles/Bare.bundle"));
    store({});
    std::shared_ptr<CalendarController> pane = open();
    // Put back right after opening and before the first ASSERT, which would otherwise end the test
    // with the bare bundle still registered.
    NSBundle::setBundleForClass(CalendarController::className,
                                NSBundle::bundleWithPath(SettingsPaneDevice::kBundlePath));
    ASSERT_TRUE(pane);
    std::shared_ptr<UITableViewCell> cell = cellAt(*pane->tableView(), 0, 0);
    ASSERT_TRUE(cell);
    // The row itself must still be complete; just the dot is missing.
    EXPECT_EQ(cell->textLabel()->text(), "Home");
    EXPECT_FALSE(cell->imageView()->image());
}

TEST_F(CalendarControllerTest, IsTitledAndLabelledInTheUsersLanguage)
{
    const struct {
        const char* locale;
        const char* title;
        const char* dots;
    } cases[] = {
        {"en_US", "Calendars", "Show Dots"},
        {"de_DE", "Kalender", "Farbpunkte zeigen"},
    };
    // Two calendars, so that the dots section exists and its label can be read at section 0, row
    // 0.
    addCalendar("Home");
    addCalendar("Work");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Lasts for one round of the loop, so the pane is opened and read under this locale and
        // the former one is back before the next case.
        CurrentLocaleGuard locale(c.locale);
        store({});
        std::shared_ptr<CalendarController> pane = open();
        ASSERT_TRUE(pane);
        EXPECT_EQ(pane->title(), c.title);
        std::shared_ptr<UITableViewCell> dots = cellAt(*pane->tableView(), 0, 0);
        ASSERT_TRUE(dots);
        EXPECT_EQ(dots->textLabel()->text(), c.dots);
        EXPECT_EQ(dots->selectionStyle(), UITableViewCellSelectionStyleNone);
    }
}

}  // namespace
