/*
 * Drives a UITableView through loading, cell reuse, headers, scrolling, selection and section
 * updates, and checks both what it shows and what it asks its data source. Many tests go through
 * TableFixture, whose Recorder answers as data source and delegate and logs the questions. Loading
 * has two stages that the tests keep apart: reloadData fetches counts and heights, and
 * layoutIfNeeded then fetches cells for the rows in view. Tests that scroll therefore lay the
 * table out again before they look at cells or header frames.
 */
#include <uikit/UITableView.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>
#include <uikit/UILabel.h>
#include <uikit/UITableViewCell.h>

namespace {

// Takes the section first, the way the paths read in the expectations, while indexPathForRow takes
// the row first.
NSIndexPath row(int section, int row)
{
    return NSIndexPath::indexPathForRow(row, section);
}

// A data source and delegate over a list of row counts, writing down what the table asks.
class Recorder : public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit Recorder(std::vector<int> rows) : rows(std::move(rows)) {}

    int numberOfSectionsInTableView(UITableView&) override
    {
        calls.push_back("sections");
        return static_cast<int>(rows.size());
    }
    int numberOfRowsInSection(UITableView&, int section) override
    {
        calls.push_back("rows " + std::to_string(section));
        // at() throws for a section outside the list, so a table that asks past its own section
        // count fails the test.
        return rows.at(static_cast<std::size_t>(section));
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) override
    {
        calls.push_back("cell " + indexPath.description());
        asked.push_back(indexPath);
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        // A new cell is built only when none waits for reuse, so made counts cells built rather
        // than rows served.
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
            ++made;
        }
        // Set for reused cells as well as new ones, so the text names the row a cell now serves:
        // row 20 of section 0 reads 0.20.
        cell->textLabel()->setText(std::to_string(indexPath.section()) + "." + std::to_string(indexPath.row()));
        return cell;
    }
    CGFloat heightForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) override
    {
        calls.push_back("height " + indexPath.description());
        return rowHeight ? rowHeight : UITableViewDelegate::heightForRowAtIndexPath(table, indexPath);
    }
    CGFloat heightForHeaderInSection(UITableView& table, int section) override
    {
        calls.push_back("header height " + std::to_string(section));
        return headerHeight >= 0 ? headerHeight : UITableViewDelegate::heightForHeaderInSection(table, section);
    }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, int section) override
    {
        calls.push_back("header view " + std::to_string(section));
        if (!headerViews)
            return nullptr;
        // The 1 by 1 size is a placeholder: the table gives the view its own width and the header
        // height, 320 by 20 in the header test.
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, 1, 1));
        view->setTag(100 + section);
        return view;
    }
    void didSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) override { selected.push_back(indexPath); }

    bool askedFor(std::string_view prefix) const
    {
        // rfind with position 0 tests the start of a call, so "cell" finds a request for whichever
        // row, while "rows 1" would also find "rows 10".
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    }

    std::vector<int> rows;
    CGFloat rowHeight = 0;  // 0: the table's rowHeight
    // Negative passes the question to the base class; 0 can't mean that here because it is a valid
    // answer, a section without a header.
    CGFloat headerHeight = -1;
    bool headerViews = false;
    std::vector<std::string> calls;
    std::vector<NSIndexPath> asked;
    std::vector<NSIndexPath> selected;
    int made = 0;
};

struct TableFixture {
    explicit TableFixture(std::vector<int> rows, CGRect frame = CGRectMake(0, 0, 320, 200),
                          UITableViewStyle style = UITableViewStylePlain)
        : recorder(std::make_shared<Recorder>(std::move(rows))), table(std::make_shared<UITableView>(frame, style))
    {
        table->setDataSource(recorder);
        table->setDelegate(recorder);
    }
    // Keeps the recorder alive, which the table does not do; as the first member it is also
    // destroyed after the table.
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<UITableView> table;
};

TEST(UITableViewLoading, ReloadAsksForCountsAndHeightsButCellsOnlyForRowsOnScreen)
{
    TableFixture fixture({3, 20});
    fixture.table->reloadData();
    auto& calls = fixture.recorder->calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "sections");
    EXPECT_TRUE(fixture.recorder->askedFor("rows 0"));
    EXPECT_TRUE(fixture.recorder->askedFor("rows 1"));
    EXPECT_TRUE(fixture.recorder->askedFor("header height 1"));
    EXPECT_TRUE(fixture.recorder->askedFor("height {1, 19}"));  // every row's height, for the content size
    EXPECT_FALSE(fixture.recorder->askedFor("cell"));

    // 23 rows of 44 points; no titles or views, so a plain table shows no headers.
    EXPECT_EQ(fixture.table->contentSize(), CGSizeMake(320, 23 * 44));

    // Cells are requested here for the first time, five of them: three from section 0 and two from
    // section 1, which starts at 132.
    fixture.table->layoutIfNeeded();
    // 200 points show rows 0 to 4 (the fifth starts at 176).
    std::vector<NSIndexPath> expected = {row(0, 0), row(0, 1), row(0, 2), row(1, 0), row(1, 1)};
    EXPECT_EQ(fixture.table->indexPathsForVisibleRows(), expected);
    EXPECT_EQ(fixture.recorder->asked, expected);
    EXPECT_NE(fixture.table->cellForRowAtIndexPath(row(1, 1)), nullptr);
    // This row exists but is out of view, and the next one has no such section; both give null.
    EXPECT_EQ(fixture.table->cellForRowAtIndexPath(row(1, 2)), nullptr);
    EXPECT_EQ(fixture.table->cellForRowAtIndexPath(row(5, 0)), nullptr);
    // Four rows of 44 points lie above it, three of them in section 0.
    EXPECT_EQ(fixture.table->cellForRowAtIndexPath(row(1, 1))->frame(), CGRectMake(0, 176, 320, 44));
}

TEST(UITableViewLoading, HeightsComeFromTheDelegateOrTheStandardRowHeight)
{
    TableFixture fixture({4});
    EXPECT_EQ(fixture.table->rowHeight(), 44);
    fixture.recorder->rowHeight = 30;
    fixture.table->reloadData();
    EXPECT_EQ(fixture.table->contentSize().height, 120);
    // Two rows of 30 lie above row 2. Row 4 is one past the last and has no place, so it gets the
    // zero rectangle.
    EXPECT_EQ(fixture.table->rectForRowAtIndexPath(row(0, 2)), CGRectMake(0, 60, 320, 30));
    EXPECT_EQ(fixture.table->rectForRowAtIndexPath(row(0, 4)), CGRectZero);

    fixture.recorder->rowHeight = 0;
    fixture.table->setRowHeight(50);
    fixture.table->reloadData();
    EXPECT_EQ(fixture.table->contentSize().height, 200);
}

TEST(UITableViewLoading, AZeroFrameBuildsNoCellsUntilTheTableGetsItsSize)
{
    TableFixture fixture({5}, CGRectZero);
    fixture.table->reloadData();
    fixture.table->layoutIfNeeded();
    EXPECT_TRUE(fixture.table->indexPathsForVisibleRows().empty());
    EXPECT_FALSE(fixture.recorder->askedFor("cell"));

    // No second reloadData is needed after the size arrives; the layout pass is what asks for the
    // cells.
    fixture.table->setFrame(CGRectMake(0, 0, 320, 100));
    fixture.table->layoutIfNeeded();
    EXPECT_EQ(fixture.recorder->asked.size(), 3u);  // 0-44, 44-88, 88-132
}

TEST(UITableViewLoading, AGoneDataSourceShowsNothing)
{
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 200));
    {
        auto recorder = std::make_shared<Recorder>(std::vector<int>{3});
        table->setDataSource(recorder);
        table->reloadData();
        // The count is there while the recorder lives; it is destroyed at the end of this block,
        // and the next reload then finds no sections.
        EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    }
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_TRUE(table->visibleCells().empty());
}

TEST(UITableViewLoading, ADataSourceThatGivesNoCellIsLoggedAndTheRowStaysEmpty)
{
    struct Broken : UITableViewDataSource {
        int numberOfRowsInSection(UITableView&, int) override { return 1; }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath) override { return nullptr; }
    };
    auto source = std::make_shared<Broken>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 200));
    table->setDataSource(source);
    // Has to exist before the layout pass, which is when the missing cell is noticed and logged.
    LogCapture log;
    table->layoutIfNeeded();
    EXPECT_TRUE(log.contains("no cell"));
    // The table puts a cell of its own in the row, so asking for it still gives one.
    EXPECT_NE(table->cellForRowAtIndexPath(row(0, 0)), nullptr);
}

TEST(UITableViewReuse, RowsLeavingTheScreenAreHandedOutAgain)
{
    TableFixture fixture({100});
    fixture.table->layoutIfNeeded();
    EXPECT_EQ(fixture.recorder->made, 5);
    auto first = fixture.table->cellForRowAtIndexPath(row(0, 0));
    for (int step = 1; step <= 40; ++step) {
        // Moves half a row at a time, 40 times 22 or 880 points in all. At 22 the view reaches
        // from row 0 to 222, just into row 5 at 220, so six rows show; at 880 row 20 is the
        // topmost.
        fixture.table->setContentOffset(CGPointMake(0, static_cast<CGFloat>(step * 22)));
        fixture.table->layoutIfNeeded();
    }
    // Never more cells than fit on screen at once (a row may be half in at each end).
    EXPECT_LE(fixture.recorder->made, 6);
    EXPECT_EQ(fixture.table->cellForRowAtIndexPath(row(0, 0)), nullptr);
    auto cell = fixture.table->cellForRowAtIndexPath(row(0, 20));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), "0.20");
    EXPECT_EQ(cell->superview(), fixture.table.get());
    // Queued cells are off the table: its cells are the visible ones.
    std::size_t cellsOnTable = 0;
    // Filters by type because the table may hold other subviews, such as headers; the comparison
    // adds 1 for a cell and 0 otherwise.
    for (const auto& subview : fixture.table->subviews())
        cellsOnTable += dynamic_cast<UITableViewCell*>(subview.get()) != nullptr;
    EXPECT_EQ(cellsOnTable, fixture.table->visibleCells().size());
    EXPECT_EQ(cellsOnTable, fixture.table->indexPathsForVisibleRows().size());

    // A cell without a reuse identifier is not queued.
    EXPECT_NE(fixture.table->dequeueReusableCellWithIdentifier("Row"), nullptr);
    // Cells are queued by identifier, so those made as "Row" do not answer for "Other".
    EXPECT_EQ(fixture.table->dequeueReusableCellWithIdentifier("Other"), nullptr);
}

TEST(UITableViewReuse, AReusedCellIsDeselectedAndKeepsItsSubviews)
{
    TableFixture fixture({100});
    fixture.table->layoutIfNeeded();
    auto cell = fixture.table->cellForRowAtIndexPath(row(0, 1));
    auto extra = std::make_shared<UILabel>();
    extra->setTag(7);
    cell->contentView()->addSubview(extra);
    fixture.table->selectRowAtIndexPath(row(0, 1), false, UITableViewScrollPositionNone);
    EXPECT_TRUE(cell->isSelected());
    // Brings rows 45 to 49 into view, from 1980 to 2200. The five rows take the five cells of the
    // old screen, so the marked cell has to turn up among them.
    fixture.table->setContentOffset(CGPointMake(0, 2000));
    fixture.table->layoutIfNeeded();
    bool found = false;
    for (const auto& visible : fixture.table->visibleCells()) {
        if (visible == cell) {
            found = true;
            EXPECT_FALSE(cell->isSelected());
            EXPECT_EQ(cell->contentView()->viewWithTag(7), extra);
        }
    }
    // Without this the test would pass when the loop met no match.
    EXPECT_TRUE(found);
}

TEST(UITableViewHeaders, TheTableHeaderViewIsWidenedAndPushesTheRowsDown)
{
    TableFixture fixture({2}, CGRectZero);
    auto header = std::make_shared<UILabel>(CGRectMake(0, 0, 0, 30));
    fixture.table->setTableHeaderView(header);
    fixture.table->reloadData();
    // The table has no width yet, so neither has the header; its height of 30 is already kept.
    EXPECT_EQ(header->frame(), CGRectMake(0, 0, 0, 30));
    fixture.table->setFrame(CGRectMake(0, 0, 300, 400));
    EXPECT_EQ(header->frame(), CGRectMake(0, 0, 300, 30));
    EXPECT_EQ(header->superview(), fixture.table.get());
    EXPECT_EQ(fixture.table->contentSize(), CGSizeMake(300, 30 + 88));
    EXPECT_EQ(fixture.table->rectForRowAtIndexPath(row(0, 0)).origin.y, 30);

    // A null header takes the old view off the table and gives back its 30 points, leaving 2 rows
    // of 44.
    fixture.table->setTableHeaderView(nullptr);
    EXPECT_EQ(header->superview(), nullptr);
    EXPECT_EQ(fixture.table->contentSize().height, 88);
}

TEST(UITableViewHeaders, SectionHeadersAreAskedForWhenTheyComeOnScreen)
{
    TableFixture fixture({3, 3, 3}, CGRectMake(0, 0, 320, 150));
    fixture.recorder->headerHeight = 20;
    fixture.recorder->headerViews = true;
    fixture.table->reloadData();
    EXPECT_EQ(fixture.table->contentSize().height, 3 * (20 + 3 * 44));
    fixture.table->layoutIfNeeded();
    EXPECT_TRUE(fixture.recorder->askedFor("header view 0"));
    EXPECT_FALSE(fixture.recorder->askedFor("header view 1"));  // it starts at 20 + 132, below the 150 shown
    auto header = fixture.table->viewWithTag(100);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame(), CGRectMake(0, 0, 320, 20));
    EXPECT_EQ(fixture.table->viewWithTag(101), nullptr);

    // Scrolled into the first section, its header floats at the top, over the rows.
    fixture.table->setContentOffset(CGPointMake(0, 60));
    fixture.table->layoutIfNeeded();
    EXPECT_EQ(header->frame(), CGRectMake(0, 60, 320, 20));
    // The last subview is drawn on top. Dividing by 100 gives 1 for a header's tag from 100 to
    // 199, whichever section it is for.
    EXPECT_EQ(fixture.table->subviews().back()->tag() / 100, 1);
    // The next section's header pushes it up.
    fixture.table->setContentOffset(CGPointMake(0, 140));
    fixture.table->layoutIfNeeded();
    // Header 1 starts at 152 and header 0 is 20 high, so header 0 can sit no lower than 132, 8
    // points above the visible top of 140.
    EXPECT_EQ(header->frame(), CGRectMake(0, 132, 320, 20));
    ASSERT_NE(fixture.table->viewWithTag(101), nullptr);
    EXPECT_EQ(fixture.table->viewWithTag(101)->frame(), CGRectMake(0, 152, 320, 20));
}

TEST(UITableViewHeaders, AutomaticHeaderHeightsFollowTheStyle)
{
    struct Titled : UITableViewDataSource {
        int numberOfSectionsInTableView(UITableView&) override { return 2; }
        int numberOfRowsInSection(UITableView&, int) override { return 1; }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath) override
        {
            return std::make_shared<UITableViewCell>();
        }
        std::optional<std::string> titleForHeaderInSection(UITableView&, int section) override
        {
            return section == 0 ? std::optional<std::string>("Calendars") : std::nullopt;
        }
    };
    auto source = std::make_shared<Titled>();
    auto plain = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStylePlain);
    plain->setDataSource(source);
    // A title gets the standard height; no title and no view, nothing.
    EXPECT_EQ(plain->rectForHeaderInSection(0).size.height, plain->sectionHeaderHeight());
    EXPECT_EQ(plain->rectForHeaderInSection(1).size.height, 0);
    plain->layoutIfNeeded();
    auto title = plain->subviews().back();
    EXPECT_EQ(title->className(), "UITableViewHeaderFooterView");
    EXPECT_EQ(title->frame(), CGRectMake(0, 0, 320, 22));

    auto grouped = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStyleGrouped);
    grouped->setDataSource(source);
    EXPECT_GT(grouped->rectForHeaderInSection(0).size.height, grouped->sectionHeaderHeight());
    // A grouped table keeps a gap of 10 for a section without a title, where a plain one gives 0.
    EXPECT_EQ(grouped->rectForHeaderInSection(1).size.height, 10);
}

TEST(UITableViewScrolling, ScrollingARowToTheMiddle)
{
    TableFixture fixture({52}, CGRectMake(0, 0, 320, 400));
    fixture.table->reloadData();
    fixture.table->scrollToRowAtIndexPath(row(0, 26), UITableViewScrollPositionMiddle, false);
    // Row 26 spans 1144 to 1188: its middle, 1166, at 200 points down.
    EXPECT_EQ(fixture.table->contentOffset(), CGPointMake(0, 966));
    auto visible = fixture.table->indexPathsForVisibleRows();
    EXPECT_NE(std::find(visible.begin(), visible.end(), row(0, 26)), visible.end());

    // Near the ends the offset stays inside the content.
    fixture.table->scrollToRowAtIndexPath(row(0, 1), UITableViewScrollPositionMiddle, false);
    // Row 1 has its middle at 66, which would ask for -134; the offset stops at 0.
    EXPECT_EQ(fixture.table->contentOffset(), CGPointMake(0, 0));
    fixture.table->scrollToRowAtIndexPath(row(0, 51), UITableViewScrollPositionMiddle, false);
    // Row 51 has its middle at 2266 and would ask for 2066; the last offset is 2288 - 400 = 1888.
    EXPECT_EQ(fixture.table->contentOffset(), CGPointMake(0, 52 * 44 - 400));

    LogCapture log;
    // Rows run from 0 to 51, so this asks for one past the last: it is logged and the offset
    // stays.
    fixture.table->scrollToRowAtIndexPath(row(0, 52), UITableViewScrollPositionMiddle, false);
    EXPECT_TRUE(log.contains("does not exist"));
    EXPECT_EQ(fixture.table->contentOffset(), CGPointMake(0, 52 * 44 - 400));
}

// The font list's case: a grouped table, not animated, the row standing
// in the middle of what the table shows.
TEST(UITableViewScrolling, AGroupedTableScrollsARowToTheMiddleOfItsVisibleArea)
{
    TableFixture fixture({52}, CGRectMake(0, 0, 320, 416), UITableViewStyleGrouped);
    fixture.table->reloadData();
    fixture.table->scrollToRowAtIndexPath(row(0, 26), UITableViewScrollPositionMiddle, false);
    EXPECT_FALSE(fixture.table->isScrollAnimating());
    // Taken from the table rather than worked out as 26 times 44, because a grouped table's header
    // space shifts the rows down.
    CGRect rect = fixture.table->rectForRowAtIndexPath(row(0, 26));
    EXPECT_EQ(CGRectGetMinY(rect) + rect.size.height / 2 - fixture.table->contentOffset().y, 416 / 2);
    fixture.table->layoutIfNeeded();
    EXPECT_NE(fixture.table->cellForRowAtIndexPath(row(0, 26)), nullptr);
    EXPECT_EQ(fixture.table->cellForRowAtIndexPath(row(0, 0)), nullptr);  // off screen now
}

TEST(UITableViewSelection, DeselectingClearsTheSelectionAndTheCell)
{
    TableFixture fixture({5});
    fixture.table->layoutIfNeeded();
    fixture.table->selectRowByTouch(row(0, 2));
    ASSERT_EQ(fixture.recorder->selected, std::vector<NSIndexPath>{row(0, 2)});
    EXPECT_EQ(fixture.table->indexPathForSelectedRow(), row(0, 2));
    auto cell = fixture.table->cellForRowAtIndexPath(row(0, 2));
    EXPECT_TRUE(cell->isSelected());
    fixture.table->deselectRowAtIndexPath(row(0, 2), false);
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(fixture.table->indexPathForSelectedRow(), std::nullopt);
}

// A data source whose first section comes and goes, as a dots section does.
class Toggled : public UITableViewDataSource {
public:
    int numberOfSectionsInTableView(UITableView&) override { return withDots ? 2 : 1; }
    // With the dots, section 0 has one row and the three-row section becomes section 1; without
    // them it is section 0.
    int numberOfRowsInSection(UITableView&, int section) override { return withDots && section == 0 ? 1 : 3; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override
    {
        asked.push_back(indexPath);
        // A new cell for each request, so finding the same pointer after an update proves that the
        // table kept its cell.
        return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
    }
    bool withDots = false;
    std::vector<NSIndexPath> asked;
};

TEST(UITableViewSections, InsertingASectionKeepsTheCellsOfTheOthers)
{
    auto source = std::make_shared<Toggled>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStyleGrouped);
    table->setDataSource(source);
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath(row(0, 1));
    ASSERT_NE(cell, nullptr);
    source->asked.clear();

    // The data source changes before the table is told, because insertSections checks the new
    // counts against it.
    source->withDots = true;
    table->insertSections(NSIndexSet::indexSetWithIndex(0), UITableViewRowAnimationBottom);
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->cellForRowAtIndexPath(row(1, 1)), cell);
    // Only the new row was asked for.
    EXPECT_EQ(source->asked, std::vector<NSIndexPath>{row(0, 0)});
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 4u);

    source->asked.clear();
    source->withDots = false;
    table->deleteSections(NSIndexSet::indexSetWithIndex(0), UITableViewRowAnimationBottom);
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath(row(0, 1)), cell);
    EXPECT_TRUE(source->asked.empty());
}

TEST(UITableViewSections, AnUpdateThatDoesNotAddUpReloads)
{
    auto source = std::make_shared<Toggled>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400));
    table->setDataSource(source);
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath(row(0, 0));
    LogCapture log;
    // One section plus one inserted makes two, but the data source answers one, so the table logs
    // it and reloads instead.
    table->insertSections({0}, UITableViewRowAnimationBottom);  // the data source still counts one
    EXPECT_TRUE(log.contains("reloading"));
    EXPECT_EQ(table->numberOfSections(), 1);
    table->layoutIfNeeded();
    EXPECT_NE(table->cellForRowAtIndexPath(row(0, 0)), nullptr);
}

}  // namespace
