/*
 * Carries out one step as touches on the live pane stack and reports whether it was done, refused
 * or not stored. A shown alert comes first; otherwise the step goes to the method for its verb.
 * Those that name a row read the top pane's table afresh, find the row and refuse what does not
 * fit it, then touch it while a StoreWatch gathers failed stores. After a failed store set() puts
 * the control back, while choose() relies on returning from the list's pane to show the stored
 * value again.
 */
#include "SettingsStepRunner.h"

#include <charconv>
#include <cmath>
#include <functional>

#include <foundation/LockedDictionaryFile.h>
#include <preferences/PSListController.h>
#include <preferences/PSRootController.h>
#include <preferences/PSSpecifier.h>
#include <preferences/PSTableCell.h>
#include <uikit/UIAlertView.h>
#include <uikit/UISlider.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UITextField.h>

#include "PaneTable.h"
#include "RowLookup.h"
#include "SliderValueText.h"
#include "common/OneLineText.h"

namespace {

using Result = SettingsStepRunner::Result;

Result badStep(const SettingsStep& step, const std::string& why)
{
    return {Result::Outcome::Refused, "bad step " + quotedText(step.text) + ": " + why, {}};
}

Result done()
{
    return {};
}

// Takes the failed stores of a stretch of touches: what the user's touch
// meant to store, not what a pane stores by itself when it appears. The
// file's writer tells of every failed store, the host's key by key and the
// panes' own writes alike; the step's line then says it, not the host's log.
class StoreWatch {
public:
    // Both setters hand back what was installed before, and the destructor puts it back, so
    // watches must end in the reverse order of their making. The store handler does nothing
    // because the observer already notes the same failure; noting it in both would list it twice.
    StoreWatch()
        : previous_(PSListController::setStoreFailureHandler([](const PSListController::StoreFailure&) {})),
          previousObserver_(
              LockedDictionaryFile::setFailureObserver([this](std::string_view devicePath, const std::string& reason) {
                  // The writer gives only the file and the reason, so the first field stays empty.
                  // The path is copied out of its view because the result outlives this call.
                  failures_.push_back({{}, std::string(devicePath), reason});
              }))
    {
    }
    ~StoreWatch()
    {
        LockedDictionaryFile::setFailureObserver(std::move(previousObserver_));
        PSListController::setStoreFailureHandler(std::move(previous_));
    }
    // The installed observer holds this object's address, and a copy would put the old handlers
    // back a second time.
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    // Must be asked before the watch ends; the failures come in the order in which they happened.
    Result result() const
    {
        if (failures_.empty())
            return done();
        return {Result::Outcome::NotStored, {}, failures_};
    }

private:
    PSListController::StoreFailureHandler previous_;
    LockedDictionaryFile::FailureObserver previousObserver_;
    std::vector<PSListController::StoreFailure> failures_;
};

// Undoing a touch whose value was not stored stores nothing new either.
void undo(const std::function<void()>& touch)
{
    // This watch is never asked for its result; it only keeps a second failure, as when the file
    // still cannot be written, from the handlers installed before.
    StoreWatch ignored;
    touch();
}

// None when there is no top pane, when it has no view or when no table is found in that view.
std::optional<PaneTable> topTable(PSRootController& root)
{
    std::shared_ptr<PSListController> top = root.topController();
    std::shared_ptr<UIView> view = top ? top->view() : nullptr;
    return view ? PaneTable::ofView(*view) : std::nullopt;
}

// Callers keep the table in a local for as long as they use the found row.
RowLookup::Found findRow(PSRootController& root, const std::optional<PaneTable>& table, const std::string& name)
{
    if (!table)
        return {nullptr, "no row " + quotedText(name) + " on the screen"};
    return RowLookup(*table, root.topController().get()).find(name);
}

std::string paneTitle(PSRootController& root)
{
    std::shared_ptr<PSListController> top = root.topController();
    return top ? quotedText(top->title()) : std::string("the screen");
}

// The list row (PSLinkListCell) a cell shows; none for any other row.
std::shared_ptr<PSSpecifier> listSpecifier(const PaneTable::Row& row)
{
    auto cell = std::dynamic_pointer_cast<PSTableCell>(row.cell);
    std::shared_ptr<PSSpecifier> specifier = cell ? cell->specifier() : nullptr;
    return specifier && specifier->cellType() == PSLinkListCell ? specifier : nullptr;
}

// How a choice's stored value is written in a step: "604800", "255 255 255".
std::string storedValueText(const PlistValue& value)
{
    if (const std::string* text = value.text())
        return *text;
    // Tested ahead of the numbers, so a boolean is written as a word whether or not it also counts
    // as a number.
    if (value.kind() == PlistValue::Kind::Boolean)
        return value.boolValue() ? "true" : "false";
    if (value.isNumber()) {
        double number = value.doubleValue();
        // Whole numbers are written with all their digits, since to_chars picks the shortest form
        // and would turn 100000 into 1e+05, which nobody would type as a choice. The bound of 1e15
        // also keeps the cast to long long in range.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        return std::string(buffer, result.ptr);
    }
    return value.description();
}

// The whole text must be a finite number: "0.5" gives 0.5, while "0.5x", " 1", "+1", "inf" and an
// empty text give none. The decimal sign is a point in every locale.
std::optional<float> sliderValue(const std::string& text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whether the table lets the row be tapped, asking its delegate as a touch would.
bool isSelectable(UITableView& table, const PaneTable::Row& row)
{
    if (!table.allowsSelection() || row.disabled())
        return false;
    std::shared_ptr<UITableViewDelegate> delegate = table.delegate();
    // Only whether the delegate answers with a row counts here; which row it names is not looked
    // at.
    return !delegate || delegate->willSelectRowAtIndexPath(table, row.indexPath).has_value();
}

// Judged by the accessory the cell shows, not by what a touch would do. tap() uses it to leave out
// the store watch, choose() to word its refusal.
bool opensSomething(const PaneTable::Row& row)
{
    UITableViewCellAccessoryType accessory = row.cell->accessoryType();
    return accessory == UITableViewCellAccessoryDisclosureIndicator ||
           accessory == UITableViewCellAccessoryDetailDisclosureButton;
}

// The scroll is not animated, so it has taken effect by the time the row is touched.
void touchRow(UITableView& table, const PaneTable::Row& row)
{
    table.scrollToRowAtIndexPath(row.indexPath, UITableViewScrollPositionNone, false);
    table.selectRowByTouch(row.indexPath);
}

}  // namespace

SettingsStepRunner::Result SettingsStepRunner::perform(const SettingsStep& step)
{
    // Handled ahead of the alert check, which would refuse every verb but tap while an alert
    // shows.
    if (step.verb == SettingsStep::Verb::Dismiss)
        return dismiss();
    std::vector<std::shared_ptr<UIAlertView>> alerts = UIAlertView::visibleAlerts();
    if (!alerts.empty()) {
        // The last visible alert is taken as the front one. The local list shares ownership, so
        // the alert outlives the tap that takes it away.
        const std::shared_ptr<UIAlertView>& alert = alerts.back();
        std::string buttons;
        for (int index = 0; index < alert->numberOfButtons(); ++index) {
            std::string title = alert->buttonTitleAtIndex(index).value_or("");
            // Titles must match exactly, and the first of two equal ones is tapped. The list of
            // buttons built along the way is used only when none matches.
            if (step.verb == SettingsStep::Verb::Tap && title == step.row) {
                alert->tapButtonAtIndex(index);
                return done();
            }
            buttons += (index ? ", " : "") + quotedText(title);
        }
        return badStep(step, "the alert " + quotedText(alert->title()) + " is showing; only its buttons (" + buttons +
                                 ") can be tapped, or dismiss");
    }
    switch (step.verb) {
    case SettingsStep::Verb::Tap: return tap(step);
    case SettingsStep::Verb::Set: return set(step, false);
    case SettingsStep::Verb::Switch: return set(step, true);
    case SettingsStep::Verb::Choose: return choose(step);
    case SettingsStep::Verb::Back: return back(step);
    case SettingsStep::Verb::Dismiss: return dismiss();
    }
    return done();
}

SettingsStepRunner::Result SettingsStepRunner::dismiss()
{
    std::vector<std::shared_ptr<UIAlertView>> alerts = UIAlertView::visibleAlerts();
    if (alerts.empty())
        return done();
    const std::shared_ptr<UIAlertView>& alert = alerts.back();
    // Without a cancel button the last one is used: with three buttons and a cancel index of -1,
    // that is button 2. An alert without buttons gives -1 and nothing is tapped.
    int button = alert->cancelButtonIndex() >= 0 ? alert->cancelButtonIndex() : alert->numberOfButtons() - 1;
    if (button >= 0)
        alert->tapButtonAtIndex(button);
    return done();
}

SettingsStepRunner::Result SettingsStepRunner::tap(const SettingsStep& step)
{
    std::optional<PaneTable> table = topTable(root_);
    RowLookup::Found found = findRow(root_, table, step.row);
    const PaneTable::Row* row = found.row;
    if (!row)
        return badStep(step, found.why);
    // Comes before the selection check so that the user is pointed to set rather than told that
    // the row cannot be tapped.
    if (row->control)
        return badStep(step, quotedText(step.row) + " is a control; use set");
    if (!isSelectable(*table->table(), *row))
        return badStep(step, quotedText(step.row) + " is not a row that can be tapped");
    // A row that opens a pane stores nothing itself; what that pane stores
    // when it appears is its own doing.
    if (opensSomething(*row)) {
        touchRow(*table->table(), *row);
        return done();
    }
    // Such a row acts on its own and has no earlier value known here, so a failed store is
    // reported but nothing is undone.
    StoreWatch watch;
    touchRow(*table->table(), *row);
    return watch.result();
}

// Serves both set and switch; with switchesOnly a row that has a slider or a text field is refused
// too. All refusals come before the first touch, so a refused step leaves the control as it was.
SettingsStepRunner::Result SettingsStepRunner::set(const SettingsStep& step, bool switchesOnly)
{
    std::optional<PaneTable> table = topTable(root_);
    RowLookup::Found found = findRow(root_, table, step.row);
    const PaneTable::Row* row = found.row;
    if (!row)
        return badStep(step, found.why);
    if (switchesOnly && !row->toggle())
        return badStep(step, quotedText(step.row) + " has no switch");
    if (!row->control)
        return badStep(step, quotedText(step.row) + " has no switch, slider or text field");
    if (row->disabled())
        return badStep(step, quotedText(step.row) + " is disabled");

    if (UISwitch* toggle = row->toggle()) {
        if (step.value != "on" && step.value != "off")
            return badStep(step, "a switch is set on or off, not " + quotedText(step.value));
        bool on = step.value == "on";
        // As under a finger: a switch already in that position sends nothing.
        if (toggle->isOn() == on)
            return done();
        // Setting the position from code sends no action by itself, so the event is sent by hand;
        // it is what lets the pane react and store.
        auto flip = [toggle](bool position) {
            toggle->setOn(position, true);
            toggle->sendActionsForControlEvents(UIControlEventValueChanged);
        };
        Result result;
        {
            // The block ends this watch before undo() makes its own. The result is already taken
            // by then, so failures while undoing are not added to it.
            StoreWatch watch;
            flip(on);
            result = watch.result();
        }
        // Turning the switch back sends its action as well, so that whatever listens to it sees
        // the old position again.
        if (result.outcome == Result::Outcome::NotStored)
            undo([&] { flip(!on); });
        return result;
    }
    if (UISlider* slider = row->slider()) {
        std::optional<float> value = sliderValue(step.value);
        // Both ends of the range are allowed. sliderValue() has already turned away NaN, which
        // would pass these two comparisons.
        if (!value || *value < slider->minimumValue() || *value > slider->maximumValue())
            return badStep(step, quotedText(step.row) + " takes a number from " +
                                     sliderValueText(slider->minimumValue()) + " to " +
                                     sliderValueText(slider->maximumValue()) + ", not " + quotedText(step.value));
        // A slider already at the value sends nothing, like a switch already in its position.
        if (slider->value() == *value)
            return done();
        auto move = [slider](float to) {
            slider->setValue(to);
            slider->sendActionsForControlEvents(UIControlEventValueChanged);
        };
        // Read ahead of the move, since it is the position to return to when the store fails.
        const float before = slider->value();
        Result result;
        {
            StoreWatch watch;
            move(*value);
            result = watch.result();
        }
        if (result.outcome == Result::Outcome::NotStored)
            undo([&] { move(before); });
        return result;
    }
    UITextField* field = row->textField();
    if (!field)
        return done();
    // A copy, because the field's own text is about to change. Unlike a switch or slider, the
    // field gets its text even when that equals the present one.
    const std::string before = field->text();
    Result result;
    {
        StoreWatch watch;
        field->endEditingWithText(step.value);
        result = watch.result();
    }
    if (result.outcome == Result::Outcome::NotStored)
        undo([&] { field->endEditingWithText(before); });
    return result;
}

SettingsStepRunner::Result SettingsStepRunner::choose(const SettingsStep& step)
{
    std::optional<PaneTable> table = topTable(root_);
    RowLookup::Found found = findRow(root_, table, step.row);
    const PaneTable::Row* row = found.row;
    if (!row)
        return badStep(step, found.why);
    std::shared_ptr<PSSpecifier> list = listSpecifier(*row);
    // A link to an ordinary pane looks much like a list, so it gets its own message with the two
    // taps that do the same.
    if (!list && opensSomething(*row) && !row->control)
        return badStep(step, quotedText(step.row) + " is a link to a pane of its own, no list: tap " +
                                 quotedText(step.row) + ", then tap " + quotedText(step.value));
    if (!list)
        return badStep(step, quotedText(step.row) + " is no list");
    if (!isSelectable(*table->table(), *row))
        return badStep(step, quotedText(step.row) + " is disabled");

    // A shown title first: a title may look like another choice's value.
    const PlistValue* chosen = nullptr;
    std::string offered;
    // With one choice titled "1" storing 5 and another titled "5" storing 10, choosing 5 takes the
    // second. Among equal titles the first wins. The loop runs to the end so that a refusal can
    // name all the choices.
    for (const PlistValue& value : list->values()) {
        std::string title = PSTableCell::displayText(*list, value);
        if (!chosen && title == step.value)
            chosen = &value;
        offered += (offered.empty() ? "" : ", ") + quotedText(title);
    }
    // Does something only when no title matched; then the first choice whose stored value reads
    // like the step's text is taken.
    for (const PlistValue& value : list->values()) {
        if (!chosen && storedValueText(value) == step.value)
            chosen = &value;
    }
    if (!chosen)
        return badStep(step, quotedText(step.row) + " offers no " + quotedText(step.value) + " (it offers " +
                                 (offered.empty() ? std::string("nothing") : offered) + ")");
    // Copied before the row is touched, so the search below does not depend on a pointer into the
    // list's values.
    PlistValue value = *chosen;

    // The touch must push exactly one pane before it returns, say from 2 controllers to 3.
    // Otherwise the step is refused and nothing is popped, as there is no pane of choices to
    // leave.
    std::size_t depth = root_.controllers().size();
    touchRow(*table->table(), *row);
    if (root_.controllers().size() != depth + 1)
        return badStep(step, quotedText(step.row) + " opened no list of choices");
    std::optional<PaneTable> choices = topTable(root_);
    const PaneTable::Row* choice = nullptr;
    if (choices) {
        for (const PaneTable::Section& section : choices->sections()) {
            for (const PaneTable::Row& candidate : section.rows) {
                auto cell = std::dynamic_pointer_cast<PSTableCell>(candidate.cell);
                std::shared_ptr<PSSpecifier> item = cell ? cell->specifier() : nullptr;
                // Compared by stored value and not by title, since two choices may show the same
                // title.
                if (!choice && item && item->propertyForKey("value") == value)
                    choice = &candidate;
            }
        }
    }
    Result result;
    if (choice) {
        // Begun only after the list's pane has opened, so what that pane stores on appearing is
        // not laid to the choice.
        StoreWatch watch;
        touchRow(*choices->table(), *choice);
        result = watch.result();
    }
    // Coming back redraws the list row from what is stored.
    root_.popController(true);
    // Checked after the pop, so that this refusal too leaves the pane of choices behind.
    if (!choice)
        return badStep(step, "the choices of " + quotedText(step.row) + " do not show " + quotedText(step.value));
    return result;
}

SettingsStepRunner::Result SettingsStepRunner::back(const SettingsStep& step)
{
    // On false nothing was popped, so the message names the pane that is still on top.
    if (!root_.popController(true))
        return badStep(step, "there is no pane below " + paneTitle(root_));
    return done();
}
