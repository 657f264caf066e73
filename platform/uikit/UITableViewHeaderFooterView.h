#pragma once

#include <memory>
#include <string>

#include <uikit/UITableViewTypes.h>
#include <uikit/UIView.h>

class UILabel;

// The view a table makes for a section title: a bar with the title in the
// plain style, the title above (header) or below (footer) the rounded
// section in the grouped style.
class UITableViewHeaderFooterView : public UIView {
public:
    enum class Kind { Header, Footer };
    UITableViewHeaderFooterView(UITableViewStyle style, Kind kind, std::string title);

    std::string_view className() const override { return "UITableViewHeaderFooterView"; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }

    void layoutSubviews() override;

private:
    UITableViewStyle style_;
    Kind kind_;
    std::shared_ptr<UILabel> textLabel_;
};
