#pragma once

#include <memory>

#include <foundation/PlistValue.h>

class UISwitch;

namespace dayvane {

// UISwitch(Dayvane): one user-data value a switch carries, as an associated
// object of the switch. The switch holds the value strongly; it goes when it
// is replaced or when the switch goes.
//
// The switch's user data, or none.
std::shared_ptr<PlistValue> userData(const UISwitch& control);
// Replaces the user data; none clears it.
void setUserData(const UISwitch& control, const std::shared_ptr<PlistValue>& value);

}  // namespace dayvane
