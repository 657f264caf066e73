/*
 * Shows calendar records as a table and keeps it current with a chain of one-shot timers.
 * initWithFrame copies the settings, builds the subviews, derives fonts, heights and the time
 * column, and ends with the first refresh. A refresh reloads the database and the table, then asks
 * nextRefreshMoment when to run again; the timer's callback is just another refresh. The table
 * calls back for its contents, and the header and row answers find their records through
 * eventsOfSection. One date formatter serves measuring, headers and rows, so each of them sets the
 * style it needs before formatting.
 */
#include "plugin/view/CalendarView.h"

#include <foundation/NSCalendar.h>
#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <uikit/UIImageView.h>
#include <uikit/UIStringDrawing.h>
#include <uikit/UITableViewCell.h>

#include "plugin/view/CalendarDayHeader.h"
#include "plugin/view/NextRefreshSearch.h"
#include "shared/UIColor+Dayvane.h"
#include "shared/UIImage+ColorChanger.h"

namespace dayvane {

namespace {

constexpr std::string_view kEventKitUIPath = "/System/Library/Frameworks/EventKitUI.framework";
constexpr std::string_view kNoEventKitUILog = "Dayvane: Couldn't get EventKitUI bundle";
constexpr std::string_view kAllDayKey = "ALL_DAY";
constexpr std::string_view kAllDayFallback = "all-day";
constexpr std::string_view kAllDayTable = "General";
constexpr std::string_view kNoEntriesText = "No Calendar Entries";
constexpr std::string_view kBusyText = "Busy";
constexpr std::string_view kDotName = "dot";
constexpr std::string_view kDotType = "png";
constexpr std::string_view kNextRefreshLog = "CalendarView: Next refresh at %@";
constexpr std::string_view kWeekdayPattern = "EEE";

// One line of text plus a point above and below.
CGFloat paddedLineHeight(const std::shared_ptr<UIFont>& font)
{
    // A font's descender is negative, so subtracting it adds the depth below the baseline:
    // ascender 15 and descender -4 give 19, and 21 with the padding.
    return (font ? font->ascender() - font->descender() : 0) + 2;
}

// A font the device lacks would leave rows 2 points high while the labels
// draw in the system font: measure and draw in the system font instead.
std::shared_ptr<UIFont> fontOrSystemFont(const std::shared_ptr<UIFont>& font, float size)
{
    return font ? font : UIFont::systemFontOfSize(size);
}

CGFloat widthOf(const std::string& text, const std::shared_ptr<UIFont>& font)
{
    return text.empty() ? 0 : sizeWithFont(text, font).width;
}

}  // namespace

std::shared_ptr<CalendarView> CalendarView::initWithFrame(CGRect frame, std::shared_ptr<CalendarDB> db,
                                                          std::shared_ptr<CalendarSettings> settings)
{
    auto self = std::static_pointer_cast<CalendarView>(UIView::initWithFrame(frame));
    // Returning here leaves _calendarDB and _tableView null, which is what refresh and
    // layoutSubviews test to see that the view is not built.
    if (!self || !db || !settings)
        return nullptr;
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());

    _calendarDB = std::move(db);
    _settings = std::move(settings);
    _showSeparators = _settings->showSeparators();
    _showLocations = _settings->showLocations();
    _showDots = _settings->showDots();

    _dotImages.reserve(1);
    std::shared_ptr<NSBundle> ownBundle = NSBundle::bundleForClass(className());
    if (ownBundle) {
        if (std::optional<std::string> path = ownBundle->pathForResource(kDotName, kDotType))
            _dotImage = UIImage::imageWithContentsOfFile(*path);
    }
    // Keeps the rule that _showDots implies a loaded _dotImage; timeColumnWidth dereferences the
    // image on the strength of the flag alone.
    if (!_dotImage)
        _showDots = false;

    _headerBackgroundColor = _settings->headerBackgroundColor();
    _headerTextColor = _settings->headerTextColor();
    _headerCurrentColor = _settings->headerCurrentColor();
    _entryBackgroundColor = _settings->entryBackgroundColor();
    _titleTextColor = _settings->titleTextColor();
    _titleCurrentColor = _settings->titleCurrentColor();
    _locationTextColor = _settings->locationTextColor();
    _locationCurrentColor = _settings->locationCurrentColor();
    _timeTextColor = _settings->timeTextColor();
    _timeCurrentColor = _settings->timeCurrentColor();
    _separatorColor = _settings->separatorColor();

    _tableView =
        std::make_shared<UITableView>(CGRectMake(0, 0, frame.size.width, frame.size.height), UITableViewStylePlain);
    _tableView->setOpaque(false);
    _tableView->setBackgroundColor(UIColor::clearColor());
    _tableView->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // The view owns the table, so the table is given weak references back; strong ones would form
    // a cycle and neither would be freed.
    _tableView->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    _tableView->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    addSubview(_tableView);

    _upperView = std::make_shared<UIView>(CGRectZero);
    _upperView->setBackgroundColor(_entryBackgroundColor);
    addSubview(_upperView);
    _lowerView = std::make_shared<UIView>(CGRectZero);
    _lowerView->setBackgroundColor(_entryBackgroundColor);
    addSubview(_lowerView);

    _sectionHeaderViews.clear();
    _dateFormatter = std::make_unique<NSDateFormatter>();

    _calendarBundle = NSBundle::bundleWithPath(kEventKitUIPath);
    // A missing framework bundle is not fatal: the main bundle is asked instead, and allDayText
    // passes its own fallback text with the key.
    if (!_calendarBundle) {
        NSLog(kNoEventKitUILog);
        _calendarBundle = NSBundle::mainBundle();
    }

    // The order matters: the metrics need the fonts and _showSeparators, and the time column needs
    // the time font, the formatter, the bundle and _showDots, all set by now.
    takeFonts();
    computeMetrics();
    _timeWidth = timeColumnWidth();
    _tableView->setSectionHeaderHeight(_headerHeight);

    // Not added as a subview here: refresh makes it the table's header view while there are no
    // events and takes it away when there are some.
    _headerView = std::make_shared<UILabel>(CGRectMake(0, 0, _tableView->frame().size.width, _headerHeight));
    _headerView->setFont(_headerFont);
    _headerView->setTextColor(_headerTextColor);
    _headerView->setShadowColor(UIColor::blackColor());
    _headerView->setShadowOffset(CGSizeMake(1, 1));
    _headerView->setBackgroundColor(_headerBackgroundColor);
    _headerView->setTextAlignment(UITextAlignmentCenter);
    _headerView->setText(ownBundle ? ownBundle->localizedStringForKey(kNoEntriesText, kNoEntriesText, "")
                                   : std::string(kNoEntriesText));

    _busyText = ownBundle ? ownBundle->localizedStringForKey(kBusyText, kBusyText, "") : std::string(kBusyText);

    // Comes last because the reload can call back into the data source, which uses the fonts,
    // metrics and texts set above.
    refresh();
    return self;
}

void CalendarView::takeFonts()
{
    _timeFont = fontOrSystemFont(_settings->timeFont(), _settings->timeFontSize());
    _titleFont = fontOrSystemFont(_settings->titleFont(), _settings->titleFontSize());
    _locationFont = fontOrSystemFont(_settings->locationFont(), _settings->locationFontSize());
    _headerFont = fontOrSystemFont(_settings->headerFont(), _settings->headerFontSize());
}

void CalendarView::computeMetrics()
{
    _titleLabelHeight = paddedLineHeight(_titleFont);
    _locationLabelHeight = paddedLineHeight(_locationFont);
    CGFloat timeLineHeight = paddedLineHeight(_timeFont);
    // The 2 extra points are for the separator at y 0 and its shadow at y 1. The height is the
    // same for all sections, including the first, which hides both lines.
    _headerHeight = paddedLineHeight(_headerFont) + (_showSeparators ? 2 : 0);
    CGFloat twoLines = _titleLabelHeight + _locationLabelHeight;
    // The taller of the text lines and the time wins: title 20, location 16 and time 18 give 36
    // with a location and 20 without one.
    _cellHeight = twoLines > timeLineHeight ? twoLines : timeLineHeight;
    _cellHeightNoLocation = _titleLabelHeight > timeLineHeight ? _titleLabelHeight : timeLineHeight;
}

std::string CalendarView::allDayText() const
{
    if (!_calendarBundle)
        return std::string(kAllDayFallback);
    return _calendarBundle->localizedStringForKey(kAllDayKey, kAllDayFallback, kAllDayTable);
}

// The widest time text (every quarter hour of a day, in the viewed zone) or
// the all-day text, plus room on the left for a dot.
CGFloat CalendarView::timeColumnWidth()
{
    CGFloat width = widthOf(allDayText(), _timeFont);
    _dateFormatter->setDateStyle(NSDateFormatterNoStyle);
    _dateFormatter->setTimeStyle(NSDateFormatterShortStyle);
    // No other method here sets the formatter's zone, so the headers and rows are formatted in
    // this one too.
    _dateFormatter->setTimeZone(_settings->viewedTimeZone());
    // 96 steps of 900 seconds make 86400, one full day. The start need not be midnight in the
    // viewed zone, since any 24 hours in a row pass through the whole clock.
    for (int quarter = 0; quarter < 96; ++quarter) {
        NSDate sample = NSDate::dateWithTimeIntervalSinceReferenceDate(quarter * 900.0);
        CGFloat sampleWidth = widthOf(_dateFormatter->stringFromDate(sample), _timeFont);
        if (!(width > sampleWidth))
            width = sampleWidth;
    }
    // Text 50 wide and a dot 8 wide give 50 + 4 + 12 = 66. The time is right-aligned and so starts
    // at 16, clear of the dot, which showDot puts at 2 to 10.
    width += 4;
    if (_showDots)
        width += _dotImage->size().width + 4;
    return width;
}

void CalendarView::invalidateTimers()
{
    // The pointer is weak, so a timer that is already gone leaves nothing to cancel.
    if (std::shared_ptr<NSTimer> timer = _refreshTimer.lock())
        timer->invalidate();
    _refreshTimer.reset();
}

void CalendarView::stopRefreshing()
{
    // Nothing here clears the flag again. A later refresh still reloads the list but returns
    // before it schedules a timer.
    stopped_ = true;
    invalidateTimers();
}

void CalendarView::refresh()
{
    if (!_calendarDB)
        return;  // not built yet
    std::shared_ptr<NSCalendar> calendar = NSCalendar::currentCalendar();
    calendar->setTimeZone(_settings->viewedTimeZone());
    // Works on a copy, so that a failed range lookup keeps the previous start of day.
    NSDate startOfDay = _startOfDay;
    if (calendar->rangeOfUnit(NSDayCalendarUnit, &startOfDay, nullptr, NSDate::date()))
        _startOfDay = startOfDay;
    // Cancelled before a new one is made, so that a refresh called early does not leave two timers
    // pending.
    invalidateTimers();
    _calendarDB->refresh();
    // A cached header has its text colour fixed when built, and today's differs. Without this,
    // yesterday's header would keep the current-day colour after midnight.
    _sectionHeaderViews.clear();
    _tableView->reloadData();
    // The reload can change the content's height, on which the lower filler depends.
    layoutSubviews();
    _tableView->setTableHeaderView(_calendarDB->events().empty() ? _headerView : nullptr);

    // Taken once, so that the search and the timer's interval count from the same instant.
    NSDate now = NSDate::date();
    std::optional<NSDate> moment =
        nextRefreshMoment(_calendarDB->events(), _calendarDB->eventKeys(), now, _settings->showCurrentEvent());
    if (!moment || stopped_)
        return;
    auto self = std::static_pointer_cast<CalendarView>(weak_from_this().lock());
    if (!self)
        return;  // not held by anyone: nothing for a timer to keep
    NSLog(kNextRefreshLog, *moment);
    // Does not repeat: when it fires, refreshTimerFired runs refresh, which works out the next
    // moment afresh.
    _refreshTimer = NSTimer::scheduledTimerWithTimeInterval(moment->timeIntervalSinceDate(now), self,
                                                            &CalendarView::refreshTimerFired, PlistValue(), false);
}

void CalendarView::refreshTimerFired(NSTimer&)
{
    // Invalidating the firing timer lets go of the view, which may be its
    // last holder: keep the view alive until the refresh is done.
    std::shared_ptr<UIView> keepAlive = shared_from_this();
    refresh();
}

void CalendarView::layoutSubviews()
{
    if (!_tableView)
        return;  // not built yet
    CGRect table = _tableView->frame();
    table.size = frame().size;
    _tableView->setFrame(table);

    // Negative while the list is pulled down past its top: at -30 the upper filler covers the 30
    // points laid bare, and at 0 it has no height.
    CGFloat offset = _tableView->contentOffset().y;
    if (offset > 0)
        _upperView->setFrame(CGRectZero);
    else
        _upperView->setFrame(CGRectMake(table.origin.x, table.origin.y, table.size.width, 0 - offset));

    CGFloat tableHeight = table.size.height;
    // The content's lower end as seen in the table: content 300 high at offset 0 in a table of 480
    // ends at 300, so the lower filler is 180 high and starts at 300.
    CGFloat contentBottom = _tableView->contentSize().height - offset;
    if (contentBottom > tableHeight) {
        _lowerView->setFrame(CGRectZero);
    } else {
        CGFloat height = tableHeight - contentBottom;
        // Scrolled beyond its whole content, the table would get a filler taller than itself:
        // content 100 at offset 150 ends at -50, and 530 is cut to 480.
        if (height > tableHeight)
            height = tableHeight;
        _lowerView->setFrame(
            CGRectMake(table.origin.x, table.origin.y + tableHeight - height, table.size.width, height));
    }
}

void CalendarView::scrollToTop()
{
    _tableView->setContentOffset(CGPointMake(0, 0), false);
}

void CalendarView::scrollViewDidScroll(UIScrollView&)
{
    // The fillers are siblings of the table and do not move with its content, so they are placed
    // again on each scroll.
    layoutSubviews();
}

// The table's data source and delegate

const CalendarDB::EventList* CalendarView::eventsOfSection(int section) const
{
    const CalendarDB::EventMap& events = _calendarDB->events();
    const std::vector<NSDate>& keys = _calendarDB->eventKeys();
    // Null stands for a section without a day, such as the placeholder of an empty list; callers
    // test for it before they index the keys or records. The result points into the map, so it
    // must not be kept across a database refresh.
    if (section < 0 || static_cast<std::size_t>(section) >= events.size() ||
        static_cast<std::size_t>(section) >= keys.size())
        return nullptr;
    auto day = events.find(keys[static_cast<std::size_t>(section)]);
    return day == events.end() ? nullptr : &day->second;
}

bool CalendarView::showsLocation(const CalendarEvent& record) const
{
    return record.location() && !record.location()->empty() && _showLocations;
}

int CalendarView::numberOfSectionsInTableView(UITableView&)
{
    std::size_t days = _calendarDB->events().size();
    // An empty list still reports one section, for which eventsOfSection gives null: it has no
    // rows and a header height of 0.
    return days >= 1 ? static_cast<int>(days) : 1;
}

int CalendarView::numberOfRowsInSection(UITableView&, int section)
{
    const CalendarDB::EventList* records = eventsOfSection(section);
    return records ? static_cast<int>(records->size()) : 0;
}

CGFloat CalendarView::heightForHeaderInSection(UITableView& tableView, int section)
{
    return eventsOfSection(section) ? tableView.sectionHeaderHeight() : 0;
}

std::shared_ptr<UIView> CalendarView::viewForHeaderInSection(UITableView& tableView, int section)
{
    if (!eventsOfSection(section))
        return nullptr;
    NSDate dayKey = _calendarDB->eventKeys()[static_cast<std::size_t>(section)];
    // A reference into the map: the first request for a day inserts a null entry, and the build
    // below fills it in place.
    std::shared_ptr<UIView>& header = _sectionHeaderViews[dayKey];
    if (!header) {
        // The weekday has to be read before the styles below replace this pattern in the shared
        // formatter.
        _dateFormatter->setDateFormat(std::string(kWeekdayPattern));
        // An exact comparison of instants: a day counts as today when its key is the very start of
        // day that refresh computed.
        const std::shared_ptr<UIColor>& textColor = _startOfDay == dayKey ? _headerCurrentColor : _headerTextColor;
        std::string weekday = _dateFormatter->stringFromDate(dayKey);
        _dateFormatter->setDateStyle(NSDateFormatterMediumStyle);
        _dateFormatter->setTimeStyle(NSDateFormatterNoStyle);
        std::string date = _dateFormatter->stringFromDate(dayKey);
        header = CalendarDayHeader::build({_headerFont, _headerBackgroundColor, _separatorColor}, textColor,
                                          std::move(weekday), std::move(date));
    }
    // Runs for cached headers too, since the table's width may have changed. Section 0 gets no
    // separator, having no day above it.
    CalendarDayHeader::layout(*header, tableView.frame().size.width, _headerHeight, _timeWidth,
                              _showSeparators && section >= 1);
    return header;
}

CGFloat CalendarView::heightForRowAtIndexPath(UITableView&, NSIndexPath indexPath)
{
    const CalendarDB::EventList* records = eventsOfSection(indexPath.section());
    // The row is checked against the list before it is used as an index; a row outside it gets the
    // height without a location.
    if (records && indexPath.row() >= 0 && static_cast<std::size_t>(indexPath.row()) < records->size() &&
        showsLocation(*(*records)[static_cast<std::size_t>(indexPath.row())]))
        return _cellHeight;
    return _cellHeightNoLocation;
}

CalendarEventCell::Metrics CalendarView::cellMetrics() const
{
    return {_timeWidth, _titleLabelHeight, _locationLabelHeight, _cellHeight, _cellHeightNoLocation};
}

std::shared_ptr<UITableViewCell> CalendarView::cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath)
{
    std::optional<CalendarEventCell> parts =
        CalendarEventCell::partsOf(tableView.dequeueReusableCellWithIdentifier(CalendarEventCell::kReuseIdentifier));
    // Covers both an empty reuse queue and a cell with a part missing.
    if (!parts)
        parts = CalendarEventCell::build({_timeFont, _titleFont, _locationFont, _entryBackgroundColor});

    const CalendarDB::EventList* records = eventsOfSection(indexPath.section());
    if (!records || indexPath.row() < 0 || static_cast<std::size_t>(indexPath.row()) >= records->size()) {
        // A reused cell still has its former row's contents, so they are blanked when there is no
        // record to show.
        parts->dotView->setImage(nullptr);
        parts->timeLabel->setText("");
        parts->titleLabel->setText("");
        parts->locationLabel->setText("");
        return parts->cell;
    }
    const CalendarEvent& record = *(*records)[static_cast<std::size_t>(indexPath.row())];

    bool current = record.current();
    // All three colours are set on both outcomes, because a reused cell may come from a row of the
    // other kind.
    parts->timeLabel->setTextColor(current ? _timeCurrentColor : _timeTextColor);
    parts->titleLabel->setTextColor(current ? _titleCurrentColor : _titleTextColor);
    parts->locationLabel->setTextColor(current ? _locationCurrentColor : _locationTextColor);

    if (record.allDay() != 0) {
        parts->timeLabel->setText(allDayText());
    } else {
        // Set for each timed row, as building a header leaves the formatter on a date style with
        // no time.
        _dateFormatter->setDateStyle(NSDateFormatterNoStyle);
        _dateFormatter->setTimeStyle(NSDateFormatterShortStyle);
        parts->timeLabel->setText(_dateFormatter->stringFromDate(record.startDate()));
    }
    parts->titleLabel->setText(record.busy() ? _busyText : record.summary());
    // heightForRowAtIndexPath uses the same showsLocation test; if the two differed, the labels
    // would not fit the row's height.
    parts->layout(cellMetrics(), tableView.frame().size.width, showsLocation(record));
    parts->locationLabel->setText(record.location().value_or(""));

    if (_showDots) {
        if (std::shared_ptr<UIImage> dot = dotImageForColor(record.dotColor())) {
            parts->showDot(dot);
        } else {
            parts->dotView->setImage(nullptr);
            parts->hideDot();
        }
    } else {
        parts->hideDot();
    }
    return parts->cell;
}

// Tinting can fail; nothing is stored then, so the next row of that colour
// tries again.
std::shared_ptr<UIImage> CalendarView::dotImageForColor(const std::shared_ptr<UIColor>& color)
{
    if (!color || !_dotImage)
        return nullptr;
    // Refreshes do not clear this cache, so a colour is tinted once and its dot is then shared by
    // the rows that use it.
    auto found = _dotImages.find(color);
    if (found != _dotImages.end())
        return found->second;
    std::shared_ptr<UIImage> tinted = colorizeImageWithColor(*_dotImage, *color);
    if (tinted)
        _dotImages.emplace(copyWithZone(*color), tinted);
    return tinted;
}

}  // namespace dayvane
