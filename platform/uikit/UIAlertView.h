#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <uikit/UIAlertViewDelegate.h>
#include <uikit/UIView.h>

// A message with buttons that the host puts in front of everything. The
// cancel button, when there is one, has index 0; the other buttons follow
// in order. The delegate is held weakly. A shown alert is kept alive by the
// platform until a button dismisses it.
class UIAlertView : public UIView {
public:
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

    std::string_view className() const override { return "UIAlertView"; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    // None for an index out of range.
    std::optional<std::string> buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelButtonIndex_; }  // -1: none

    // Hands the alert to the host's presenter. An alert that is not held by a
    // shared_ptr cannot be kept alive while shown and is logged instead.
    void show();
    bool isVisible() const { return visible_; }
    // Tells the delegate of the button, then takes the alert away.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    // For hosts. The presenter is told of every alert shown (none: alerts
    // wait in visibleAlerts until something taps them).
    using Presenter = std::function<void(const std::shared_ptr<UIAlertView>& alert)>;
    static void setPresenter(Presenter presenter);
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlerts();
    // A tap on a button of a shown alert; false when it is not shown or has no such button.
    bool tapButtonAtIndex(int buttonIndex);

    // Where button `index` is drawn, in the alert's bounds; the null
    // rectangle for an index out of range.
    CGRect buttonFrame(int index) const;
    // The button drawn at a point of the alert's bounds, if any.
    std::optional<int> buttonIndexAtPoint(CGPoint point) const;

    // The alert's box as drawn: 284 points wide, as high as its texts need.
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(UIRenderContext& context, CGRect rect) override;

private:
    std::vector<std::string> messageLines(CGFloat width) const;

    std::string title_;
    std::string message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    int cancelButtonIndex_ = -1;
    bool visible_ = false;
};
