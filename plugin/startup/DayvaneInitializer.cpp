/*
 * Runs the load-time setup once per process, installing the hooks last, when the event store
 * already exists.
 */
#include "plugin/startup/DayvaneInitializer.h"

#include <foundation/NSLog.h>

#include "plugin/startup/LockScreenHooks.h"
#include "plugin/startup/PluginState.h"
#include "shared/DayvaneVersion.h"

namespace dayvane {

namespace {

constexpr std::string_view kInitializingLog = "Initializing Dayvane %s";

bool initialized = false;

}  // namespace

void _MSInitialize()
{
    if (initialized)
        return;  // a second run would stack every hook twice
    initialized = true;
    NSLog(kInitializingLog, kDayvaneVersion);
    // Called for its effect: the returned store is not needed here.
    PluginState::shared().eventStore();
    LockScreenHooks::install(LockScreenHooks::lockScreenViewClass());
}

}  // namespace dayvane
