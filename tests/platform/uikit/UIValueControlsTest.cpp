/*
 * Checks the state and the actions of a slider and a text field, and the layout of value-style
 * cells and of a navigation bar. A shared listener counts what the controls send, so a test can
 * tell a change made by the user's hand, which is reported, from one made by program or on a
 * disabled control, which is not. The layout tests set texts first, lay the view out and then
 * compare frames.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <uikit/UILabel.h>
#include <uikit/UINavigationBar.h>
#include <uikit/UISlider.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UITextField.h>

namespace {

// Counts the value-changed and editing-did-end actions a control sends.
struct Listener {
    // The count sits behind a shared_ptr so that the handler and the test see the same number, and
    // so that a const listener can still be counted on.
    std::shared_ptr<int> sent = std::make_shared<int>(0);
    void listen(UIControl& control) const
    {
        // Listening for both events lets one listener serve the slider, which sends the first, and
        // the text field, which sends the second.
        control.addTarget(
            sent, [counter = sent](UIControl&) { ++*counter; },
            UIControlEventValueChanged | UIControlEventEditingDidEnd);
    }
};

TEST(UISlider, KeepsItsValueWithinItsRange)
{
    const struct {
        float minimum, maximum, set, expected;
    } cases[] = {
        {0, 1, 0.5f, 0.5f}, {0, 1, 2, 1}, {0, 1, -1, 0}, {-5, 5, -7, -5}, {0, 1, std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        UISlider slider(CGRectMake(0, 0, 200, 0));
        // The range goes in before the value because setValue clamps at once: -7 set first would
        // be held to the default minimum of 0 and never come out as -5.
        slider.setMinimumValue(c.minimum);
        slider.setMaximumValue(c.maximum);
        slider.setValue(c.set);
        EXPECT_EQ(slider.value(), c.expected) << c.set << " in " << c.minimum << " to " << c.maximum;
    }
    UISlider narrowing(CGRectMake(0, 0, 200, 0));
    narrowing.setValue(0.8f);
    // No second setValue: lowering the maximum has to pull the stored 0.8 down itself.
    narrowing.setMaximumValue(0.5f);
    EXPECT_EQ(narrowing.value(), 0.5f) << "the value follows the range";
    // The slider was made with height 0 and takes its fixed height instead.
    EXPECT_EQ(narrowing.frame().size.height, UISlider::height);
}

TEST(UISlider, ATouchMovesTheThumbAndTellsTheTargetsOnlyOfAChange)
{
    auto slider = std::make_shared<UISlider>(CGRectMake(0, 0, 223, 0));
    slider->setMaximumValue(2);
    Listener listener;
    listener.listen(*slider);
    slider->moveThumbTo(11.5f + 100);  // half way along the track
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // The same spot as before gives the same value, so the count stays at 1.
    slider->moveThumbTo(111.5f);
    EXPECT_EQ(*listener.sent, 1);
    // Far beyond the track the value stops at the maximum of 2. That is a change from 1, so it is
    // the second action sent.
    slider->moveThumbTo(5000);
    EXPECT_EQ(slider->value(), 2);
    slider->setEnabled(false);
    // Disabled, the slider neither moves nor sends, although 0 would be a new value.
    slider->moveThumbTo(0);
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(*listener.sent, 2);
}

TEST(UITextField, AnEditThatEndsSetsTheTextAndTellsTheTargets)
{
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 20));
    Listener listener;
    listener.listen(*field);
    // Text set by program is not an edit and sends nothing.
    field->setText("by program");
    EXPECT_EQ(*listener.sent, 0);
    field->endEditingWithText("typed");
    EXPECT_EQ(field->text(), "typed");
    EXPECT_EQ(*listener.sent, 1);
    field->setEnabled(false);
    // A disabled field drops both the text and the action.
    field->endEditingWithText("ignored");
    EXPECT_EQ(field->text(), "typed");
    EXPECT_EQ(*listener.sent, 1);
}

TEST(UITableViewCellValue, TheValueStandsRightOfTheNameAndLeavesItHalfTheRow)
{
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"Max Interval", "1 Week"},
                 {"Font", "American Typewriter Bold and more"},
                 {"A rather long name here", "Today"}};
    for (const auto& c : cases) {
        UITableViewCell cell(UITableViewCellStyleValue1);
        cell.setFrame(CGRectMake(0, 0, 320, 44));
        cell.textLabel()->setText(c.name);
        cell.detailTextLabel()->setText(c.value);
        cell.layoutIfNeeded();
        CGRect name = cell.textLabel()->frame();
        CGRect value = cell.detailTextLabel()->frame();
        EXPECT_GT(value.size.width, 0) << c.name;
        EXPECT_LE(CGRectGetMaxX(name), value.origin.x) << c.name;
        // Keeps at least 10 points free at the right of the 320 point row.
        EXPECT_LE(CGRectGetMaxX(value), 310) << c.name;
        // A short name keeps the width its text needs; a longer one may be cut, but not below 140
        // points, however long the value is.
        EXPECT_GE(name.size.width, std::min<CGFloat>(cell.textLabel()->sizeThatFits(CGSizeMake(300, 44)).width, 140))
            << c.name;
    }
    // A default-style cell still hands out a detail label, but layout leaves it at the zero
    // rectangle.
    UITableViewCell plain(UITableViewCellStyleDefault);
    plain.detailTextLabel()->setText("not placed");
    plain.layoutIfNeeded();
    EXPECT_EQ(plain.detailTextLabel()->frame(), CGRectZero);
}

TEST(UINavigationBar, ShowsABackButtonOnlyWhileThereIsAScreenBelow)
{
    UINavigationBar bar(CGRectMake(0, 0, 320, 10));
    // The height of 10 passed in is replaced by the bar's own.
    EXPECT_EQ(bar.frame().size.height, UINavigationBar::height);
    bar.setTitle("Appearance");
    EXPECT_EQ(bar.backButtonTitle(), std::nullopt);
    EXPECT_EQ(bar.backButtonFrame(), CGRectZero);
    bar.setBackButtonTitle("Dayvane");
    EXPECT_EQ(bar.backButtonTitle(), "Dayvane");
    CGRect button = bar.backButtonFrame();
    EXPECT_GT(button.size.width, 0);
    // Label frames are valid after layout, so this comes before the loop that looks for the title
    // by its text.
    bar.layoutIfNeeded();
    for (const auto& view : bar.subviews()) {
        auto* label = dynamic_cast<UILabel*>(view.get());
        if (label && label->text() == "Appearance") {
            EXPECT_GE(label->frame().origin.x, CGRectGetMaxX(button)) << "the title clears the button";
        }
    }
}

}  // namespace
