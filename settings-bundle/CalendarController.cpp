/*
 * Shows the device's calendars in a table and keeps the list of chosen ones. Both initialisers end
 * in internalInit, which gathers the calendars, cleans the stored choice against them, saves it
 * and then builds the table. From then on _visibleCalendars is the state everything follows: the
 * table callbacks derive sections and switch states from it, and a switch action changes it, saves
 * it and adjusts the table. A calendar is known by its identifier dictionary, which its switch
 * carries as user data, so the actions need no row number.
 */
#include "settings-bundle/CalendarController.h"

#include <algorithm>
#include <optional>

#include <eventkit/EKCalendar.h>
#include <eventkit/EKEventStore.h>
#include <foundation/NSBundle.h>
#include <foundation/NSIndexSet.h>
#include <runtime/ObjcClassRegistrar.h>
#include <uikit/UIColor.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

#include "settings-bundle/UISwitch+Dayvane.h"
#include "shared/CalendarIdentifier.h"
#include "shared/PreferenceKeys.h"
#include "shared/PreferencesFile.h"
#include "shared/UIImage+ColorChanger.h"

namespace dayvane {

namespace {

const ObjcClassRegistrar registrar(CalendarController::className, LocalizedListController::className,
                                   [](ObjcClass& cls) { PSListController::addFactory<CalendarController>(cls); });

// The pointer is borrowed from the cell's accessory view and is good only while the cell keeps
// that view. It is null when there is no accessory or it is not a switch.
UISwitch* switchOf(UITableViewCell& cell)
{
    return dynamic_cast<UISwitch*>(cell.accessoryView().get());
}

}  // namespace

std::shared_ptr<PSListController> CalendarController::init()
{
    std::shared_ptr<PSListController> made = LocalizedListController::init();
    internalInit(CGRectNull);
    return made;
}

std::shared_ptr<PSListController> CalendarController::initForContentSize(CGSize size)
{
    std::shared_ptr<PSListController> made = LocalizedListController::initForContentSize(size);
    internalInit(CGRectMake(0, 0, size.width, size.height));
    return made;
}

// The order of steps matters: stored identifiers can be checked only once the calendars are
// gathered, and the choice must be final before it is saved and before the table asks for its
// sections.
void CalendarController::internalInit(CGRect rect)
{
    std::optional<NSDictionary> stored = PreferencesFile().read();
    // The list may lie inside the dictionary held by stored, so stored has to live until the loop
    // below is done.
    const NSArray* storedList =
        stored ? objectForKey(*stored, std::string(PreferenceKeys::visibleCalendars)).array() : nullptr;

    getAvailableCalendars();
    _visibleCalendars.clear();
    _visibleCalendars.reserve(_availableCalendars.size());
    if (storedList) {
        for (const PlistValue& identifier : *storedList) {
            // A calendar listed twice would need two switches turned off,
            // and would let the last one go.
            if (availableCalendar(identifier) && !isVisible(identifier))
                _visibleCalendars.push_back(identifier);
        }
    }
    // An empty choice means every calendar. If the file names only a calendar that has since been
    // deleted and the device has A and B, both A and B end up listed.
    if (_visibleCalendars.empty()) {
        for (const AvailableCalendar& calendar : _availableCalendars)
            _visibleCalendars.emplace_back(calendar.identifier);
    }
    _showDots = stored && objectForKey(*stored, std::string(PreferenceKeys::showDots)).boolValue();
    // Saving at once replaces the stored list with the cleaned one, so identifiers dropped above
    // do not stay in the file.
    saveSettings();

    _tableView = std::make_shared<UITableView>(rect, UITableViewStyleGrouped);
    // The table holds its source and delegate weakly: none for a pane that
    // no shared_ptr holds, which then shows an empty table.
    std::shared_ptr<CalendarController> pane = std::dynamic_pointer_cast<CalendarController>(self());
    _tableView->setDelegate(pane);
    _tableView->setDataSource(pane);
    _tableView->reloadData();
}

void CalendarController::getAvailableCalendars()
{
    // One image is the base for the dots of all calendars. If the bundle, the resource or the
    // image is missing, every row gets a null dot; a calendar without a colour loses only its own.
    std::shared_ptr<UIImage> baseDot;
    if (std::shared_ptr<NSBundle> ownBundle = NSBundle::bundleForClass(className)) {
        if (std::optional<std::string> path = ownBundle->pathForResource(kDotResource, kDotResourceType))
            baseDot = UIImage::imageWithContentsOfFile(*path);
    }

    _availableCalendars.clear();
    // The store lives only as long as this method. What is kept of a calendar is its title, its
    // tinted dot and its identifier, not the EKCalendar itself.
    EKEventStore store;
    for (const std::shared_ptr<EKCalendar>& calendar : store.calendars()) {
        std::shared_ptr<UIColor> color = UIColor::colorWithCGColor(calendar->CGColor());
        std::shared_ptr<UIImage> dot = baseDot && color ? colorizeImageWithColor(*baseDot, *color) : nullptr;
        // A calendar without a title gets an empty name, which is still a valid value to sort by.
        std::shared_ptr<CalendarData> data =
            CalendarData::calendarDataWithName(calendar->title().value_or(std::string()), std::move(dot));
        NSDictionary identifier = CalendarIdentifier::calendarIdentifierWithCalendar(*calendar);
        // A later calendar of the same title and type takes the earlier one's row.
        auto same = std::find_if(_availableCalendars.begin(), _availableCalendars.end(),
                                 [&](const AvailableCalendar& known) { return known.identifier == identifier; });
        // Two calendars with equal identifiers share one row: it stays at the first one's position
        // but shows the second one's name and dot. This keeps identifiers unique, which the
        // lookups by identifier rely on.
        if (same != _availableCalendars.end())
            same->data = std::move(data);
        else
            _availableCalendars.push_back({std::move(identifier), std::move(data)});
    }
}

void CalendarController::saveSettings()
{
    PreferencesFile().updateKeys({{std::string(PreferenceKeys::visibleCalendars), _visibleCalendars},
                                  {std::string(PreferenceKeys::showDots), PlistValue::numberWithBool(_showDots)}},
                                 PreferencesFile::WhenMissing::WriteNothing);
}

// The result points into _availableCalendars and goes stale when getAvailableCalendars fills that
// list again.
const CalendarController::AvailableCalendar* CalendarController::availableCalendar(const PlistValue& identifier) const
{
    // The stored list can hold values of any kind; one that is not a dictionary cannot name a
    // calendar.
    if (!identifier.isDictionary())
        return nullptr;
    for (const AvailableCalendar& calendar : _availableCalendars) {
        if (identifier == PlistValue(calendar.identifier))
            return &calendar;
    }
    return nullptr;
}

bool CalendarController::isVisible(const PlistValue& identifier) const
{
    return std::find(_visibleCalendars.begin(), _visibleCalendars.end(), identifier) != _visibleCalendars.end();
}

// The pointers refer to elements of _availableCalendars, so the result is for immediate use and is
// built anew on each call.
std::vector<const CalendarController::AvailableCalendar*> CalendarController::sortedCalendars() const
{
    std::vector<const AvailableCalendar*> sorted;
    sorted.reserve(_availableCalendars.size());
    for (const AvailableCalendar& calendar : _availableCalendars)
        sorted.push_back(&calendar);
    // Only a strictly ascending pair counts as "less", so equal names compare false both ways, as
    // the sort requires. Stability then keeps equal names in the same rows from one call to the
    // next.
    std::stable_sort(sorted.begin(), sorted.end(), [](const AvailableCalendar* a, const AvailableCalendar* b) {
        return a->data->compare(*b->data) == NSOrderedAscending;
    });
    return sorted;
}

// The empty list is created once and kept, so the returned reference stays valid after the call.
const PSSpecifierArray& CalendarController::specifiers()
{
    if (!_specifiers)
        _specifiers.emplace();
    return *_specifiers;
}

std::string CalendarController::title() const
{
    const std::shared_ptr<PSSpecifier>& opener = specifier();
    const std::string* label = opener ? opener->propertyForKey("label").text() : nullptr;
    return label ? localizedString(*label) : std::string();
}

std::shared_ptr<UIView> CalendarController::view()
{
    return _tableView;
}

void CalendarController::toggleCanendar(UISwitch& sender)
{
    // The count from before the change is needed below to tell whether the dots section has to
    // appear or go.
    const std::size_t before = _visibleCalendars.size();
    std::shared_ptr<PlistValue> key = userData(sender);
    // A switch that carries no identifier changes nothing and saves nothing.
    if (!key)
        return;
    if (sender.isOn()) {
        // Keeps each identifier in the list once; the section logic and the lock on the last
        // switch both go by the list's size.
        if (!isVisible(*key))
            _visibleCalendars.push_back(*key);
    } else {
        std::erase(_visibleCalendars, *key);
    }
    // The dots switch disappears when fewer than two calendars are listed, so its flag is cleared
    // with it. Listing a second calendar later brings the section back with the switch off.
    if (_visibleCalendars.size() <= 1)
        _showDots = false;
    saveSettings();

    if (!_tableView)
        return;
    // UITableView expects the section count it reads after an update to match the inserted or
    // deleted sections, so _visibleCalendars must already have changed here. Going from 2 to 1
    // deletes section 0, from 1 to 2 inserts it, and from 2 to 3 touches no section.
    if (before >= 2 && _visibleCalendars.size() == 1)
        _tableView->deleteSections(NSIndexSet::indexSetWithIndex(0), UITableViewRowAnimationBottom);
    else if (before == 1 && _visibleCalendars.size() >= 2)
        _tableView->insertSections(NSIndexSet::indexSetWithIndex(0), UITableViewRowAnimationBottom);

    // The switch that is now the only one on must lock, and one that was alone must come free.
    // Only rows on screen are handled; others get their state from cellForRowAtIndexPath when they
    // are shown.
    for (NSIndexPath indexPath : _tableView->indexPathsForVisibleRows()) {
        if (hasDotsSection() && indexPath.section() == 0)
            continue;
        std::shared_ptr<UITableViewCell> cell = _tableView->cellForRowAtIndexPath(indexPath);
        UISwitch* control = cell ? switchOf(*cell) : nullptr;
        if (control && control->isOn())
            showListedState(*cell, *control);
    }
}

void CalendarController::toggleDots(UISwitch& sender)
{
    _showDots = sender.isOn();
    saveSettings();
}

// Both the switch and the text colour are set in either case, because the same cell can go from
// locked to free and back.
void CalendarController::showListedState(UITableViewCell& cell, UISwitch& control) const
{
    const bool onlyOne = _visibleCalendars.size() <= 1;
    control.setEnabled(!onlyOne);
    cell.textLabel()->setTextColor(onlyOne ? UIColor::grayColor() : UIColor::blackColor());
}

int CalendarController::numberOfSectionsInTableView(UITableView&)
{
    return hasDotsSection() ? 2 : 1;
}

// Section numbers shift with the choice. With two or more calendars listed, section 0 is the
// single dots row and section 1 holds the calendars; otherwise section 0 holds the calendars. The
// calendar rows count all available ones, listed or not.
int CalendarController::numberOfRowsInSection(UITableView&, int section)
{
    if (hasDotsSection() && section == 0)
        return 1;
    return static_cast<int>(_availableCalendars.size());
}

CGFloat CalendarController::heightForRowAtIndexPath(UITableView& tableView, NSIndexPath)
{
    return tableView.rowHeight();
}

std::shared_ptr<UITableViewCell> CalendarController::makeCell(std::string_view reuseIdentifier, bool dotsRow)
{
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string(reuseIdentifier));
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    auto control = std::make_shared<UISwitch>(CGRectZero);
    // The pane owns the table, and the table its cells and switches, so a strong pointer back to
    // the pane could form a cycle that keeps it alive.
    std::weak_ptr<CalendarController> pane = std::dynamic_pointer_cast<CalendarController>(self());
    if (dotsRow)
        control->addTarget(pane, &CalendarController::toggleDots, UIControlEventValueChanged);
    else
        control->addTarget(pane, &CalendarController::toggleCanendar, UIControlEventValueChanged);
    cell->setAccessoryView(control);
    return cell;
}

std::shared_ptr<UITableViewCell> CalendarController::cellForRowAtIndexPath(UITableView& tableView,
                                                                           NSIndexPath indexPath)
{
    const bool dotsRow = hasDotsSection() && indexPath.section() == 0;
    // The two kinds of row need separate identifiers: a switch's action is bound once in makeCell,
    // so a reused dots cell in a calendar row would call toggleDots.
    const std::string_view reuseIdentifier = dotsRow ? kDotRowIdentifier : kCalendarRowIdentifier;
    std::shared_ptr<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(reuseIdentifier);
    if (!cell)
        cell = makeCell(reuseIdentifier, dotsRow);
    UISwitch* control = switchOf(*cell);

    if (dotsRow) {
        cell->textLabel()->setText(localizedString(std::string(kShowDotsTitle)));
        if (control)
            control->setOn(_showDots);
        return cell;
    }

    std::vector<const AvailableCalendar*> sorted = sortedCalendars();
    const int row = indexPath.row();
    // A row outside the list returns the cell without filling it, instead of reading past the end.
    if (row < 0 || static_cast<std::size_t>(row) >= sorted.size())
        return cell;
    const AvailableCalendar& calendar = *sorted[static_cast<std::size_t>(row)];
    cell->textLabel()->setText(calendar.data->calendarName());
    cell->imageView()->setImage(calendar.data->dotImage());
    if (!control)
        return cell;
    // Set on each use, because a reused cell still carries the identifier of the calendar it
    // showed before, and toggleCanendar would act on that one.
    setUserData(*control, std::make_shared<PlistValue>(calendar.identifier));
    if (isVisible(PlistValue(calendar.identifier))) {
        control->setOn(true);
        showListedState(*cell, *control);
    } else {
        // Undoes what a reused cell may bring along: it may have shown the only listed calendar,
        // greyed and locked. An unlisted calendar must stay free to be switched on.
        control->setOn(false);
        control->setEnabled(true);
        cell->textLabel()->setTextColor(UIColor::blackColor());
    }
    return cell;
}

}  // namespace dayvane
