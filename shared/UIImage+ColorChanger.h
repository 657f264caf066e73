#pragma once

#include <memory>

#include <uikit/UIColor.h>
#include <uikit/UIImage.h>

namespace dayvane {

// UIImage(ColorChanger): the image screen-blended with `color` and
// premultiplied again by each pixel's alpha, so black takes the colour,
// white stays white and transparent stays transparent. Works in the image's
// pixels and keeps its scale. None when no bitmap can be made.
std::shared_ptr<UIImage> colorizeImageWithColor(const UIImage& image, const UIColor& color);

}  // namespace dayvane
