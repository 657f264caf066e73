#include <uikit/UISwitch.h>

#include <gtest/gtest.h>

namespace {

class Pane {
public:
    void toggle(UISwitch& sender) { seen.push_back(sender.isOn()); }
    void touched() { ++touches; }
    std::vector<bool> seen;
    int touches = 0;
};

TEST(UISwitchActions, ATapFlipsTheSwitchAndSendsTheValueChangedAction)
{
    auto pane = std::make_shared<Pane>();
    auto control = std::make_shared<UISwitch>(CGRectZero);
    control->addTarget(pane, &Pane::toggle, UIControlEventValueChanged);
    control->addTarget(pane, &Pane::touched, UIControlEventTouchUpInside);
    EXPECT_EQ(UIControlEventValueChanged, 4096u);

    control->handleTap();
    control->handleTap();
    EXPECT_EQ(pane->seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(pane->touches, 2);

    // Set by program: no action.
    control->setOn(true, true);
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(pane->seen.size(), 2u);
}

TEST(UISwitchActions, ADisabledSwitchIgnoresTaps)
{
    auto pane = std::make_shared<Pane>();
    auto control = std::make_shared<UISwitch>();
    control->addTarget(pane, &Pane::toggle, UIControlEventValueChanged);
    control->setOn(true);
    control->setEnabled(false);
    control->handleTap();
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(pane->seen.empty());
}

TEST(UISwitchActions, TargetsAreHeldWeakly)
{
    auto control = std::make_shared<UISwitch>();
    std::weak_ptr<Pane> watch;
    {
        auto pane = std::make_shared<Pane>();
        watch = pane;
        control->addTarget(pane, &Pane::toggle, UIControlEventValueChanged);
    }
    EXPECT_TRUE(watch.expired());
    control->handleTap();  // nothing to call, and no crash
    EXPECT_TRUE(control->isOn());
}

TEST(UISwitchActions, CallablesAndRemovingTargets)
{
    auto control = std::make_shared<UISwitch>();
    auto owner = std::make_shared<int>(0);
    int calls = 0;
    control->addTarget(
        owner, [&calls](UIControl& sender) { calls += dynamic_cast<UISwitch&>(sender).isOn() ? 1 : 10; },
        UIControlEventValueChanged);
    auto pane = std::make_shared<Pane>();
    control->addTarget(pane, &Pane::toggle, UIControlEventValueChanged);
    control->handleTap();
    EXPECT_EQ(calls, 1);
    control->removeTarget(pane.get(), UIControlEventValueChanged);
    control->handleTap();
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(pane->seen.size(), 1u);
    owner.reset();
    control->handleTap();
    EXPECT_EQ(calls, 11);
}

TEST(UISwitchGeometry, TheSizeIsThePlatformsWhateverTheFrame)
{
    UISwitch control(CGRectMake(5, 6, 10, 10));
    EXPECT_EQ(control.frame(), CGRectMake(5, 6, 79, 27));
    control.setFrame(CGRectMake(1, 2, 200, 100));
    EXPECT_EQ(control.frame(), CGRectMake(1, 2, 79, 27));
}

}  // namespace
