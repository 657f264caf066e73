/*
 * Shows one specifier as a table cell and carries the user's changes back to it. The factory
 * builds the cell, adds the control its kind needs and then loads the value; the later steps
 * depend on the earlier ones. A refresh pulls the value through the row's getter into the control
 * or the detail label, and a control event pushes the new value through the row's setter. The cell
 * holds its row weakly, so once the row is gone refreshes, events and the control's layout do
 * nothing.
 */
#include <preferences/PSTableCell.h>

#include <charconv>
#include <cmath>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UILabel.h>
#include <uikit/UISlider.h>
#include <uikit/UISwitch.h>
#include <uikit/UITextField.h>

namespace {

constexpr CGFloat kMargin = 10;
constexpr CGFloat kLabelShare = 0.4f;  // of a row with a slider or a text field

// The kinds given the Value1 style are those whose value refreshCellContentsWithSpecifier() writes
// to the detail label. A new kind shown that way has to be added here and in showsValue().
UITableViewCellStyle styleFor(PSCellType type)
{
    switch (type) {
    case PSLinkCell:
    case PSLinkListCell:
    case PSTitleValueCell: return UITableViewCellStyleValue1;
    default: return UITableViewCellStyleDefault;
    }
}

// The shortest text that reads back as the number.
std::string numberText(double value)
{
    // Whole numbers print without a fraction or exponent, so 16.0 gives "16". The bound keeps the
    // cast within long long and within the whole numbers a double holds exactly; 1e15 itself takes
    // the path below.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    // The shortest form of a double needs far fewer than 64 characters, so the result's error code
    // is not looked at. Infinities and NaN come here too.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Decides whether a refresh calls the getter at all. A link row counts only when it has a getter
// or a "key", so a plain link never asks its target for a value.
bool showsValue(const PSSpecifier& specifier)
{
    switch (specifier.cellType()) {
    case PSSwitchCell:
    case PSSliderCell:
    case PSEditTextCell:
    case PSLinkListCell:
    case PSTitleValueCell: return true;
    case PSLinkCell: return !specifier.getter().empty() || !specifier.propertyForKey("key").isNone();
    default: return false;
    }
}

}  // namespace

std::shared_ptr<PSTableCell> PSTableCell::cellWithSpecifier(const std::shared_ptr<PSSpecifier>& specifier)
{
    // The cell must be owned by a shared pointer before addControl(), which calls
    // shared_from_this(), and the control must exist before the refresh, which casts and uses it
    // without a null test.
    auto cell = std::make_shared<PSTableCell>(specifier);
    cell->addControl();
    cell->refreshCellContentsWithSpecifier();
    return cell;
}

// A null specifier is treated as a static text row.
PSTableCell::PSTableCell(const std::shared_ptr<PSSpecifier>& specifier)
    : UITableViewCell(styleFor(specifier ? specifier->cellType() : PSStaticTextCell)), specifier_(specifier)
{
    PSCellType type = specifier ? specifier->cellType() : PSStaticTextCell;
    // Links, lists, list items and buttons keep the selection style, as they are tapped as a
    // whole; the other kinds show no highlight.
    switch (type) {
    case PSLinkCell:
    case PSLinkListCell: setAccessoryType(UITableViewCellAccessoryDisclosureIndicator); break;
    case PSListItemCell:
    case PSButtonCell: break;
    default: setSelectionStyle(UITableViewCellSelectionStyleNone); break;
    }
    if (type == PSButtonCell) {
        textLabel()->setTextAlignment(UITextAlignmentCenter);
        textLabel()->setTextColor(checkmarkColor());
    }
}

void PSTableCell::addControl()
{
    std::shared_ptr<PSSpecifier> row = specifier();
    if (!row)
        return;
    switch (row->cellType()) {
    case PSSwitchCell: {
        control_ = std::make_shared<UISwitch>(CGRectZero);
        setAccessoryView(control_);
        break;
    }
    case PSSliderCell: {
        auto slider = std::make_shared<UISlider>(CGRectZero);
        const PlistValue& minimum = row->propertyForKey("min");
        const PlistValue& maximum = row->propertyForKey("max");
        // Without limits in the row the slider runs from 0 to 1. The limits are set before the
        // refresh sets the value.
        slider->setMinimumValue(minimum.isNone() ? 0 : minimum.floatValue());
        slider->setMaximumValue(maximum.isNone() ? 1 : maximum.floatValue());
        control_ = slider;
        contentView()->addSubview(control_);
        break;
    }
    case PSEditTextCell: {
        auto field = std::make_shared<UITextField>(CGRectZero);
        if (const std::string* placeholder = row->propertyForKey("placeholder").text())
            field->setPlaceholder(*placeholder);
        control_ = field;
        contentView()->addSubview(control_);
        break;
    }
    // Rows without a control leave here, so the wiring below can rely on control_ being set.
    default: return;
    }
    // The cell owns the control and the control keeps the handler, so a strong reference in the
    // handler would form a cycle and neither would be freed.
    std::weak_ptr<PSTableCell> cell = std::static_pointer_cast<PSTableCell>(shared_from_this());
    // Switches and sliders report through ValueChanged and text fields through EditingDidEnd, so a
    // text is stored when editing ends and not at each keystroke.
    control_->addTarget(
        cell,
        [cell](UIControl& control) {
            if (std::shared_ptr<PSTableCell> owner = cell.lock())
                owner->controlChanged(control);
        },
        UIControlEventValueChanged | UIControlEventEditingDidEnd);
}

std::string PSTableCell::displayText(const PSSpecifier& specifier, const PlistValue& value)
{
    if (value.isNone())
        return {};
    if (specifier.titleDictionary()) {
        // Titles come first, whatever the value's kind. Equality is that of property lists, so a
        // stored true finds the title given for 1. A value without a title falls through to its
        // own text.
        if (std::optional<std::string> title = specifier.titleDictionary()->titleForValue(value))
            return *title;
    }
    if (const std::string* text = value.text())
        return *text;
    // Tested before isNumber(), which accepts booleans too, so that true reads "On" and not "1".
    if (value.kind() == PlistValue::Kind::Boolean)
        return value.boolValue() ? "On" : "Off";
    if (value.isNumber())
        return numberText(value.doubleValue());
    return value.description();
}

void PSTableCell::refreshCellContentsWithSpecifier()
{
    std::shared_ptr<PSSpecifier> row = specifier();
    if (!row)
        return;
    textLabel()->setText(row->name().value_or(""));
    // Rows without a value drop any earlier one, so value() gives none for them.
    if (!showsValue(*row)) {
        value_ = PlistValue();
        return;
    }
    value_ = row->performGetter();
    switch (row->cellType()) {
    // The casts are unchecked and rely on addControl() having made the control for this same kind.
    // Changing a row's cell type after its cell is made breaks that; a new cell is needed.
    case PSSwitchCell: std::static_pointer_cast<UISwitch>(control_)->setOn(value_.boolValue()); break;
    case PSSliderCell: std::static_pointer_cast<UISlider>(control_)->setValue(value_.floatValue()); break;
    case PSEditTextCell: std::static_pointer_cast<UITextField>(control_)->setText(displayText(*row, value_)); break;
    default: detailTextLabel()->setText(displayText(*row, value_)); break;
    }
    setNeedsLayout();
}

// The accessory type is itself the checked state, which isChecked() reads back. Calling this on a
// link or list row would therefore replace its disclosure mark.
void PSTableCell::setChecked(bool checked)
{
    setAccessoryType(checked ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    textLabel()->setTextColor(checked ? checkmarkColor() : UIColor::blackColor());
}

void PSTableCell::controlChanged(UIControl& control)
{
    std::shared_ptr<PSSpecifier> row = specifier();
    if (!row)
        return;
    PlistValue value;
    if (auto* toggle = dynamic_cast<UISwitch*>(&control))
        value = PlistValue(toggle->isOn());
    else if (auto* slider = dynamic_cast<UISlider*>(&control))
        value = PlistValue(static_cast<double>(slider->value()));
    else if (auto* field = dynamic_cast<UITextField*>(&control))
        value = PlistValue(field->text());
    else
        return;
    // Kept before the setter runs, so code the setter calls already sees the new value in value().
    value_ = value;
    row->performSetterWithValue(value);
}

void PSTableCell::layoutSubviews()
{
    // The base class lays out first; the frames set below then replace its own for the label.
    UITableViewCell::layoutSubviews();
    std::shared_ptr<PSSpecifier> row = specifier();
    if (!row || !control_ || row->cellType() == PSSwitchCell)
        return;
    // A slider or a text field takes the row right of the name.
    CGRect content = contentView()->bounds();
    // With a content width of 300, a named row puts its label at 10 with width 100 and its control
    // at 120 with width 170, ending 10 short of the edge. Without a name the control starts at 10
    // and is 280 wide. The lower bound of 0 keeps widths from going negative in a very narrow
    // cell.
    bool named = row->name() && !row->name()->empty();
    CGFloat left = named ? std::round(content.size.width * kLabelShare) : kMargin;
    if (named)
        textLabel()->setFrame(CGRectMake(kMargin, 0, std::max<CGFloat>(0, left - 2 * kMargin), content.size.height));
    CGFloat width = std::max<CGFloat>(0, content.size.width - left - kMargin);
    CGFloat height = row->cellType() == PSSliderCell ? UISlider::height : content.size.height;
    control_->setFrame(CGRectMake(left, std::round((content.size.height - height) / 2), width, height));
}
