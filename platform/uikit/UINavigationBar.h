#pragma once

#include <memory>
#include <optional>
#include <string>

#include <uikit/UIView.h>

class UILabel;

// The bar at the top of a stack of screens: the top screen's title in the
// middle and, while there is a screen below, a back button at the left named
// after it. 44 points high; a frame only places it and sets its width.
class UINavigationBar : public UIView {
public:
    explicit UINavigationBar(CGRect frame = CGRectZero);

    std::string_view className() const override { return "UINavigationBar"; }
    static constexpr CGFloat height = 44;

    std::string title() const;
    void setTitle(std::string title);
    // None: no back button.
    std::optional<std::string> backButtonTitle() const;
    void setBackButtonTitle(const std::optional<std::string>& title);
    // The back button's area, in the bar's bounds; zero without one.
    CGRect backButtonFrame() const;

    void setFrame(CGRect frame) override;
    void layoutSubviews() override;
    void drawRect(UIRenderContext& context, CGRect rect) override;

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> backLabel_;
};
