#pragma once

#include <memory>
#include <string_view>

#include <coregraphics/CGGeometry.h>
#include <coregraphics/CGImage.h>

// A bitmap image. size() is in points: pixels divided by the scale.
// Immutable; shared.
class UIImage {
public:
    // A PNG at a device path; none for a missing, broken or huge file
    // (logged, but for a missing one). "name@2x.png" loads at scale 2.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(std::string_view devicePath);
    static std::shared_ptr<UIImage> imageWithCGImage(const CGImageRef& image, CGFloat scale = 1);

    UIImage(CGImageRef image, CGFloat scale);

    CGSize size() const;
    CGFloat scale() const { return scale_; }
    const CGImageRef& CGImage() const { return image_; }

private:
    CGImageRef image_;
    CGFloat scale_;
};
