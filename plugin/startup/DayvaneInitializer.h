#pragma once

namespace dayvane {

// The load-time initialiser: logs the version, makes the process's one
// event store and hooks the lock-screen view class (none found: no hooks).
// The bundle's executable runs it when it is loaded, before the host sends
// it anything; later calls do nothing. Main thread only.
void _MSInitialize();

}  // namespace dayvane
