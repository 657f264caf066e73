/*
 * Stores and fetches the value through the runtime's associated objects, with the switch as owner
 * and one static address as the key both functions share.
 */
#include "settings-bundle/UISwitch+Dayvane.h"

#include <runtime/AssociatedObjects.h>
#include <uikit/UISwitch.h>

namespace dayvane {

namespace {

// The association's identity is this text's address, not its characters.
constexpr char kUserDataKey[] = "com.brindlework.Dayvane.UISwitch.UserDataKey";

}  // namespace

std::shared_ptr<PlistValue> userData(const UISwitch& control)
{
    return objc_getAssociatedObject<PlistValue>(static_cast<const NSObject*>(&control), kUserDataKey);
}

void setUserData(const UISwitch& control, const std::shared_ptr<PlistValue>& value)
{
    // Nonatomic: the association is not set atomically, so use from several threads needs ordering
    // by the callers.
    objc_setAssociatedObject(static_cast<const NSObject*>(&control), kUserDataKey, value,
                             OBJC_ASSOCIATION_RETAIN_NONATOMIC);
}

}  // namespace dayvane
