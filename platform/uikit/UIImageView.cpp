/*
 * Draws an optional image across the view's whole bounds, whatever area is asked for.
 */
#include <uikit/UIImageView.h>

#include <uikit/UIImage.h>
#include <uikit/UIRenderContext.h>

UIImageView::UIImageView(CGRect frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
}

// The base is built before image_, so the size is read before the pointer is moved away.
UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIView(image ? CGRect{CGPointMake(0, 0), image->size()} : CGRectZero), image_(std::move(image))
{
    setUserInteractionEnabled(false);
}

CGSize UIImageView::sizeThatFits(CGSize) const
{
    return image_ ? image_->size() : CGSizeMake(0, 0);
}

void UIImageView::drawRect(UIRenderContext& context, CGRect rect)
{
    if (image_)
        context.drawImage(*image_, bounds());
}
