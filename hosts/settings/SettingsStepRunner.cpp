#include "SettingsStepRunner.h"

#include <charconv>
#include <cmath>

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
#include "SliderValueText.h"
#include "common/OneLineText.h"

namespace {

std::string badStep(const SettingsStep& step, const std::string& why)
{
    return "bad step " + quotedText(step.text) + ": " + why;
}

std::optional<PaneTable> topTable(PSRootController& root)
{
    std::shared_ptr<PSListController> top = root.topController();
    std::shared_ptr<UIView> view = top ? top->view() : nullptr;
    return view ? PaneTable::ofView(*view) : std::nullopt;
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
    if (value.kind() == PlistValue::Kind::Boolean)
        return value.boolValue() ? "true" : "false";
    if (value.isNumber()) {
        double number = value.doubleValue();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        return std::string(buffer, result.ptr);
    }
    return value.description();
}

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
    return !delegate || delegate->willSelectRowAtIndexPath(table, row.indexPath).has_value();
}

void touchRow(UITableView& table, const PaneTable::Row& row)
{
    table.scrollToRowAtIndexPath(row.indexPath, UITableViewScrollPositionNone, false);
    table.selectRowByTouch(row.indexPath);
}

}  // namespace

std::optional<std::string> SettingsStepRunner::perform(const SettingsStep& step)
{
    std::vector<std::shared_ptr<UIAlertView>> alerts = UIAlertView::visibleAlerts();
    if (!alerts.empty()) {
        const std::shared_ptr<UIAlertView>& alert = alerts.back();
        std::string buttons;
        for (int index = 0; index < alert->numberOfButtons(); ++index) {
            std::string title = alert->buttonTitleAtIndex(index).value_or("");
            if (step.verb == SettingsStep::Verb::Tap && title == step.row) {
                alert->tapButtonAtIndex(index);
                return std::nullopt;
            }
            buttons += (index ? ", " : "") + quotedText(title);
        }
        return badStep(step, "the alert " + quotedText(alert->title()) + " is showing; only its buttons (" + buttons +
                                 ") can be tapped");
    }
    switch (step.verb) {
    case SettingsStep::Verb::Tap: return tap(step);
    case SettingsStep::Verb::Set: return set(step, false);
    case SettingsStep::Verb::Switch: return set(step, true);
    case SettingsStep::Verb::Choose: return choose(step);
    case SettingsStep::Verb::Back: return back(step);
    }
    return std::nullopt;
}

std::optional<std::string> SettingsStepRunner::tap(const SettingsStep& step)
{
    std::optional<PaneTable> table = topTable(root_);
    const PaneTable::Row* row = table ? table->find(step.row) : nullptr;
    if (!row)
        return badStep(step, "no row " + quotedText(step.row) + " on " + paneTitle(root_));
    if (row->control)
        return badStep(step, quotedText(step.row) + " is a control; use set");
    if (!isSelectable(*table->table(), *row))
        return badStep(step, quotedText(step.row) + " is not a row that can be tapped");
    touchRow(*table->table(), *row);
    return std::nullopt;
}

std::optional<std::string> SettingsStepRunner::set(const SettingsStep& step, bool switchesOnly)
{
    std::optional<PaneTable> table = topTable(root_);
    const PaneTable::Row* row = table ? table->find(step.row) : nullptr;
    if (!row)
        return badStep(step, "no row " + quotedText(step.row) + " on " + paneTitle(root_));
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
        if (toggle->isOn() != on) {
            toggle->setOn(on, true);
            toggle->sendActionsForControlEvents(UIControlEventValueChanged);
        }
        return std::nullopt;
    }
    if (UISlider* slider = row->slider()) {
        std::optional<float> value = sliderValue(step.value);
        if (!value || *value < slider->minimumValue() || *value > slider->maximumValue())
            return badStep(step, quotedText(step.row) + " takes a number from " +
                                     sliderValueText(slider->minimumValue()) + " to " +
                                     sliderValueText(slider->maximumValue()) + ", not " + quotedText(step.value));
        if (slider->value() != *value) {
            slider->setValue(*value);
            slider->sendActionsForControlEvents(UIControlEventValueChanged);
        }
        return std::nullopt;
    }
    if (UITextField* field = row->textField())
        field->endEditingWithText(step.value);
    return std::nullopt;
}

std::optional<std::string> SettingsStepRunner::choose(const SettingsStep& step)
{
    std::optional<PaneTable> table = topTable(root_);
    const PaneTable::Row* row = table ? table->find(step.row) : nullptr;
    if (!row)
        return badStep(step, "no row " + quotedText(step.row) + " on " + paneTitle(root_));
    std::shared_ptr<PSSpecifier> list = listSpecifier(*row);
    if (!list)
        return badStep(step, quotedText(step.row) + " is no list");
    if (!isSelectable(*table->table(), *row))
        return badStep(step, quotedText(step.row) + " is disabled");

    // A shown title first: a title may look like another choice's value.
    const PlistValue* chosen = nullptr;
    std::string offered;
    for (const PlistValue& value : list->values()) {
        std::string title = PSTableCell::displayText(*list, value);
        if (!chosen && title == step.value)
            chosen = &value;
        offered += (offered.empty() ? "" : ", ") + quotedText(title);
    }
    for (const PlistValue& value : list->values()) {
        if (!chosen && storedValueText(value) == step.value)
            chosen = &value;
    }
    if (!chosen)
        return badStep(step, quotedText(step.row) + " offers no " + quotedText(step.value) + " (it offers " +
                                 (offered.empty() ? std::string("nothing") : offered) + ")");
    PlistValue value = *chosen;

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
                if (!choice && item && item->propertyForKey("value") == value)
                    choice = &candidate;
            }
        }
    }
    if (choice)
        touchRow(*choices->table(), *choice);
    root_.popController(true);
    if (!choice)
        return badStep(step, "the choices of " + quotedText(step.row) + " do not show " + quotedText(step.value));
    return std::nullopt;
}

std::optional<std::string> SettingsStepRunner::back(const SettingsStep& step)
{
    if (!root_.popController(true))
        return badStep(step, "there is no pane below " + paneTitle(root_));
    return std::nullopt;
}
