/*
 * Covers what a UISwitch does when tapped, how it holds its targets, how long values attached to
 * it live, and its fixed size. The action tests call handleTap and read what Pane recorded. The
 * attachment tests hang a UserData on a switch under a key and follow it through a weak pointer or
 * by looking it up again. The table test carries this further, with the switch owned by a cell and
 * the cell by a table, so that the values should go when the table does.
 */
#include <uikit/UISwitch.h>

#include <gtest/gtest.h>

#include <runtime/AssociatedObjects.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

namespace {

struct UserData {
    std::string title;
};

// Keys are told apart by address: the same text in two places is two keys.
const char kUserDataKey[] = "com.example.UISwitch.UserDataKey";
// Both are arrays, not pointers to a literal: two arrays have different addresses, while equal
// literals may share one.
const char kSameTextKey[] = "com.example.UISwitch.UserDataKey";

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
    // The switch starts off, so the first tap reports true and the second false.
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
    // Turned on first, so a tap that got through would show as off.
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
    // Serves as the callable's lifetime: its number is not read, but once it is destroyed the
    // callable is no longer called.
    auto owner = std::make_shared<int>(0);
    // On adds 1 and off adds 10, so the sum tells count and state: 1 after the first tap, 11 after
    // the second.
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
    // The third tap turns the switch on, which would make the sum 12 if the callable still ran.
    owner.reset();
    control->handleTap();
    EXPECT_EQ(calls, 11);
}

TEST(UISwitchUserData, AValueHungOnASwitchGoesWithTheSwitch)
{
    std::weak_ptr<UserData> watch;
    {
        auto control = std::make_shared<UISwitch>(CGRectZero);
        auto data = std::make_shared<UserData>(UserData{"Work"});
        watch = data;
        objc_setAssociatedObject(control, kUserDataKey, data, OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        // Leaves the association as the value's sole owner, so the read below shows that the
        // switch keeps it alive.
        data.reset();
        ASSERT_EQ(objc_getAssociatedObject<UserData>(control.get(), kUserDataKey)->title, "Work");
    }
    // Released by the switch itself, without waiting for another association call.
    EXPECT_TRUE(watch.expired());
}

TEST(UISwitchUserData, OverwritingReleasesTheEarlierValueAtOnce)
{
    auto control = std::make_shared<UISwitch>();
    auto first = std::make_shared<UserData>(UserData{"Home"});
    std::weak_ptr<UserData> watch = first;
    objc_setAssociatedObject(control, kUserDataKey, first, OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    first.reset();
    ASSERT_FALSE(watch.expired());
    objc_setAssociatedObject(control, kUserDataKey, std::make_shared<UserData>(UserData{"Work"}),
                             OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(objc_getAssociatedObject<UserData>(control, kUserDataKey)->title, "Work");
}

TEST(UISwitchUserData, TheKeyIsItsAddressNotItsCharacters)
{
    auto control = std::make_shared<UISwitch>();
    objc_setAssociatedObject(control, kUserDataKey, std::make_shared<UserData>(UserData{"Home"}),
                             OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    EXPECT_EQ(objc_getAssociatedObject<UserData>(control, kSameTextKey), nullptr);
    std::string copy = kUserDataKey;
    EXPECT_EQ(objc_getAssociatedObject<UserData>(control, copy.c_str()), nullptr);
    EXPECT_EQ(objc_getAssociatedObject<UserData>(control, kUserDataKey)->title, "Home");
}

// The pane's case: the switch is a cell's accessory; the table's cells, on
// screen or waiting for reuse, take their switches' values with them.
class SwitchRows : public UITableViewDataSource {
public:
    int numberOfRowsInSection(UITableView&, int) override { return 20; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) override
    {
        // Builds a new cell for each request instead of dequeuing one, so a row asked for again
        // gets another switch and value.
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
        auto control = std::make_shared<UISwitch>(CGRectZero);
        auto data = std::make_shared<UserData>(UserData{std::to_string(indexPath.row())});
        // Remembered weakly, or this list would keep the values alive after the table is gone.
        handedOut.push_back(data);
        objc_setAssociatedObject(control, kUserDataKey, data, OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        cell->setAccessoryView(control);
        return cell;
    }
    std::vector<std::weak_ptr<UserData>> handedOut;
};

TEST(UISwitchUserData, ATableTakesItsSwitchesValuesWithIt)
{
    auto rows = std::make_shared<SwitchRows>();
    {
        auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 200), UITableViewStylePlain);
        table->setDataSource(rows);
        table->layoutIfNeeded();
        table->setContentOffset(CGPointMake(0, 400));  // some cells wait for reuse now
        table->layoutIfNeeded();
        // With an empty list the closing loop would pass without checking anything.
        ASSERT_FALSE(rows->handedOut.empty());
        // The first value belongs to a row now scrolled away, yet it lives on with its cell.
        EXPECT_FALSE(rows->handedOut.front().expired());
    }
    for (const auto& data : rows->handedOut)
        EXPECT_TRUE(data.expired());
}

TEST(UISwitchGeometry, TheSizeIsThePlatformsWhateverTheFrame)
{
    UISwitch control(CGRectMake(5, 6, 10, 10));
    EXPECT_EQ(control.frame(), CGRectMake(5, 6, 79, 27));
    // setFrame, like the constructor, takes the origin and ignores the size: 200 by 100 still
    // gives 79 by 27.
    control.setFrame(CGRectMake(1, 2, 200, 100));
    EXPECT_EQ(control.frame(), CGRectMake(1, 2, 79, 27));
}

}  // namespace
