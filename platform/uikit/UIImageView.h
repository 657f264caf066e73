#pragma once

#include <memory>

#include <uikit/UIView.h>

class UIImage;

// Shows an image stretched to its bounds. Takes no touches.
class UIImageView : public UIView {
public:
    explicit UIImageView(CGRect frame = CGRectZero);
    // Framed at (0, 0) with the image's size in points (zero for none).
    explicit UIImageView(std::shared_ptr<UIImage> image);

    std::string_view className() const override { return "UIImageView"; }

    // None shows nothing.
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(UIRenderContext& context, CGRect rect) override;

private:
    std::shared_ptr<UIImage> image_;
};
