#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <coregraphics/CGColor.h>

// How the pixels of a bitmap lie in memory: the alpha layout in the low
// five bits, the byte order of a 32-bit pixel in bits 12 to 14.
using CGBitmapInfo = std::uint32_t;

enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};

inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4 << 12;
// The machine's own order of a 32-bit pixel 0xAARRGGBB: the layout that the
// drawing library works in, so images in it are drawn without a copy.
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Host =
    std::endian::native == std::endian::little ? kCGBitmapByteOrder32Little : kCGBitmapByteOrder32Big;

// The layouts this graphics layer draws and keeps, all 8 bits a component,
// 4 bytes a pixel, alpha premultiplied:
// - kCGImageAlphaPremultipliedFirst with the default or big byte order:
//   bytes alpha, red, green, blue in memory;
// - kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little: bytes
//   blue, green, red, alpha.
bool CGBitmapInfoIsSupported(CGBitmapInfo bitmapInfo);

// An immutable bitmap image: `height` rows of `bytesPerRow` bytes, the first
// row the top of the picture. The pixel bytes are shared between copies.
struct CGImage {
    std::size_t width = 0;  // pixels
    std::size_t height = 0;  // pixels
    std::size_t bytesPerRow = 0;
    CGBitmapInfo bitmapInfo = kCGImageAlphaPremultipliedFirst;
    CGColorSpaceRef space;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // height * bytesPerRow bytes
};
using CGImageRef = std::shared_ptr<const CGImage>;

// None for an unsupported layout, a row shorter than width * 4 bytes, too few
// pixel bytes, no space, or a width or height of 0.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bytesPerRow, CGBitmapInfo bitmapInfo,
                         const CGColorSpaceRef& space, std::shared_ptr<const std::vector<std::uint8_t>> pixels);

// The same picture in another supported layout, with rows of width * 4
// bytes; the image itself when it already is so. None for none or an
// unsupported layout.
CGImageRef CGImageCreateCopyWithBitmapInfo(const CGImageRef& image, CGBitmapInfo bitmapInfo);

// 0 for none.
std::size_t CGImageGetWidth(const CGImageRef& image);
std::size_t CGImageGetHeight(const CGImageRef& image);
std::size_t CGImageGetBytesPerRow(const CGImageRef& image);
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image);

// The largest PNG picture accepted: each side at most kCGImageMaxSide pixels
// and at most kCGImageMaxPixels pixels in all (64 MiB decoded).
inline constexpr std::size_t kCGImageMaxSide = 8192;
inline constexpr std::size_t kCGImageMaxPixels = 4096 * 4096;

// Decodes a PNG file's bytes into an image in the layout
// kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host, device RGB.
// None for bytes that are not a whole, valid PNG or a picture over the
// limits above; each such case writes one log line naming `sourceName` and
// why.
CGImageRef CGImageCreateWithPNGData(std::string_view bytes, std::string_view sourceName);
