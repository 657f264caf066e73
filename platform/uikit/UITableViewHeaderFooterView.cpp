/*
 * Shows a section title in a single label. The constructor fixes the label's look from the table
 * style and the kind, and layoutSubviews places it again for each new size, using the same two
 * values.
 */
#include <uikit/UITableViewHeaderFooterView.h>

#include <algorithm>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UILabel.h>

UITableViewHeaderFooterView::UITableViewHeaderFooterView(UITableViewStyle style, Kind kind, std::string title)
    : style_(style), kind_(kind)
{
    textLabel_ = std::make_shared<UILabel>();
    textLabel_->setText(std::move(title));
    // The plain bar looks the same for headers and footers; only the grouped style tells them
    // apart, by font and alignment.
    if (style == UITableViewStylePlain) {
        setBackgroundColor(UIColor::colorWithRed(0.56f, 0.62f, 0.69f, 0.9f));
        textLabel_->setFont(UIFont::boldSystemFontOfSize(18));
        textLabel_->setTextColor(UIColor::whiteColor());
        textLabel_->setShadowColor(UIColor::colorWithRed(0, 0, 0, 0.4f));
        textLabel_->setShadowOffset(CGSizeMake(0, 1));
    } else {
        bool header = kind == Kind::Header;
        textLabel_->setFont(header ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(15));
        textLabel_->setTextColor(UIColor::colorWithRed(0.30f, 0.34f, 0.42f, 1));
        textLabel_->setShadowColor(UIColor::whiteColor());
        textLabel_->setShadowOffset(CGSizeMake(0, 1));
        textLabel_->setTextAlignment(header ? UITextAlignmentLeft : UITextAlignmentCenter);
    }
    addSubview(textLabel_);
}

void UITableViewHeaderFooterView::layoutSubviews()
{
    CGSize size = bounds().size;
    CGFloat inset = style_ == UITableViewStylePlain ? 12 : 20;
    CGFloat lineHeight = 22;
    CGFloat y = 0;
    CGFloat height = size.height;
    if (style_ == UITableViewStyleGrouped) {
        // Headers sit on the section, footers hang below it.
        height = std::min(lineHeight, size.height);
        // A grouped header 40 high puts its 22 point line at 40 - 22 - 4 = 14, leaving 4 points
        // below it; a footer starts 4 points down. In a header only 10 high the sum is -4, which
        // the next line raises to 0.
        y = kind_ == Kind::Header ? size.height - height - 4 : 4;
        y = std::max<CGFloat>(0, y);
    }
    textLabel_->setFrame(CGRectMake(inset, y, std::max<CGFloat>(0, size.width - 2 * inset), height));
}
