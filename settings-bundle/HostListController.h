#pragma once

#include <runtime/ObjcTypes.h>

namespace dayvane {

// Whether the settings host's own list-controller class (PSListController)
// implements the selector, as the panes ask before running the base's
// appearance calls: hosts differ in which of them they have.
bool hostListControllerImplements(SEL selector);

}  // namespace dayvane
