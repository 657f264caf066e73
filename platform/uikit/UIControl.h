#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <uikit/UIView.h>

using UIControlEvents = unsigned int;
enum : UIControlEvents {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventEditingDidEnd = 1u << 18,
};

// A view that sends actions to targets when events happen to it. Targets
// are held weakly: an action whose target is gone is dropped.
class UIControl : public UIView {
public:
    explicit UIControl(CGRect frame = CGRectZero) : UIView(frame) {}

    std::string_view className() const override { return "UIControl"; }

    // A disabled control takes no touches and is drawn dimmed.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    // A member function of the target, called with the control as its sender
    // (when the control is of the sender's type).
    template <typename Target, typename Sender>
    void addTarget(std::type_identity_t<std::weak_ptr<Target>> target, void (Target::*action)(Sender&),
                   UIControlEvents events)
    {
        static_assert(std::is_base_of_v<UIControl, Sender>, "the sender of an action is a control");
        std::shared_ptr<Target> strong = target.lock();
        addAction(
            strong.get(), std::weak_ptr<void>(std::static_pointer_cast<void>(strong)),
            [target, action](UIControl& sender) {
                std::shared_ptr<Target> receiver = target.lock();
                auto* typed = dynamic_cast<Sender*>(&sender);
                if (receiver && typed)
                    ((*receiver).*action)(*typed);
            },
            events);
    }
    template <typename Target>
    void addTarget(std::type_identity_t<std::weak_ptr<Target>> target, void (Target::*action)(), UIControlEvents events)
    {
        std::shared_ptr<Target> strong = target.lock();
        addAction(
            strong.get(), std::weak_ptr<void>(std::static_pointer_cast<void>(strong)),
            [target, action](UIControl&) {
                if (std::shared_ptr<Target> receiver = target.lock())
                    ((*receiver).*action)();
            },
            events);
    }
    // A callable, called while `target` lives.
    void addTarget(std::weak_ptr<void> target, std::function<void(UIControl&)> action, UIControlEvents events);
    // Drops the target's actions for these events (none as target: every target's).
    void removeTarget(const void* target, UIControlEvents events);

    void sendActionsForControlEvents(UIControlEvents events);

    // A finished tap inside the control (the touch driver): the control's
    // own reaction, then its touch-up-inside actions.
    virtual void handleTap();

private:
    struct Action {
        const void* identity;
        std::weak_ptr<void> target;
        std::function<void(UIControl&)> call;
        UIControlEvents events;
    };
    void addAction(const void* identity, std::weak_ptr<void> target, std::function<void(UIControl&)> call,
                   UIControlEvents events);

    bool enabled_ = true;
    bool highlighted_ = false;
    std::vector<Action> actions_;
};
