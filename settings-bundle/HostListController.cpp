/*
 * Asks the runtime for the host's class by name on each call; an unregistered class counts as not
 * implementing the selector.
 */
#include "settings-bundle/HostListController.h"

#include <preferences/PSListController.h>
#include <runtime/ObjcClass.h>
#include <runtime/ObjcRuntime.h>

namespace dayvane {

bool hostListControllerImplements(SEL selector)
{
    Class host = objc_getClass(PSListController::className);
    return host && host->instancesRespondToSelector(selector);
}

}  // namespace dayvane
