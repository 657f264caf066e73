#pragma once

// Inside the graphics library only: moving pixels between the supported
// layouts, which differ only in the order of the four bytes of a pixel.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <coregraphics/CGImage.h>

namespace CGPixelOrder {

// Bytes alpha, red, green, blue in memory, or blue, green, red, alpha.
inline bool isAlphaFirstInMemory(CGBitmapInfo bitmapInfo)
{
    return (bitmapInfo & kCGBitmapByteOrderMask) != kCGBitmapByteOrder32Little;
}

inline bool isHostOrder(CGBitmapInfo bitmapInfo)
{
    bool hostIsLittle = kCGBitmapByteOrder32Host == kCGBitmapByteOrder32Little;
    return isAlphaFirstInMemory(bitmapInfo) != hostIsLittle;
}

// Copies `height` rows of `width` pixels, reversing each pixel's bytes when
// the two layouts differ.
inline void copyRows(const std::uint8_t* from, std::size_t fromStride, CGBitmapInfo fromInfo, std::uint8_t* to,
                     std::size_t toStride, CGBitmapInfo toInfo, std::size_t width, std::size_t height)
{
    bool reverse = isAlphaFirstInMemory(fromInfo) != isAlphaFirstInMemory(toInfo);
    for (std::size_t row = 0; row < height; ++row) {
        const std::uint8_t* source = from + row * fromStride;
        std::uint8_t* target = to + row * toStride;
        if (!reverse) {
            std::memcpy(target, source, width * 4);
            continue;
        }
        for (std::size_t x = 0; x < width * 4; x += 4) {
            std::uint8_t pixel[4] = {source[x + 3], source[x + 2], source[x + 1], source[x]};
            std::memcpy(target + x, pixel, 4);
        }
    }
}

}  // namespace CGPixelOrder
