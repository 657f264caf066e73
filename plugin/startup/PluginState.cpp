#include "plugin/startup/PluginState.h"

namespace dayvane {

PluginState& PluginState::shared()
{
    // Never destroyed: libraries' statics go at exit in an order that is
    // not ours, and the store must outlive every view that reads it.
    static PluginState* state = new PluginState;
    return *state;
}

const std::shared_ptr<EKEventStore>& PluginState::eventStore()
{
    if (!eventStore_)
        eventStore_ = std::make_shared<EKEventStore>();
    return eventStore_;
}

}  // namespace dayvane
