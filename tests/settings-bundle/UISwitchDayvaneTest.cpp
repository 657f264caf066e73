/*
 * Attaches values to a switch and checks that they can be read back, replaced, cleared and kept
 * apart from another switch. The first two values are watched through weak pointers, so the test
 * can tell when the switch has given up the last reference.
 */
#include <memory>

#include <gtest/gtest.h>

#include <foundation/PlistValue.h>
#include <uikit/UISwitch.h>

#include "settings-bundle/UISwitch+Dayvane.h"

namespace {

TEST(UISwitchDayvaneTest, TheUserDataIsReplacedAndGoesWithTheSwitch)
{
    auto control = std::make_shared<UISwitch>();
    auto other = std::make_shared<UISwitch>();
    EXPECT_FALSE(dayvane::userData(*control));

    auto first = std::make_shared<PlistValue>(NSDictionary{{"title", "Home"}, {"type", 0}});
    std::weak_ptr<PlistValue> firstGone = first;
    dayvane::setUserData(*control, first);
    // Drops the test's own reference; while it lived, firstGone could not expire even after the
    // replacement.
    first.reset();
    ASSERT_TRUE(dayvane::userData(*control));
    EXPECT_EQ(*dayvane::userData(*control), PlistValue(NSDictionary{{"title", "Home"}, {"type", 0}}));
    EXPECT_FALSE(dayvane::userData(*other));

    auto second = std::make_shared<PlistValue>("Work");
    std::weak_ptr<PlistValue> secondGone = second;
    dayvane::setUserData(*control, second);
    second.reset();
    EXPECT_TRUE(firstGone.expired());
    EXPECT_EQ(*dayvane::userData(*control), PlistValue("Work"));

    // Nothing else touches the associations after this: the switch lets go itself.
    control.reset();
    EXPECT_TRUE(secondGone.expired());

    dayvane::setUserData(*other, std::make_shared<PlistValue>(1));
    // Setting null removes the value, so reading gives null again.
    dayvane::setUserData(*other, nullptr);
    EXPECT_FALSE(dayvane::userData(*other));
}

}  // namespace
