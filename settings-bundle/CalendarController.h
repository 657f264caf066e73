#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <coregraphics/CGGeometry.h>
#include <foundation/PlistValue.h>
#include <preferences/PSSpecifier.h>
#include <uikit/NSIndexPath.h>
#include <uikit/UITableViewDataSource.h>
#include <uikit/UITableViewDelegate.h>

#include "settings-bundle/CalendarData.h"
#include "settings-bundle/LocalizedListController.h"

class UISwitch;
class UITableView;
class UITableViewCell;
class UIView;

namespace dayvane {

// The calendar pane, opened from the root pane's "Calendars" row: every
// calendar of the device by name, with its dot and a switch that lists it on
// the lock screen or not, and above them, while two or more are listed, a
// "Show Dots" switch. The last listed calendar cannot be switched off. Shows
// its own grouped table instead of rows of a resource. The calendars are
// read once, when the pane is made; every change is saved at once, into an
// existing preferences file only. Main thread only.
class CalendarController : public LocalizedListController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr std::string_view className = "CalendarController";
    static constexpr std::string_view kDotRowIdentifier = "DotRow";
    static constexpr std::string_view kCalendarRowIdentifier = "CalendarsRow";
    static constexpr std::string_view kShowDotsTitle = "Show Dots";
    static constexpr std::string_view kDotResource = "dot";
    static constexpr std::string_view kDotResourceType = "png";

    // One calendar of the device: its identifier and its row.
    struct AvailableCalendar {
        NSDictionary identifier;
        std::shared_ptr<CalendarData> data;
    };

    // Both read the preferences file and the calendars, save the cleaned
    // choice back and build the table; with a null rectangle the host sizes it.
    std::shared_ptr<PSListController> init() override;
    std::shared_ptr<PSListController> initForContentSize(CGSize size) override;

    // None: the pane shows its own table, not rows of a resource.
    const PSSpecifierArray& specifiers() override;
    // The opening row's "label", translated; empty without one.
    std::string title() const override;
    // The table; none before init.
    std::shared_ptr<UIView> view() override;

    // Fills the calendars from a store made for this alone.
    void getAvailableCalendars();
    // Writes the listed calendars and the dots flag into the preferences
    // file, keeping its other keys; a missing file stays missing.
    void saveSettings();
    // The actions of the calendar switches and of the "Show Dots" switch.
    void toggleCanendar(UISwitch& sender);
    void toggleDots(UISwitch& sender);

    int numberOfSectionsInTableView(UITableView& tableView) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    CGFloat heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override {}

    const std::shared_ptr<UITableView>& tableView() const { return _tableView; }
    // The identifiers of the listed calendars, in the order they are saved.
    const NSArray& visibleCalendars() const { return _visibleCalendars; }
    // Every distinct calendar, in the store's order.
    const std::vector<AvailableCalendar>& availableCalendars() const { return _availableCalendars; }
    bool showDots() const { return _showDots; }

private:
    void internalInit(CGRect rect);
    // The calendars in row order: by name, equal names in the store's order.
    std::vector<const AvailableCalendar*> sortedCalendars() const;
    const AvailableCalendar* availableCalendar(const PlistValue& identifier) const;
    bool isVisible(const PlistValue& identifier) const;
    bool hasDotsSection() const { return _visibleCalendars.size() >= 2; }
    // A listed calendar's switch: fixed while it is the only one listed.
    void showListedState(UITableViewCell& cell, UISwitch& control) const;
    std::shared_ptr<UITableViewCell> makeCell(std::string_view reuseIdentifier, bool dotsRow);

    std::shared_ptr<UITableView> _tableView;
    NSArray _visibleCalendars;
    std::vector<AvailableCalendar> _availableCalendars;
    bool _showDots = false;
};

}  // namespace dayvane
