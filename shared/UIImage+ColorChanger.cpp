/*
 * Tints an image by drawing it into an ARGB bitmap, rewriting the colour bytes in place and making
 * a new image from the result. The colour is first turned into one inverted factor per channel,
 * which tintedChannel applies to each pixel; alpha bytes are read but not changed.
 */
#include "UIImage+ColorChanger.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include <shared/CreateARGBBitmapContext.h>

namespace dayvane {

namespace {

// The low 8 bits of a whole number held in a double, also for numbers out
// of any integer's range (fmod is exact).
std::uint8_t lowByte(double whole)
{
    if (!std::isfinite(whole))
        return 0;
    // fmod keeps the sign, so -1 needs the 256 added to become 255; 300 becomes 44.
    double remainder = std::fmod(whole, 256.0);
    if (remainder < 0)
        remainder += 256.0;
    return static_cast<std::uint8_t>(remainder);
}

// Divides the alpha out, blends, then multiplies it back in. With byte 64, alpha 128 and k 127, v
// is 127, the blend gives about 191.25 and the result is 96. Alpha 0 skips the division and ends
// as 0.
std::uint8_t tintedChannel(std::uint8_t premultiplied, std::uint8_t alpha, double k)
{
    double value = premultiplied;
    if (alpha != 0)
        value = std::trunc(value / (alpha / 255.0));
    double v = lowByte(value);
    return lowByte(std::trunc((255.0 - ((255.0 - v) / 255.0) * k) * alpha / 255.0));
}

}  // namespace

std::shared_ptr<UIImage> colorizeImageWithColor(const UIImage& image, const UIColor& color)
{
    std::unique_ptr<ARGBBitmapContext> bitmap = CreateARGBBitmapContext(image.CGImage());
    if (!bitmap)
        return nullptr;
    // The pixel size throughout: a @2x dot is tinted whole, not its top-left quarter.
    std::size_t width = CGBitmapContextGetWidth(bitmap->context());
    std::size_t height = CGBitmapContextGetHeight(bitmap->context());
    CGContextDrawImage(bitmap->context(), CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)),
                       image.CGImage());

    const CGFloat* components = CGColorGetComponents(color.CGColor());
    // A grey colour has two components, its level and its alpha, so it gives no image.
    if (!components || CGColorGetNumberOfComponents(color.CGColor()) < 3)
        return nullptr;
    double k[3];
    for (int channel = 0; channel < 3; ++channel)
        k[channel] = std::trunc(255.0 - 255.0 * static_cast<double>(components[channel]));

    if (std::uint8_t* pixel = bitmap->data()) {
        // The context was made with width * 4 bytes a row and no padding, so one running offset
        // covers all rows.
        for (std::size_t offset = 0; offset < width * height * 4; offset += 4) {
            std::uint8_t alpha = pixel[offset];
            for (int channel = 0; channel < 3; ++channel)
                pixel[offset + 1 + channel] = tintedChannel(pixel[offset + 1 + channel], alpha, k[channel]);
        }
    }

    CGImageRef tinted = CGBitmapContextCreateImage(bitmap->context());
    if (!tinted)
        return nullptr;
    return UIImage::imageWithCGImage(tinted, image.scale());
}

}  // namespace dayvane
