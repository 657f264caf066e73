/*
 * Builds the terminal text of the screen from top to bottom: the title of the top pane, its table,
 * its hidden rows, then alerts and opened addresses. The table is read anew through PaneTable on
 * each call, and nothing is kept between calls. Without a top pane the text holds just the alerts
 * and addresses.
 */
#include "PaneTextPrinter.h"

#include <foundation/NSString.h>
#include <preferences/PSListController.h>
#include <preferences/PSRootController.h>
#include <preferences/PSSpecifier.h>
#include <uikit/UIAlertView.h>
#include <uikit/UISlider.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UITextField.h>

#include "HiddenRows.h"
#include "PaneTable.h"
#include "SliderValueText.h"

namespace {

// A row with label "Font", detail "Helvetica", a disclosure arrow and identifier "titleFont"
// becomes "  Font: Helvetica > [titleFont]". The cell must not be null, which holds for rows from
// PaneTable::ofView, as it skips those without one.
std::string rowLine(const PaneTable::Row& row)
{
    std::string line = "  " + row.label;
    std::string value;
    // A control's own state goes before the detail text, so further labels in a cell with a switch
    // are not printed.
    if (UISwitch* toggle = row.toggle())
        value = toggle->isOn() ? "on" : "off";
    else if (UISlider* slider = row.slider())
        value = sliderValueText(slider->value());
    else if (UITextField* field = row.textField())
        value = "\"" + field->text() + "\"";
    else
        value = row.detail;
    // A row without a label shows its value alone, with no colon before it.
    if (!value.empty())
        line += (row.label.empty() ? "" : ": ") + value;
    switch (row.cell->accessoryType()) {
    case UITableViewCellAccessoryDisclosureIndicator:
    case UITableViewCellAccessoryDetailDisclosureButton: line += " >"; break;
    case UITableViewCellAccessoryCheckmark: line += " \u2713"; break;
    default: break;
    }
    if (row.disabled())
        line += " (disabled)";
    // Steps name a row by it; several rows may share a label.
    if (!row.identifier.empty() && row.identifier != row.label)
        line += " [" + row.identifier + "]";
    return line + "\n";
}

// Each by its name, and by its identifier too where that is not the name.
std::string hiddenRowsText(PSListController& pane)
{
    std::vector<std::shared_ptr<PSSpecifier>> hidden = hiddenRowsOf(pane);
    // The heading is left out too when nothing is hidden.
    if (hidden.empty())
        return {};
    std::string text = "\nHidden\n";
    for (const std::shared_ptr<PSSpecifier>& row : hidden) {
        // A missing name and an empty one are treated alike: the identifier stands in for both.
        const std::string name = row->name().value_or("");
        text += "  " + (name.empty() ? row->identifier() : name);
        if (!name.empty() && row->identifier() != name)
            text += " (" + row->identifier() + ")";
        text += "\n";
    }
    return text;
}

std::string alertText(const UIAlertView& alert)
{
    std::string text = "\nAlert: " + alert.title() + "\n";
    if (!alert.message().empty()) {
        // The message is indented line by line, while an empty line stays empty and gets no
        // trailing blanks.
        for (const std::string& line : NSString::componentsSeparatedByString(alert.message(), "\n"))
            text += line.empty() ? "\n" : "  " + line + "\n";
    }
    // Each button brings a blank of its own, so this one makes the usual indent of two: "
    // [Cancel] [OK]".
    text += " ";
    for (int index = 0; index < alert.numberOfButtons(); ++index)
        text += " [" + alert.buttonTitleAtIndex(index).value_or("") + "]";
    return text + "\n";
}

}  // namespace

std::string PaneTextPrinter::textOf(PSRootController& root, const std::vector<std::shared_ptr<UIAlertView>>& alerts,
                                    const std::vector<std::string>& openedAddresses)
{
    std::string text;
    std::shared_ptr<PSListController> top = root.topController();
    if (top) {
        text += top->title();
        const auto& panes = root.controllers();
        // The last pane is the one on top, so the one before it is where the back button leads; a
        // single pane has none.
        if (panes.size() >= 2)
            text += " (back: " + panes[panes.size() - 2]->title() + ")";
        text += "\n";
        std::shared_ptr<UIView> view = top->view();
        // A pane without a readable table still gets its title and hidden rows.
        std::optional<PaneTable> table = view ? PaneTable::ofView(*view) : std::nullopt;
        if (table) {
            for (const PaneTable::Section& section : table->sections()) {
                text += "\n";
                if (section.header && !section.header->empty())
                    text += *section.header + "\n";
                for (const PaneTable::Row& row : section.rows)
                    text += rowLine(row);
                if (section.footer && !section.footer->empty())
                    text += "  (" + *section.footer + ")\n";
            }
        }
        text += hiddenRowsText(*top);
    }
    for (const std::shared_ptr<UIAlertView>& alert : alerts)
        text += alertText(*alert);
    for (const std::string& address : openedAddresses)
        text += "\nOpened: " + address + "\n";
    return text;
}
