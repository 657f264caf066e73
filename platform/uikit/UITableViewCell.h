#pragma once

#include <memory>
#include <string>

#include <uikit/UITableViewTypes.h>
#include <uikit/UIView.h>

class UIImageView;
class UILabel;

// One row of a table: a content view for the row's own subviews, a text
// label and an image view (made on first use, inside the content view), and
// an accessory at the right edge. The table lays the cell out and may hand it
// back for reuse (dequeueReusableCellWithIdentifier), subviews and settings intact.
class UITableViewCell : public UIView {
public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                             std::string reuseIdentifier = {});

    std::string_view className() const override { return "UITableViewCell"; }

    UITableViewCellStyle style() const { return style_; }
    // Empty: the cell is not reused.
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UILabel>& textLabel();
    // The value at the right of a UITableViewCellStyleValue1 cell (made on
    // first use, in any style, but placed only in that one).
    const std::shared_ptr<UILabel>& detailTextLabel();
    const std::shared_ptr<UIImageView>& imageView();

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // Shown instead of the accessory type; none: the type's mark.
    const std::shared_ptr<UIView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<UIView> view);

    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { selectionStyle_ = style; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted, bool animated = false);

    // Called when the table hands the cell out again; clears the selection.
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void drawRect(UIRenderContext& context, CGRect rect) override;

    // Set by the table that shows the cell: how its rows look.
    void setTableAppearance(UITableViewStyle style, UITableViewCellSeparatorStyle separatorStyle,
                            std::shared_ptr<UIColor> separatorColor, bool lastInSection);

    // The colour of the check mark and of checked text on the platform.
    static std::shared_ptr<UIColor> checkmarkColor();

private:
    CGRect rowRect() const;  // the row's drawn area: inset in grouped tables
    bool drawsSeparator() const;
    CGFloat accessoryWidth() const;
    void updateLabelHighlight();

    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
    std::shared_ptr<UIView> accessoryView_;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleBlue;
    bool selected_ = false;
    bool highlighted_ = false;
    UITableViewStyle tableStyle_ = UITableViewStylePlain;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyleNone;
    std::shared_ptr<UIColor> separatorColor_;
    bool lastInSection_ = false;
};
