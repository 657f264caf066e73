/*
 * Runs a CalendarView against a simulated clock and checks when it wakes, what it lists after a
 * wake-up and what keeps it alive. The refresh tests write calendar files, build the view with
 * makeView() and then let the main run loop reach the timer's fire date or call refresh()
 * themselves. The run loop's count of pending timers and the captured log lines back up what the
 * view's own refreshTimer() says. Two further groups cover the label of an empty list and the two
 * filler views that continue the entry background above and below the table's content. The clock,
 * preferences and files must be in place before makeView(), because the view plans its first
 * refresh while it is built.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSTimer.h>

#include "CalendarViewFixture.h"

namespace {

using calendar_view_test::CalendarViewFixture;
using calendar_view_test::Event;
using calendar_view_test::kNow;

// The moments of the "Next refresh" log lines.
std::vector<std::string> refreshMoments(const LogCapture& capture)
{
    const std::string prefix = "CalendarView: Next refresh at ";
    std::vector<std::string> moments;
    for (const std::string& line : capture.lines()) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test. What follows the prefix is the moment itself, such as "2026-12-18
        // 10:00:00 +0000".
        if (line.rfind(prefix, 0) == 0)
            moments.push_back(line.substr(prefix.size()));
    }
    return moments;
}

class CalendarViewRefreshTest : public CalendarViewFixture {
protected:
    // Asks the view directly as the table's data source instead of reading the table's visible
    // cells, so rows below the screen's edge count too. Titles are joined in row order across the
    // sections, as in "A, B"; a list without rows gives an empty string.
    static std::string titles(dayvane::CalendarView& view)
    {
        std::string text;
        UITableView& table = *view.tableView();
        for (int section = 0; section < view.numberOfSectionsInTableView(table); ++section) {
            for (int row = 0; row < view.numberOfRowsInSection(table, section); ++row) {
                auto cell = view.cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, section));
                text += (text.empty() ? "" : ", ") + rowOf(cell).title->text();
            }
        }
        return text;
    }
    // Today A 10:00 to 11:00 and B 12:00 to 13:00; now is 09:00.
    void writeTwoMeetings()
    {
        writeCalendar("work.ics", "Work",
                      {{"A", "20261218T100000Z", "20261218T110000Z"}, {"B", "20261218T120000Z", "20261218T130000Z"}});
    }
};

// With current events listed, an event matters twice: at its start and one second after its end,
// when it is really over. A (10:00 to 11:00) therefore gives 10:00:00 and 11:00:01, and it is gone
// from the list after the second. With current events off the ends give no moment, which leaves
// the two starts. A refresh at exactly 10:00:00 still lists A, and the one at 12:00:00 drops it.
TEST_F(CalendarViewRefreshTest, RefreshesAtEachStartAndAfterEachEnd)
{
    struct {
        bool showCurrentEvent;
        std::vector<std::string> moments;
        std::vector<std::string> listed;  // after each refresh
    } const cases[] = {
        {true,
         {"2026-12-18 10:00:00 +0000", "2026-12-18 11:00:01 +0000", "2026-12-18 12:00:00 +0000",
          "2026-12-18 13:00:01 +0000"},
         {"A, B", "A, B", "B", "B", ""}},
        {false, {"2026-12-18 10:00:00 +0000", "2026-12-18 12:00:00 +0000"}, {"A, B", "A, B", "B"}},
    };
    writeTwoMeetings();
    for (const auto& c : cases) {
        // A capture of its own for this case, so the moments logged by the case before are not
        // counted again.
        LogCapture capture;
        // The case before has moved the clock on, up to 13:00:01. It must be set back before
        // makeView(), which picks the first moment from the current time.
        NSRunLoop::mainRunLoop().useSimulatedClock(kNow);
        writePreferences({{"showCurrentEvent", c.showCurrentEvent}});
        auto view = makeView();
        // The first entry is taken before any refresh, so this list ends up one longer than the
        // list of moments.
        std::vector<std::string> listed{titles(*view)};
        // Firing a timer makes the view refresh and put the next timer in its place, or none when
        // no moment is left, which ends the loop.
        while (auto timer = view->refreshTimer()) {
            ASSERT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 1u);
            NSRunLoop::mainRunLoop().runUntilDate(timer->fireDate());
            listed.push_back(titles(*view));
            // A view that went on scheduling would keep this loop running forever. The longest
            // expected list has five entries, so ten is well beyond a good run.
            ASSERT_LT(listed.size(), 10u);
        }
        EXPECT_EQ(refreshMoments(capture), c.moments) << c.showCurrentEvent;
        EXPECT_EQ(listed, c.listed) << c.showCurrentEvent;
        EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);
    }
}

// From 09:00, the fixture's current time, to A's start at 10:00 is one hour, hence an interval of
// 3600 seconds. The interval, the fire date and the log line have to agree on the same moment.
TEST_F(CalendarViewRefreshTest, TheTimerWaitsExactlyUntilTheMoment)
{
    writeTwoMeetings();
    auto view = makeView();
    auto timer = view->refreshTimer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->timeInterval(), 3600);
    EXPECT_EQ(timer->fireDate(), utcDate("2026-12-18 10:00:00"));
    EXPECT_EQ(refreshMoments(log), std::vector<std::string>{"2026-12-18 10:00:00 +0000"});
}

// The clock does not move between the two schedulings, so both timers wait for 10:00 and only the
// identity of the objects tells them apart. Holding `first` keeps the old timer's address from
// being used again, which makes the comparison with the new one meaningful. Were the old timer
// left pending, the count would be two.
TEST_F(CalendarViewRefreshTest, ARefreshCancelsThePendingTimerBeforeSchedulingTheNext)
{
    writeTwoMeetings();
    auto view = makeView();
    auto first = view->refreshTimer();
    view->refresh();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isValid());
    EXPECT_NE(view->refreshTimer(), first);
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 1u);
}

// With current events off, A's start at 10:00 is the single moment to wait for. The refresh at
// that moment finds no further one, so no new timer takes over the hold on the view.
TEST_F(CalendarViewRefreshTest, APendingTimerKeepsADroppedViewUntilItFires)
{
    writeCalendar("work.ics", "Work", {{"A", "20261218T100000Z", "20261218T110000Z"}});
    writePreferences({{"showCurrentEvent", false}});
    // The shared pointer that makeView() returns dies at the end of this statement. From here on
    // the pending timer is what keeps the view alive.
    std::weak_ptr<dayvane::CalendarView> weak = makeView();
    EXPECT_FALSE(weak.expired());
    NSRunLoop::mainRunLoop().runUntilDate(utcDate("2026-12-18 10:00:01"));
    EXPECT_TRUE(weak.expired());  // nothing more to wait for, so nothing holds it
}

// Stopping has to cancel the pending timer and also bar later scheduling. Two meetings still lie
// ahead here, so a refresh() that ignored the stop would find a moment at 10:00 and its timer
// would hold the view past the reset.
TEST_F(CalendarViewRefreshTest, AViewTakenOffTheLockScreenStopsRefreshingAndGoes)
{
    writeTwoMeetings();
    auto view = makeView();
    std::weak_ptr<dayvane::CalendarView> weak = view;
    view->stopRefreshing();
    EXPECT_FALSE(view->refreshTimer());
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);
    view->refresh();  // a late refresh schedules nothing either
    EXPECT_FALSE(view->refreshTimer());
    view.reset();
    EXPECT_TRUE(weak.expired());
}

// Builds five views in a row, stopping the current one before its successor replaces it. Without
// the stop, the timer waiting for A's start would keep the replaced view alive, as a dropped view
// with a pending timer stays until that fires.
TEST_F(CalendarViewRefreshTest, ManyLocksLeaveNoViewBehind)
{
    writeTwoMeetings();
    std::vector<std::weak_ptr<dayvane::CalendarView>> built;
    std::shared_ptr<dayvane::CalendarView> current;
    for (int lock = 0; lock < 5; ++lock) {
        if (current)
            current->stopRefreshing();
        current = makeView();
        built.push_back(current);
    }
    current->stopRefreshing();
    current.reset();
    for (const auto& view : built)
        EXPECT_TRUE(view.expired());
    EXPECT_EQ(NSRunLoop::mainRunLoop().pendingTimerCount(), 0u);
}

TEST_F(CalendarViewRefreshTest, ARefreshAfterMidnightMovesTodaysColour)
{
    // One hour before midnight, while "Night" (22:30 to 00:30) is running. The clock is set before
    // makeView() so that the view's first day is the 18th.
    NSRunLoop::mainRunLoop().useSimulatedClock(utcDate("2026-12-18 23:00:00"));
    writePreferences({{"headerCurrentColor", "0 255 0"}, {"headerTextColor", "255 0 0"}});
    writeCalendar(
        "work.ics", "Work",
        {{"Night", "20261218T223000Z", "20261219T003000Z"}, {"Early", "20261219T010000Z", "20261219T020000Z"}});
    auto view = makeView();
    EXPECT_EQ(view->startOfDay(), utcDate("2026-12-18 00:00:00"));
    // "Night" ends at 00:30:00, so the refresh is due one second later. The run stops on that very
    // second, which still fires the timer.
    NSRunLoop::mainRunLoop().runUntilDate(utcDate("2026-12-19 00:30:01"));
    EXPECT_EQ(view->startOfDay(), utcDate("2026-12-19 00:00:00"));
    auto header = view->viewForHeaderInSection(*view->tableView(), 0);
    // Tag 1 marks the weekday label inside the section header. Section 0 is now Saturday the 19th,
    // and it must carry the green of headerCurrentColor and not the red of headerTextColor.
    auto weekday = std::dynamic_pointer_cast<UILabel>(header->viewWithTag(1));
    EXPECT_EQ(weekday->text(), "Sat");
    EXPECT_TRUE(weekday->textColor()->isEqual(*UIColor::colorWithRed(0, 1, 0, 1)));
    // "Early" is still to come, so a timer is pending and would hold the view beyond the test.
    view->stopRefreshing();
}

class CalendarViewEmptyListTest : public CalendarViewFixture {};

// No calendar file is written, so the list is empty. The table still has one section, but without
// rows, with height 0 and no header view, and the label stands as the header of the whole table.
// With no event there is no moment either, so neither a timer nor a log line appears.
TEST_F(CalendarViewEmptyListTest, ShowsTheLabelAsTheTablesHeaderAndWaitsForNothing)
{
    auto view = makeView();
    UITableView& table = *view->tableView();
    EXPECT_EQ(table.tableHeaderView(), view->headerView());
    EXPECT_EQ(view->headerView()->text(), "No Calendar Entries");
    EXPECT_EQ(view->headerView()->frame(), CGRectMake(0, 0, 320, view->headerHeight()));
    EXPECT_EQ(view->headerView()->textAlignment(), UITextAlignmentCenter);
    EXPECT_EQ(view->numberOfSectionsInTableView(table), 1);
    EXPECT_EQ(view->numberOfRowsInSection(table, 0), 0);
    EXPECT_EQ(view->heightForHeaderInSection(table, 0), 0);
    EXPECT_EQ(view->viewForHeaderInSection(table, 0), nullptr);
    EXPECT_FALSE(view->refreshTimer());
    EXPECT_TRUE(refreshMoments(log).empty());
}

TEST_F(CalendarViewEmptyListTest, TheLabelSpeaksTheDevicesLanguage)
{
    // The guard is set before makeView(), so the label is both built and read under the German
    // locale.
    CurrentLocaleGuard german("de_DE");
    EXPECT_EQ(makeView()->headerView()->text(), "Keine Kalendereinträge");
}

TEST_F(CalendarViewEmptyListTest, TheLabelGoesOnceThereIsAnEvent)
{
    auto view = makeView();
    writeCalendar("work.ics", "Work", {{"A", "20261218T100000Z", "20261218T110000Z"}});
    // The store has to take in the new file before the view asks it for events again. The refresh
    // then finds A, removes the label and schedules a timer for its start, which the last line
    // cancels.
    store->refreshSourcesIfNecessary();
    view->refresh();
    EXPECT_EQ(view->tableView()->tableHeaderView(), nullptr);
    view->stopRefreshing();
}

// The view is put together by hand because makeView() gives it a frame with a size. Everything
// starts at zero width, and the first layout with a real frame must widen the table and, through
// it, the label.
TEST_F(CalendarViewEmptyListTest, AZeroFrameGivesTheLabelNoWidthUntilTheTableHasOne)
{
    NSBundle::setBundleForClass("CalendarView", NSBundle::bundleWithPath(calendar_view_test::kPluginBundle));
    settings = std::make_shared<dayvane::CalendarSettings>();
    store = std::make_shared<EKEventStore>();
    auto view = std::make_shared<dayvane::CalendarView>();
    view->initWithFrame(CGRectZero, std::make_shared<dayvane::CalendarDB>(settings, store), settings);
    EXPECT_EQ(view->tableView()->frame(), CGRectZero);
    EXPECT_EQ(view->headerView()->frame().size.width, 0);
    view->setFrame(CGRectMake(10, 20, 300, 200));
    view->layoutSubviews();
    // The table fills the view in the view's own coordinates, so its origin is 0, 0 although the
    // view sits at 10, 20.
    EXPECT_EQ(view->tableView()->frame(), CGRectMake(0, 0, 300, 200));
    EXPECT_EQ(view->headerView()->frame().size.width, 300);
}

class CalendarViewFillerTest : public CalendarViewFixture {
protected:
    // Makes `count` meetings of ten minutes, four to the hour from 10:00 on. Number 5 gets hour 10
    // + 5 / 4 = 11 and minute (5 % 4) * 15 = 15, so it runs from 11:15 to 11:25. The hours stay
    // within the day up to a count of 56; the tests ask for 30 at most.
    std::vector<Event> meetings(int count)
    {
        std::vector<Event> events;
        for (int i = 0; i < count; ++i) {
            char start[32], end[32];
            std::snprintf(start, sizeof start, "20261218T%02d%02d00Z", 10 + i / 4, (i % 4) * 15);
            std::snprintf(end, sizeof end, "20261218T%02d%02d00Z", 10 + i / 4, (i % 4) * 15 + 10);
            events.push_back({"Meeting " + std::to_string(i), start, end});
        }
        return events;
    }
    // Moves the table at once, without animation, so the fillers' frames can be read right after
    // the call.
    void scrollTo(dayvane::CalendarView& view, CGFloat y) { view.tableView()->setContentOffset(CGPointMake(0, y)); }
};

// The view is 320 wide and 400 high, and a header with two rows does not fill it. The lower filler
// starts where the content ends and reaches down to 400.
TEST_F(CalendarViewFillerTest, AShortListIsCarriedOnBelowItsEnd)
{
    writeCalendar("work.ics", "Work", meetings(2));
    auto view = makeView();
    CGFloat content = view->tableView()->contentSize().height;
    ASSERT_FLOAT_EQ(content, view->headerHeight() + 2 * view->cellHeightNoLocation());
    EXPECT_EQ(view->upperView()->frame(), CGRectMake(0, 0, 320, 0));
    EXPECT_EQ(view->lowerView()->frame(), CGRectMake(0, content, 320, 400 - content));

    // The gap above the content is as high as the pull, 30. The content moves down by the same
    // amount, so the lower filler begins 30 lower and is 30 shorter.
    scrollTo(*view, -30);  // pulled down
    EXPECT_EQ(view->upperView()->frame(), CGRectMake(0, 0, 320, 30));
    EXPECT_EQ(view->lowerView()->frame(), CGRectMake(0, content + 30, 320, 400 - content - 30));

    // With the content's end 50 above the top edge, its distance from the top would be negative.
    // The lower filler is held to the view's bounds and covers all 400.
    scrollTo(*view, content + 50);  // the content wholly above the top
    EXPECT_EQ(view->upperView()->frame(), CGRectZero);
    EXPECT_EQ(view->lowerView()->frame(), CGRectMake(0, 0, 320, 400));
}

TEST_F(CalendarViewFillerTest, ALongListNeedsAFillerOnlyWhenPushedPastItsEnd)
{
    writePreferences({{"maxEntriesDisplayed", 0}});
    writeCalendar("work.ics", "Work", meetings(30));
    auto view = makeView();
    CGFloat content = view->tableView()->contentSize().height;
    // The cases below need a list longer than the view's height of 400; otherwise the lower filler
    // would show from the start.
    ASSERT_GT(content, 400);
    EXPECT_EQ(view->lowerView()->frame(), CGRectZero);
    // At this offset the content's end lies exactly on the bottom edge, so the filler sits at 400
    // with height 0. A further 20 lifts the end to 380 and leaves 20 to cover.
    scrollTo(*view, content - 400);
    EXPECT_EQ(view->lowerView()->frame(), CGRectMake(0, 400, 320, 0));
    scrollTo(*view, content - 400 + 20);  // bounce
    EXPECT_EQ(view->upperView()->frame(), CGRectZero);
    EXPECT_EQ(view->lowerView()->frame(), CGRectMake(0, 380, 320, 20));

    // The jump has to be immediate. An animated one would leave the offset and the fillers
    // somewhere in between when they are read.
    view->scrollToTop();
    EXPECT_EQ(view->tableView()->contentOffset(), CGPointMake(0, 0));
    EXPECT_FALSE(view->tableView()->isScrollAnimating());
    EXPECT_EQ(view->lowerView()->frame(), CGRectZero);
    view->stopRefreshing();
}

TEST_F(CalendarViewFillerTest, FillersCarryTheEntryBackgroundOverTheTable)
{
    writePreferences({{"entryBackgroundColor", "10 20 30"}, {"entryBackgroundTransparency", 0.25}});
    auto view = makeView();
    // Later subviews are drawn over earlier ones, so this order puts both fillers above the table.
    ASSERT_EQ(view->subviews().size(), 3u);
    EXPECT_EQ(view->subviews()[0], view->tableView());
    EXPECT_EQ(view->subviews()[1], view->upperView());
    EXPECT_EQ(view->subviews()[2], view->lowerView());
    // The colour text holds components from 0 to 255, which UIColor takes as fractions of 1. The
    // alpha comes from the separate transparency preference, and with a background that lets the
    // wallpaper through the view must not claim to be opaque.
    auto expected = UIColor::colorWithRed(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0.25f);
    EXPECT_TRUE(view->upperView()->backgroundColor()->isEqual(*expected));
    EXPECT_TRUE(view->lowerView()->backgroundColor()->isEqual(*expected));
    EXPECT_FALSE(view->isOpaque());
}

}  // namespace
