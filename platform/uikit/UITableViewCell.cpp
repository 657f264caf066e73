/*
 * Builds and draws one table row. The constructor makes the content view, and labels and the image
 * view are added to it only when first asked for. Setters that affect geometry mark the layout as
 * needed; layoutSubviews then divides the row between content and accessory, and drawRect paints
 * the selection, the separator and the accessory mark directly on the cell. Both take their area
 * from rowRect and drawsSeparator, so placed views and painted marks line up.
 */
#include <uikit/UITableViewCell.h>

#include <algorithm>
#include <cmath>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>
#include <uikit/UIRenderContext.h>

namespace {

constexpr CGFloat groupedInset = 10;
constexpr CGFloat margin = 10;
constexpr CGFloat markWidth = 14;
constexpr CGFloat checkmarkHeight = 11;
constexpr CGFloat chevronHeight = 11;
constexpr CGFloat textLabelFontSize = 20;
constexpr CGFloat detailLabelFontSize = 17;

// Gray has its own colour; the other styles fall through to blue. Callers rule out the None style
// before asking.
std::shared_ptr<UIColor> selectionColor(UITableViewCellSelectionStyle style)
{
    if (style == UITableViewCellSelectionStyleGray)
        return UIColor::colorWithRed(0.6f, 0.6f, 0.6f, 1);
    return UIColor::colorWithRed(0.02f, 0.45f, 0.89f, 1);
}

}  // namespace

// The content view exists from construction on, so the label and image getters can add to it
// without a check. The 320 by 44 frame is only a starting size; layoutSubviews fits the content
// view to later bounds.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier))
{
    contentView_ = std::make_shared<UIView>(bounds());
    addSubview(contentView_);
}

std::shared_ptr<UIColor> UITableViewCell::checkmarkColor()
{
    return UIColor::colorWithRed(50 / 255.0f, 79 / 255.0f, 133 / 255.0f, 1);
}

const std::shared_ptr<UILabel>& UITableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        textLabel_->setFont(UIFont::boldSystemFontOfSize(textLabelFontSize));
        textLabel_->setHighlightedTextColor(UIColor::whiteColor());
        // A label first made while the row is already selected or highlighted has missed the
        // earlier state changes, so it takes the state here.
        textLabel_->setHighlighted(highlighted_ || selected_);
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

const std::shared_ptr<UILabel>& UITableViewCell::detailTextLabel()
{
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<UILabel>();
        detailTextLabel_->setFont(UIFont::systemFontOfSize(detailLabelFontSize));
        detailTextLabel_->setTextColor(checkmarkColor());
        detailTextLabel_->setHighlightedTextColor(UIColor::whiteColor());
        detailTextLabel_->setTextAlignment(UITextAlignmentRight);
        detailTextLabel_->setHighlighted(highlighted_ || selected_);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

const std::shared_ptr<UIImageView>& UITableViewCell::imageView()
{
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        // Index 0 puts the image behind the content view's other subviews, even when the labels
        // were made first.
        contentView_->insertSubviewAtIndex(imageView_, 0);
        setNeedsLayout();
    }
    return imageView_;
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type)
{
    accessoryType_ = type;
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view)
{
    // Setting the same view again must not detach and re-add it. For a different view, the old one
    // leaves the cell before its pointer is overwritten.
    if (view == accessoryView_)
        return;
    if (accessoryView_)
        accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_)
        addSubview(accessoryView_);
    setNeedsLayout();
}

void UITableViewCell::updateLabelHighlight()
{
    // The same condition as in drawRect, so the text turns to its highlighted colour together with
    // the background. Highlighting and selection are separate flags, and clearing one keeps the
    // row lit while the other is set.
    bool lit = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
    if (textLabel_)
        textLabel_->setHighlighted(lit);
    if (detailTextLabel_)
        detailTextLabel_->setHighlighted(lit);
}

void UITableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    updateLabelHighlight();
}

void UITableViewCell::setHighlighted(bool highlighted, bool)
{
    highlighted_ = highlighted;
    updateLabelHighlight();
}

void UITableViewCell::prepareForReuse()
{
    setSelected(false);
    setHighlighted(false);
}

void UITableViewCell::setTableAppearance(UITableViewStyle style, UITableViewCellSeparatorStyle separatorStyle,
                                         std::shared_ptr<UIColor> separatorColor, bool lastInSection)
{
    // Compared before the fields are overwritten. These three values decide the row's inset and
    // whether a point of height goes to the separator, so a change in them needs a new layout.
    if (style != tableStyle_ || separatorStyle != separatorStyle_ || lastInSection != lastInSection_)
        setNeedsLayout();
    tableStyle_ = style;
    separatorStyle_ = separatorStyle;
    separatorColor_ = std::move(separatorColor);
    lastInSection_ = lastInSection;
}

// In cell coordinates, starting at zero whatever the bounds origin is. A grouped cell 320 wide
// gives x 10 and width 300; the width never goes below zero.
CGRect UITableViewCell::rowRect() const
{
    CGRect area = bounds();
    area.origin = CGPointMake(0, 0);
    if (tableStyle_ == UITableViewStyleGrouped) {
        area.origin.x = groupedInset;
        area.size.width = std::max<CGFloat>(0, area.size.width - 2 * groupedInset);
    }
    return area;
}

// A missing colour counts as no separator, which lets drawRect dereference the colour without its
// own check.
bool UITableViewCell::drawsSeparator() const
{
    if (separatorStyle_ == UITableViewCellSeparatorStyleNone || !separatorColor_)
        return false;
    // Grouped sections draw their own outline below the last row.
    return tableStyle_ == UITableViewStylePlain || !lastInSection_;
}

// A custom view takes precedence over the accessory type. Zero tells layoutSubviews to leave the
// content view the full row width.
CGFloat UITableViewCell::accessoryWidth() const
{
    if (accessoryView_)
        return accessoryView_->frame().size.width;
    if (accessoryType_ != UITableViewCellAccessoryNone)
        return markWidth;
    return 0;
}

void UITableViewCell::layoutSubviews()
{
    CGRect area = rowRect();
    CGFloat height = std::max<CGFloat>(0, area.size.height - (drawsSeparator() ? 1 : 0));
    CGFloat accessory = accessoryWidth();
    CGFloat contentWidth = area.size.width;
    // The accessory has a margin on both sides: a plain row 320 wide with a 14 point mark leaves
    // 320 - 14 - 20 = 286 for the content.
    if (accessory > 0)
        contentWidth = std::max<CGFloat>(0, contentWidth - accessory - 2 * margin);
    contentView_->setFrame(CGRectMake(area.origin.x, 0, contentWidth, height));

    if (accessoryView_) {
        CGSize size = accessoryView_->frame().size;
        accessoryView_->setFrame(CGRectMake(CGRectGetMaxX(area) - margin - size.width,
                                            std::round((height - size.height) / 2), size.width, size.height));
    }

    // From here on x is relative to the content view, which already carries the grouped inset.
    CGFloat textX = margin;
    if (imageView_ && imageView_->image()) {
        CGSize size = imageView_->image()->size();
        imageView_->setFrame(CGRectMake(margin, std::round((height - size.height) / 2), size.width, size.height));
        textX = margin + size.width + margin;
    } else if (imageView_) {
        // An image view without an image takes no room, so the text starts at the left margin.
        imageView_->setFrame(CGRectZero);
    }
    CGFloat textRight = contentWidth - margin;
    if (detailTextLabel_ && style_ == UITableViewCellStyleValue1) {
        // Each keeps what it needs when both fit; else the name keeps up to
        // half the row and the value takes the rest.
        CGFloat available = std::max<CGFloat>(0, textRight - textX);
        CGFloat nameWidth = textLabel_ ? std::ceil(textLabel_->sizeThatFits(CGSizeMake(available, height)).width) : 0;
        CGFloat valueWidth = std::ceil(detailTextLabel_->sizeThatFits(CGSizeMake(available, height)).width);
        // With 266 available, a name of 200 and a value of 200, the name is held to 133 and the
        // value gets 266 - 133 - 10 = 123. A value of 100 fits whole, and the name then gets the
        // remaining 156.
        CGFloat width = std::min(
            valueWidth, std::max<CGFloat>(0, available - std::min(nameWidth, std::round(available / 2)) - margin));
        detailTextLabel_->setFrame(CGRectMake(textRight - width, 0, width, height));
        // The gap is taken off only when the value has some width, so an empty value costs the
        // name nothing.
        textRight -= width + (width > 0 ? margin : 0);
    } else if (detailTextLabel_) {
        detailTextLabel_->setFrame(CGRectZero);
    }
    if (textLabel_)
        textLabel_->setFrame(CGRectMake(textX, 0, std::max<CGFloat>(0, textRight - textX), height));
}

void UITableViewCell::drawRect(UIRenderContext& context, CGRect)
{
    CGRect area = rowRect();
    bool lit = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
    // The selection is filled first, since the separator is painted over its bottom line.
    if (lit)
        context.fillRect(area, *selectionColor(selectionStyle_));
    if (drawsSeparator())
        context.fillRect(CGRectMake(area.origin.x, area.size.height - 1, area.size.width, 1), *separatorColor_);
    if (accessoryView_ || accessoryType_ == UITableViewCellAccessoryNone)
        return;

    // The mark is centred above the separator, in the same height that layoutSubviews gives the
    // content.
    CGFloat height = area.size.height - (drawsSeparator() ? 1 : 0);
    // For a plain row 320 by 44 with a separator, x is 296 and y is 16, so the check mark runs
    // (297, 22), (301, 26), (309, 17).
    CGFloat x = CGRectGetMaxX(area) - margin - markWidth;
    if (accessoryType_ == UITableViewCellAccessoryCheckmark) {
        CGFloat y = std::round((height - checkmarkHeight) / 2);
        std::shared_ptr<UIColor> color = lit ? UIColor::whiteColor() : checkmarkColor();
        context.strokePolyline({CGPointMake(x + 1, y + 6), CGPointMake(x + 5, y + checkmarkHeight - 1),
                                CGPointMake(x + markWidth - 1, y + 1)},
                               2.5f, *color);
    } else {
        // The disclosure chevron (also standing for the detail button).
        CGFloat y = std::round((height - chevronHeight) / 2);
        std::shared_ptr<UIColor> color = lit ? UIColor::whiteColor() : UIColor::colorWithRed(0.5f, 0.5f, 0.5f, 1);
        CGFloat right = x + markWidth - 3;
        context.strokePolyline({CGPointMake(right - 6, y), CGPointMake(right, y + chevronHeight / 2),
                                CGPointMake(right - 6, y + chevronHeight)},
                               2.5f, *color);
    }
}
