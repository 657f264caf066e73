/*
 * Plays scripted touches on a table of switches and checks where each one ends up: a row
 * selection, a switch action, a scroll or nothing. The fixture puts the table 40 points down a
 * root view, lays it out and gives the root to the driver, which takes its points in the root's
 * coordinates. The table and its switches call back into one screen object, whose vectors keep the
 * selections, offsets and toggles in order of arrival. The tests compare those vectors with the
 * state of the views themselves.
 */
#include <uikit/UITouchDriver.h>

#include <gtest/gtest.h>

#include <foundation/NSRunLoop.h>
#include <uikit/UILabel.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

namespace {

const NSDate kStart = NSDate::dateWithTimeIntervalSinceReferenceDate(800000000);

// A screen with a table of 30 rows, each with a switch as its accessory,
// the screen being the table's data source, delegate and switch target.
class Screen : public UITableViewDataSource, public UITableViewDelegate, public std::enable_shared_from_this<Screen> {
public:
    int numberOfRowsInSection(UITableView&, int) override { return 30; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        // A reused cell already carries its switch and target, so both are set up for new cells
        // alone.
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
            auto control = std::make_shared<UISwitch>(CGRectZero);
            // weak_from_this() gives a usable pointer just when a shared_ptr owns the screen, so
            // it has to be made with make_shared, as the fixture does.
            control->addTarget(weak_from_this(), &Screen::toggled, UIControlEventValueChanged);
            cell->setAccessoryView(control);
        }
        // A reused cell still has the text, tag and enabled state of its former row, so these are
        // written on every call. The tag carries the row to toggled(): row 1 gets 1001, and 1001 -
        // 1000 gives 1 back.
        cell->textLabel()->setText("Row " + std::to_string(indexPath.row()));
        cell->accessoryView()->setTag(1000 + indexPath.row());
        std::static_pointer_cast<UISwitch>(cell->accessoryView())->setEnabled(indexPath.row() != 3);
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) override { selected.push_back(indexPath.row()); }
    void scrollViewDidScroll(UIScrollView& scrollView) override { scrolls.push_back(scrollView.contentOffset().y); }
    void toggled(UISwitch& sender) { toggles.push_back(sender.tag() - 1000); }

    std::vector<int> selected;
    std::vector<CGFloat> scrolls;
    std::vector<int> toggles;
};

// Members are built in the order they are declared, which matters here: the clock is set before
// any view exists, and the root exists before the driver that is made from it. The clock is also
// the last to go.
struct TouchFixture {
    TouchFixture()
        : clock(kStart), screen(std::make_shared<Screen>()), root(std::make_shared<UIView>(CGRectMake(0, 0, 320, 480))),
          table(std::make_shared<UITableView>(CGRectMake(0, 40, 320, 440))), driver(root)
    {
        table->setDataSource(screen);
        table->setDelegate(screen);
        root->addSubview(table);
        // Places the rows before the first touch, so hit tests and cell lookups find them.
        root->layoutIfNeeded();
    }
    SimulatedClockGuard clock;
    std::shared_ptr<Screen> screen;
    std::shared_ptr<UIView> root;
    std::shared_ptr<UITableView> table;
    UITouchDriver driver;
};

TEST(UITouchDriverTaps, ATapOnARowSelectsItAndTellsTheDelegate)
{
    TouchFixture fixture;
    // Row 2 spans 88 to 132 in the table, which starts 40 points down.
    EXPECT_TRUE(fixture.driver.tap(CGPointMake(100, 40 + 100)));
    EXPECT_EQ(fixture.screen->selected, std::vector<int>{2});
    EXPECT_TRUE(fixture.table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))->isSelected());

    // Scrolled, the same point is another row.
    fixture.table->setContentOffset(CGPointMake(0, 440));
    EXPECT_TRUE(fixture.driver.tap(CGPointMake(100, 40 + 100)));
    EXPECT_EQ(fixture.screen->selected.back(), 12);  // (440 + 100) / 44
    // x 100 is left of the switch, so neither tap reached one.
    EXPECT_TRUE(fixture.screen->toggles.empty());
}

TEST(UITouchDriverTaps, ATapOnASwitchFlipsItAndSendsItsAction)
{
    TouchFixture fixture;
    auto control = std::static_pointer_cast<UISwitch>(
        fixture.table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0))->accessoryView());
    // About the middle of the switch, which is 79 by 27 points, turned into the root coordinates
    // the driver expects.
    CGPoint centre = control->convertPointToView(CGPointMake(40, 13), fixture.root.get());
    EXPECT_EQ(fixture.driver.hitTest(centre), control);
    EXPECT_TRUE(fixture.driver.tap(centre));
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(fixture.screen->toggles, std::vector<int>{1});
    EXPECT_TRUE(fixture.screen->selected.empty()) << "the switch took the tap, not the row";

    // A disabled switch takes the tap and does nothing.
    auto disabled = fixture.table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0))->accessoryView();
    // The tap reports false, and it must not fall through to select row 3 either.
    EXPECT_FALSE(fixture.driver.tap(disabled->convertPointToView(CGPointMake(40, 13), fixture.root.get())));
    EXPECT_EQ(fixture.screen->toggles.size(), 1u);
    EXPECT_TRUE(fixture.screen->selected.empty());
}

TEST(UITouchDriverTaps, ASmallWobbleIsStillATap)
{
    TouchFixture fixture;
    fixture.driver.touchBegan(CGPointMake(100, 60));
    // The finger ends 5 points across and 6 down from where it began, too little to start a
    // scroll. y 60 is 20 in the table, hence row 0.
    fixture.driver.touchMoved(CGPointMake(104, 65));
    EXPECT_TRUE(fixture.driver.touchEnded(CGPointMake(105, 66)));
    EXPECT_EQ(fixture.screen->selected, std::vector<int>{0});
    EXPECT_TRUE(fixture.screen->scrolls.empty());
}

TEST(UITouchDriverTaps, NothingUnderTheFingerDoesNothing)
{
    TouchFixture fixture;
    EXPECT_FALSE(fixture.driver.tap(CGPointMake(100, 20)));  // the root, above the table
    // Outside the 320 by 480 root, so not even the root is hit.
    EXPECT_FALSE(fixture.driver.tap(CGPointMake(500, 500)));
    EXPECT_EQ(fixture.driver.hitTest(CGPointMake(500, 500)), nullptr);
    fixture.table->setHidden(true);
    // A hidden table is passed over, and the root behind it gets the point.
    EXPECT_EQ(fixture.driver.hitTest(CGPointMake(100, 100)), fixture.root);
}

TEST(UITouchDriverDrags, ADragScrollsTheTableAndTellsItsDelegateOfEveryMove)
{
    TouchFixture fixture;
    // Ten steps of 20 points; the finger moves up 200, so the offset grows by 200.
    EXPECT_TRUE(fixture.driver.drag(CGPointMake(100, 400), CGPointMake(100, 200), 10));
    EXPECT_EQ(fixture.table->contentOffset(), CGPointMake(0, 200));
    // Leaves room for one of the ten steps to go unreported.
    EXPECT_GE(fixture.screen->scrolls.size(), 9u);
    EXPECT_EQ(fixture.screen->scrolls.back(), 200);
    EXPECT_TRUE(fixture.screen->selected.empty());
    // Rows followed the offset.
    auto visible = fixture.table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    // Row 4 spans 176 to 220 and so holds the offset of 200.
    EXPECT_EQ(visible.front().row(), 4);
}

TEST(UITouchDriverDrags, PulledPastTheTopItSpringsBackWhenReleased)
{
    TouchFixture fixture;
    EXPECT_TRUE(fixture.driver.drag(CGPointMake(100, 100), CGPointMake(100, 160), 6));
    // Half the finger's way past the end.
    EXPECT_EQ(fixture.table->contentOffset(), CGPointMake(0, -30));
    // Taken after the release and before the run loop turns, so the later comparison counts the
    // steps of the way back alone.
    std::size_t seen = fixture.screen->scrolls.size();
    NSRunLoop::mainRunLoop().runUntilDate(NSDate::date().dateByAddingTimeInterval(1));
    EXPECT_EQ(fixture.table->contentOffset(), CGPointMake(0, 0));
    EXPECT_GT(fixture.screen->scrolls.size(), seen + 5) << "the way back is told step by step";
    EXPECT_EQ(fixture.screen->scrolls.back(), 0);

    // Without bounces the content stops at the end.
    fixture.table->setBounces(false);
    // The same 60 point pull that gave -30 above, now read without running the loop: the offset
    // must never have left 0.
    fixture.driver.drag(CGPointMake(100, 100), CGPointMake(100, 160), 6);
    EXPECT_EQ(fixture.table->contentOffset(), CGPointMake(0, 0));
}

TEST(UITouchDriverDrags, ACancelledTouchLeavesNothingHighlighted)
{
    TouchFixture fixture;
    fixture.driver.touchBegan(CGPointMake(100, 60));
    auto cell = fixture.table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    // The highlight comes with the touch going down, before it is known to be a tap.
    EXPECT_TRUE(cell->isHighlighted());
    fixture.driver.touchCancelled();
    EXPECT_FALSE(cell->isHighlighted());
    // After the cancel there is no touch left to end, so lifting the finger selects nothing.
    EXPECT_FALSE(fixture.driver.touchEnded(CGPointMake(100, 60)));
    EXPECT_TRUE(fixture.screen->selected.empty());
}

}  // namespace
