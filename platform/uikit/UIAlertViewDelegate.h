#pragma once

class UIAlertView;

// What an alert tells its delegate; every call has a default that does nothing.
class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;

    virtual void clickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) {}
    virtual void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {}
};
