/*
 * Sizes a zero-filled pixel buffer from the image, puts a bitmap context over it and hands both
 * over in one object; a failure at a step gives a null pointer.
 */
#include "CreateARGBBitmapContext.h"

#include <limits>
#include <new>

namespace dayvane {

std::unique_ptr<ARGBBitmapContext> CreateARGBBitmapContext(const CGImageRef& image)
{
    std::size_t width = CGImageGetWidth(image);
    std::size_t height = CGImageGetHeight(image);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    if (!space)
        return nullptr;
    std::size_t bytesPerRow = width * 4;
    // An oversized width may already have wrapped bytesPerRow, but the width test comes first and
    // refuses it. Dividing by height keeps the last test itself from overflowing.
    if (width == 0 || height == 0 || width > std::numeric_limits<std::size_t>::max() / 4 ||
        bytesPerRow > std::numeric_limits<std::size_t>::max() / height)
        return nullptr;

    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bytesPerRow * height]());
    if (!buffer)
        return nullptr;
    CGContextRef context =
        CGBitmapContextCreate(buffer.get(), width, height, 8, bytesPerRow, space, kCGImageAlphaPremultipliedFirst);
    if (!context)
        return nullptr;
    return std::make_unique<ARGBBitmapContext>(std::move(buffer), std::move(context));
}

}  // namespace dayvane
