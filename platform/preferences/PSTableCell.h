#pragma once

#include <memory>

#include <foundation/PlistValue.h>
#include <preferences/PSSpecifier.h>
#include <uikit/UITableViewCell.h>

class UIControl;

// The cell that shows one row of a pane: the row's name, and by its kind a
// value (the title of a list's stored value, a getter's text) in the detail
// label, a disclosure mark (links and lists), a switch, a slider or a text
// field, a check mark (a chosen list item), a button's centred name. The
// control's changes go to the row (performSetterWithValue). Made by the
// pane, once a row; refreshCellContentsWithSpecifier shows the row's value
// as it is now. Main thread only.
class PSTableCell : public UITableViewCell {
public:
    // A cell for the row, showing its value as it is now.
    static std::shared_ptr<PSTableCell> cellWithSpecifier(const std::shared_ptr<PSSpecifier>& specifier);
    // Use cellWithSpecifier: the control is wired once the cell is shared.
    explicit PSTableCell(const std::shared_ptr<PSSpecifier>& specifier);

    std::string_view className() const override { return "PSTableCell"; }

    std::shared_ptr<PSSpecifier> specifier() const { return specifier_.lock(); }
    // Reads the row's value again (its getter) and shows it.
    void refreshCellContentsWithSpecifier();
    // The value shown last; none for rows without one.
    const PlistValue& value() const { return value_; }
    // The text the detail label shows: a list's title, a getter's text.
    static std::string displayText(const PSSpecifier& specifier, const PlistValue& value);

    // The switch, slider or text field; none for other rows.
    const std::shared_ptr<UIControl>& control() const { return control_; }

    bool isChecked() const { return accessoryType() == UITableViewCellAccessoryCheckmark; }
    void setChecked(bool checked);

    void layoutSubviews() override;

private:
    void addControl();
    void controlChanged(UIControl& control);

    std::weak_ptr<PSSpecifier> specifier_;
    PlistValue value_;
    std::shared_ptr<UIControl> control_;
};
