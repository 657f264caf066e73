// The font list pane through the settings host framework, opened from the
// appearance pane's font rows on a temporary device with the bundle's real
// resources.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSNotFound.h>
#include <foundation/PlistValue.h>
#include <preferences/PSRootController.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UILabel.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

#include "AppearancePanes.h"
#include "SettingsPaneDevice.h"
#include "settings-bundle/AppearanceController.h"
#include "settings-bundle/FontListController.h"
#include "settings-bundle/FontNameConverter.h"
#include "support/TemporaryDirectory.h"

namespace {

using dayvane::FontListController;
using dayvane::FontNameConverter;

// Rows of these fonts in FontNameConverter's table, counted from 0. The pane lists the table in
// the same order, so a font inserted further up shifts both numbers.
constexpr int kHelveticaNeueBold = 26;
constexpr int kCourier = 9;

class FontListControllerTest : public testing::Test {
protected:
    // Replaces the whole file: a key stored by an earlier call is gone unless it is passed again.
    void store(NSDictionary contents) const { device.writeWelcomedPreferences(std::move(contents)); }

    PlistValue stored(const std::string& key) const { return device.storedValue(key); }

    // Takes the user's way to the list: root controller, appearance pane, then the row named by
    // fontRowID, whose key the list will write. Null when the appearance pane does not open, so
    // callers assert the result first.
    std::shared_ptr<FontListController> open(const char* fontRowID = "titleFont", CGSize screen = {320, 480})
    {
        // Kept in the fixture so that the stack is still there while the test works on the
        // returned pane. Another open() lets go of the former stack.
        stack = std::make_shared<PSRootController>(screen);
        if (!openAppearancePane(*stack, device))
            return nullptr;
        return openFontList(*stack, fontRowID);
    }

    static UITableViewCell& cellAt(UITableView& table, int row)
    {
        // The table gives no cell for a row outside the visible part. Throwing then fails the test
        // with the row's number. The returned reference does not own the cell, so fetch it again
        // after scrolling instead of keeping it.
        std::shared_ptr<UITableViewCell> cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        if (!cell)
            throw std::runtime_error("row " + std::to_string(row) + " is not on screen");
        return *cell;
    }

    static bool isChecked(UITableViewCell& cell) { return cell.accessoryType() == UITableViewCellAccessoryCheckmark; }

    // Every visible row: checked (mark and colour) exactly when it is
    // `checkedRow`, else black without accessory; drawn in its own font.
    static void expectVisibleRows(UITableView& table, int checkedRow)
    {
        // One index serves the table and both lists: row 26 must show formattedFontNames()[26],
        // drawn in the font fontNames()[26].
        const FontNameConverter& converter = FontNameConverter::instance();
        std::vector<NSIndexPath> visible = table.indexPathsForVisibleRows();
        // Without a visible row the loop would check nothing and the helper would pass.
        ASSERT_FALSE(visible.empty());
        for (NSIndexPath indexPath : visible) {
            SCOPED_TRACE("row " + std::to_string(indexPath.row()));
            UITableViewCell& cell = cellAt(table, indexPath.row());
            const std::shared_ptr<UILabel>& label = cell.textLabel();
            auto row = static_cast<std::size_t>(indexPath.row());
            EXPECT_EQ(label->text(), converter.formattedFontNames()[row]);
            // Guards the dereference in the next check. A failed ASSERT leaves this helper, while
            // the calling test goes on.
            ASSERT_TRUE(label->assignedFont());
            EXPECT_EQ(label->assignedFont()->fontName(), converter.fontNames()[row]);
            // With NSNotFound as checkedRow no row matches, so each visible one is expected black
            // and without a mark.
            bool checked = indexPath.row() == checkedRow;
            EXPECT_EQ(cell.accessoryType(), checked ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
            ASSERT_TRUE(label->textColor());
            EXPECT_EQ(*label->textColor(), checked ? *UIColor::colorWithRed(50 / 255.0f, 79 / 255.0f, 133 / 255.0f, 1)
                                                   : *UIColor::blackColor());
        }
    }

    // Stands before the stack because members are destroyed in reverse: the controllers go first,
    // then the device with its root folder and locale.
    SettingsPaneDevice device;
    std::shared_ptr<PSRootController> stack;
};

TEST_F(FontListControllerTest, ChecksTheStoredFontAndCentresIt)
{
    // The match is on the exact font name. The integer 26 is a valid row number, yet as a stored
    // value it is no font name and must end in NSNotFound like the wrong spellings.
    const struct {
        std::string name;
        PlistValue storedFont;  // none: not stored
        int checked;
    } cases[] = {
        {"a font of the table", "HelveticaNeue-Bold", kHelveticaNeueBold},
        {"nothing stored: the row's default", PlistValue(), 23},
        {"a font the table lacks", "ComicSansMS", NSNotFound},
        {"another letter case", "helveticaneue-bold", NSNotFound},
        {"a display name", "Helvetica Neue Bold", NSNotFound},
        {"no text", 26, NSNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty dictionary leaves the key out, which is different from storing a font the table
        // lacks: the default of the opening row then applies and row 23 is checked, where the
        // unknown font checks nothing.
        store(c.storedFont.isNone() ? NSDictionary{} : NSDictionary{{"titleFont", c.storedFont}});
        std::shared_ptr<FontListController> pane = open();
        ASSERT_TRUE(pane);
        UITableView& table = *pane->tableView();
        EXPECT_EQ(pane->view(), pane->tableView());
        EXPECT_EQ(table.style(), UITableViewStyleGrouped);
        EXPECT_EQ(table.numberOfSections(), 1);
        EXPECT_EQ(table.numberOfRowsInSection(0), 52);
        EXPECT_EQ(pane->checkedIndex(), c.checked);
        // With nothing to check the list stays at its top. Centring can be tested on rows 23 and
        // 26 because they lie near the middle of 52; the first or last rows could not reach the
        // centre, as the list ends there.
        if (c.checked == NSNotFound) {
            EXPECT_EQ(table.contentOffset().y, 0);
        } else {
            CGRect row = table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(c.checked, 0));
            // Middle of the visible part in the table's content coordinates: a table 400 high that
            // is scrolled to 300 has it at 500. The row's own middle may differ by half a point,
            // which leaves room for rounding.
            CGFloat visibleMiddle = table.contentOffset().y + table.bounds().size.height / 2;
            EXPECT_NEAR(CGRectGetMinY(row) + row.size.height / 2, visibleMiddle, 0.5);
        }
        expectVisibleRows(table, c.checked);
    }
}

TEST_F(FontListControllerTest, TappingARowStoresItsFontAndMovesTheMark)
{
    // The second font must come through untouched: a tap writes the key of the row that opened the
    // list and no other.
    store({{"titleFont", "HelveticaNeue-Bold"}, {"timeFont", "Georgia"}});
    // Tall enough for rows 9 and 26 to be on screen together.
    std::shared_ptr<FontListController> pane = open("titleFont", {320, 1000});
    ASSERT_TRUE(pane);
    UITableView& table = *pane->tableView();
    // Puts row 8 at the upper edge, so that row 9 is in full view below it while row 26 still fits
    // on the screen.
    table.setContentOffset(
        CGPointMake(0, CGRectGetMinY(table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(kCourier - 1, 0)))),
        false);
    // The old mark has to be visible before the tap, else its removal from row 26 would go
    // unchecked.
    ASSERT_TRUE(isChecked(cellAt(table, kHelveticaNeueBold)));

    table.selectRowByTouch(NSIndexPath::indexPathForRow(kCourier, 0));
    EXPECT_EQ(stored("titleFont"), PlistValue("Courier"));
    EXPECT_EQ(stored("timeFont"), PlistValue("Georgia"));
    EXPECT_EQ(pane->checkedIndex(), kCourier);
    // The tap must leave no selection behind: neither the table nor the cell may still count the
    // row as selected, and only the checkmark tells the choice.
    EXPECT_EQ(table.indexPathForSelectedRow(), std::nullopt);
    EXPECT_FALSE(cellAt(table, kCourier).isSelected());
    expectVisibleRows(table, kCourier);
}

TEST_F(FontListControllerTest, ARowOffScreenTakesItsStateWhenItComesBack)
{
    store({{"locationFont", "HelveticaNeue-Bold"}});
    std::shared_ptr<FontListController> pane = open("locationFont");
    ASSERT_TRUE(pane);
    UITableView& table = *pane->tableView();
    // Opening the pane centred row 26. Going back to the top brings row 2 into reach of the tap
    // and takes the marked row off the screen, so its cell cannot simply be changed in place.
    table.setContentOffset(CGPointMake(0, 0), false);
    table.selectRowByTouch(NSIndexPath::indexPathForRow(2, 0));
    EXPECT_EQ(stored("locationFont"), PlistValue("AppleGothic"));
    expectVisibleRows(table, 2);

    // The cell that carried the mark went back to the reuse queue with it.
    table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(kHelveticaNeueBold, 0), UITableViewScrollPositionMiddle,
                                 false);
    // Row 26 held the mark when it was last shown and must come back plain. Row 2 is out of view
    // here, so no visible row may carry a mark or its colour.
    expectVisibleRows(table, 2);
    table.setContentOffset(CGPointMake(0, 0), false);
    expectVisibleRows(table, 2);
}

TEST_F(FontListControllerTest, TappingTheCheckedRowStoresItAgainAndKeepsTheMark)
{
    store({{"titleFont", "HelveticaNeue-Bold"}});
    std::shared_ptr<FontListController> pane = open();
    ASSERT_TRUE(pane);
    // Removes the font from the file while the pane is open, so the value found afterwards can
    // only have been written by the tap. A pane that skipped rows already checked would fail here.
    store({});
    pane->tableView()->selectRowByTouch(NSIndexPath::indexPathForRow(kHelveticaNeueBold, 0));
    EXPECT_EQ(stored("titleFont"), PlistValue("HelveticaNeue-Bold"));
    EXPECT_EQ(pane->checkedIndex(), kHelveticaNeueBold);
    expectVisibleRows(*pane->tableView(), kHelveticaNeueBold);
}

TEST_F(FontListControllerTest, WithAFontTheTableLacksTheTappedRowGetsTheMark)
{
    store({{"headerFont", "ComicSansMS"}});
    std::shared_ptr<FontListController> pane = open("headerFont");
    ASSERT_TRUE(pane);
    // checkedIndex() is NSNotFound at this point, so there is no former row to take the mark from
    // when row 3 gets it.
    pane->tableView()->selectRowByTouch(NSIndexPath::indexPathForRow(3, 0));
    EXPECT_EQ(stored("headerFont"), PlistValue("ArialMT"));
    EXPECT_EQ(pane->checkedIndex(), 3);
    expectVisibleRows(*pane->tableView(), 3);
}

TEST_F(FontListControllerTest, IsTitledByTheOpeningRowsLabelInTheUsersLanguage)
{
    // A pane made directly, with no row that opened it, shows the starting state: index 0 and an
    // empty title. The title "Font" below therefore comes from the opening row.
    std::shared_ptr<PSListController> made = SettingsPaneDevice::makePane(FontListController::className);
    auto fresh = std::dynamic_pointer_cast<FontListController>(made);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->checkedIndex(), 0);
    EXPECT_EQ(fresh->title(), "");

    std::shared_ptr<FontListController> pane = open();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->title(), "Font");
}

// Needs a process whose fonts are set up afresh, so it runs in one of its
// own, with DejaVu alone: AppleGothic's look-alike is then missing.
TEST(FontListControllerDeathTest, AFontTheDeviceLacksDrawsInTheDefaultFontAndStillWorks)
{
    // In this style gtest starts the test program anew for the child instead of only forking, so
    // the child does not inherit fonts that earlier tests have already set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Folders go before the exit: the lambda's scope ends first.
    auto run = []() -> int {
        TemporaryDirectory fonts;
        const std::string cache = (fonts.path() / "cache").string();
        std::filesystem::path config =
            fonts.write("fonts.conf", "<?xml version=\"1.0\"?><fontconfig>"
                                      "<dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                                          cache + "</cachedir></fontconfig>");
        // Fontconfig looks at this variable when it first sets itself up, so it must be in place
        // before the device or a pane asks for a font.
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        SettingsPaneDevice device;
        device.writePreferences({{"welcomeShown", "3.0.2"}, {"titleFont", "AppleGothic"}});
        auto stack = std::make_shared<PSRootController>(CGSizeMake(320, 480));
        openAppearancePane(*stack, device);
        std::shared_ptr<FontListController> pane = openFontList(*stack, "titleFont");
        // Each failure has its own exit code, 1 for the pane, 2 for the cell and 3 for the stored
        // value, because the parent process sees only how the child ended.
        if (!pane || pane->checkedIndex() != 2)
            return 1;
        UITableView& table = *pane->tableView();
        std::shared_ptr<UITableViewCell> cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
        // The missing font shows in the absence of an assigned font, which leaves the label its
        // default one. Text and checkmark must be there all the same.
        if (!cell || cell->textLabel()->assignedFont() || cell->textLabel()->text() != "AppleGothic" ||
            cell->accessoryType() != UITableViewCellAccessoryCheckmark)
            return 2;
        // Goes to row 3 first, so that AppleGothic in the file at the end is the work of the
        // second tap and not the value written at the start.
        table.selectRowByTouch(NSIndexPath::indexPathForRow(3, 0));
        table.selectRowByTouch(NSIndexPath::indexPathForRow(2, 0));
        std::optional<NSDictionary> stored = device.preferences();
        return stored && objectForKey(*stored, "titleFont") == PlistValue("AppleGothic") ? 0 : 3;
    };
    EXPECT_EXIT(std::exit(run()), testing::ExitedWithCode(0), "");
}

TEST(FontListControllerGerman, IsTitledInGerman)
{
    // The fixture's device is fixed to en_US, so this test builds its own with the German locale
    // in force before the panes load their texts.
    SettingsPaneDevice device("de_DE");
    device.writePreferences({{"welcomeShown", "3.0.2"}});
    auto stack = std::make_shared<PSRootController>(CGSizeMake(320, 480));
    ASSERT_TRUE(openAppearancePane(*stack, device));
    std::shared_ptr<FontListController> pane = openFontList(*stack, "titleFont");
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->title(), "Schrift");
}

}  // namespace
