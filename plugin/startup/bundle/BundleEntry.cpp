// Compiled only into the bundle's executable: opening it runs the plug-in's
// initialiser, ahead of the executable's other load-time code. Test programs
// link the same code without this file and run the initialiser themselves.

#include "plugin/startup/DayvaneInitializer.h"

namespace {

__attribute__((constructor(101))) void loadDayvane()
{
    dayvane::_MSInitialize();
}

}  // namespace
