/*
 * Keeps a list of actions, each with a weak target and a mask of events, and calls those whose
 * mask meets the events sent. A tap arrives through handleTap as touch-up-inside.
 */
#include <uikit/UIControl.h>

#include <algorithm>

void UIControl::addAction(const void* identity, std::weak_ptr<void> target, std::function<void(UIControl&)> call,
                          UIControlEvents events)
{
    if (target.expired() || !call || events == 0)
        return;
    actions_.push_back({identity, std::move(target), std::move(call), events});
}

void UIControl::addTarget(std::weak_ptr<void> target, std::function<void(UIControl&)> action, UIControlEvents events)
{
    // Taken before the move empties `target`. The address serves only for comparison in
    // removeTarget.
    const void* identity = target.lock().get();
    addAction(identity, std::move(target), std::move(action), events);
}

void UIControl::removeTarget(const void* target, UIControlEvents events)
{
    for (auto& action : actions_) {
        // Clears just the given bits: an action for touch-up-inside and value-changed stays for
        // the first when the second is removed.
        if (!target || action.identity == target)
            action.events &= ~events;
    }
    std::erase_if(actions_, [](const Action& action) { return action.events == 0; });
}

void UIControl::sendActionsForControlEvents(UIControlEvents events)
{
    // An action may add or remove actions, or let go of this control.
    std::shared_ptr<UIView> keep = weak_from_this().lock();
    std::erase_if(actions_, [](const Action& action) { return action.target.expired(); });
    // The calls run on a copy, so changes to actions_ cannot upset the loop; an action added
    // meanwhile waits for the next event.
    std::vector<Action> due;
    for (const auto& action : actions_) {
        if (action.events & events)
            due.push_back(action);
    }
    for (const auto& action : due) {
        // Checked again because an earlier action may have released this target.
        if (!action.target.expired())
            action.call(*this);
    }
}

void UIControl::handleTap()
{
    sendActionsForControlEvents(UIControlEventTouchUpInside);
}
