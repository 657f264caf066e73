#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <coregraphics/CGGeometry.h>
#include <foundation/NSBundle.h>
#include <foundation/NSDate.h>
#include <foundation/NSDateFormatter.h>
#include <foundation/NSTimer.h>
#include <runtime/LiveObjectCount.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImage.h>
#include <uikit/UILabel.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewDataSource.h>
#include <uikit/UITableViewDelegate.h>
#include <uikit/UIView.h>

#include "plugin/data/CalendarDB.h"
#include "plugin/settings/CalendarSettings.h"
#include "plugin/view/CalendarEventCell.h"

namespace dayvane {

// The list on the lock screen: one table section per day, one row per event,
// and two filler views that carry the entry background past the ends of the
// table's content. Takes a snapshot of the settings' flags, colours and
// fonts at construction and derives every metric from them once.
//
// Made in two steps, so that it can be its table's data source and delegate
// and its refresh timer's target: std::make_shared, then initWithFrame.
// A pending refresh timer holds the view until the timer fires or
// stopRefreshing() cancels it. Main thread only.
class CalendarView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    CalendarView() = default;

    // Builds the view and runs its first refresh; `db` is built on `settings`.
    std::shared_ptr<CalendarView> initWithFrame(CGRect frame, std::shared_ptr<CalendarDB> db,
                                                std::shared_ptr<CalendarSettings> settings);

    std::string_view className() const override { return "CalendarView"; }

    // Cancels the pending refresh timer, if any.
    void invalidateTimers();
    // For the controller, when it takes the view off the lock screen: cancels
    // the pending refresh and schedules no more, so that the timer lets go of
    // the view and the view goes with its last reference.
    void stopRefreshing();
    bool isRefreshing() const { return !stopped_; }

    // Rebuilds the list and schedules the next refresh.
    void refresh();
    // Places the table over the whole view and the fillers over the parts of
    // the table that its content leaves uncovered.
    void layoutSubviews() override;
    void scrollToTop();

    // The table's data source and delegate.
    int numberOfSectionsInTableView(UITableView& tableView) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    CGFloat heightForHeaderInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, int section) override;
    CGFloat heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;

    // What construction fixed, for the controller and for tests.
    const std::shared_ptr<UITableView>& tableView() const { return _tableView; }
    const std::shared_ptr<UIView>& upperView() const { return _upperView; }
    const std::shared_ptr<UIView>& lowerView() const { return _lowerView; }
    const std::shared_ptr<UILabel>& headerView() const { return _headerView; }
    const std::shared_ptr<CalendarDB>& calendarDB() const { return _calendarDB; }
    std::shared_ptr<NSTimer> refreshTimer() const { return _refreshTimer.lock(); }
    NSDate startOfDay() const { return _startOfDay; }
    CGFloat titleLabelHeight() const { return _titleLabelHeight; }
    CGFloat locationLabelHeight() const { return _locationLabelHeight; }
    CGFloat timeWidth() const { return _timeWidth; }
    CGFloat headerHeight() const { return _headerHeight; }
    CGFloat cellHeight() const { return _cellHeight; }
    CGFloat cellHeightNoLocation() const { return _cellHeightNoLocation; }
    bool showsDots() const { return _showDots; }
    const std::shared_ptr<UIFont>& timeFont() const { return _timeFont; }
    const std::shared_ptr<UIFont>& titleFont() const { return _titleFont; }
    const std::shared_ptr<UIFont>& locationFont() const { return _locationFont; }
    const std::shared_ptr<UIFont>& headerFont() const { return _headerFont; }
    // How many calendar colours have a tinted dot.
    std::size_t tintedDotCount() const { return _dotImages.size(); }

private:
    using DotImageMap =
        std::unordered_map<std::shared_ptr<UIColor>, std::shared_ptr<UIImage>, UIColorHash, UIColorEqual>;

    void refreshTimerFired(NSTimer& timer);

    void takeFonts();
    void computeMetrics();
    CGFloat timeColumnWidth();
    std::string allDayText() const;
    void makeEmptyListLabel();

    const CalendarDB::EventList* eventsOfSection(int section) const;
    bool showsLocation(const CalendarEvent& record) const;
    std::shared_ptr<UIImage> dotImageForColor(const std::shared_ptr<UIColor>& color);
    CalendarEventCell::Metrics cellMetrics() const;

    std::shared_ptr<UITableView> _tableView;
    std::shared_ptr<CalendarSettings> _settings;
    std::map<NSDate, std::shared_ptr<UIView>> _sectionHeaderViews;
    std::shared_ptr<CalendarDB> _calendarDB;
    std::unique_ptr<NSDateFormatter> _dateFormatter;
    std::shared_ptr<NSBundle> _calendarBundle;
    std::weak_ptr<NSTimer> _refreshTimer;
    std::shared_ptr<UIView> _upperView;
    std::shared_ptr<UIView> _lowerView;
    std::shared_ptr<UIFont> _timeFont;
    std::shared_ptr<UIFont> _titleFont;
    std::shared_ptr<UIFont> _locationFont;
    std::shared_ptr<UIFont> _headerFont;
    CGFloat _titleLabelHeight = 0;
    CGFloat _locationLabelHeight = 0;
    CGFloat _timeWidth = 0;
    CGFloat _headerHeight = 0;
    CGFloat _cellHeight = 0;
    CGFloat _cellHeightNoLocation = 0;
    bool _showSeparators = false;
    bool _showLocations = false;
    bool _showDots = false;
    DotImageMap _dotImages;
    std::shared_ptr<UIImage> _dotImage;
    std::shared_ptr<UIColor> _headerBackgroundColor;
    std::shared_ptr<UIColor> _headerTextColor;
    std::shared_ptr<UIColor> _headerCurrentColor;
    std::shared_ptr<UIColor> _entryBackgroundColor;
    std::shared_ptr<UIColor> _titleTextColor;
    std::shared_ptr<UIColor> _titleCurrentColor;
    std::shared_ptr<UIColor> _locationTextColor;
    std::shared_ptr<UIColor> _locationCurrentColor;
    std::shared_ptr<UIColor> _timeTextColor;
    std::shared_ptr<UIColor> _timeCurrentColor;
    std::shared_ptr<UIColor> _separatorColor;
    NSDate _startOfDay;
    std::shared_ptr<UILabel> _headerView;
    std::string _busyText;  // the title of a busy record, in the device's language

    bool stopped_ = false;
    // So that hosts and tests can see that no view piles up.
    LiveObjectCount liveCount_{"CalendarView"};
};

}  // namespace dayvane
