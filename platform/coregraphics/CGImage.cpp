/*
 * Makes immutable images from raw pixels, from other images and from PNG bytes. Each new image
 * passes through CGImageCreate, whose checks on layout, row length and buffer size are what the
 * row copies rely on. PNG decoding goes in order: header, limits, pixels, then premultiplying in
 * place, since the decoder gives straight alpha and the supported layouts need it multiplied in.
 */
#include <coregraphics/CGImage.h>

#include <limits>

#include <png.h>

#include <coregraphics/private/CGPixelOrder.h>
#include <foundation/NSLog.h>

namespace {

constexpr CGBitmapInfo kHostLayout = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host;

// Divides instead of multiplying, so the test itself cannot overflow; a row of 0 bytes is let
// through to avoid dividing by zero.
bool fitsInMemory(std::size_t height, std::size_t bytesPerRow)
{
    return bytesPerRow == 0 || height <= std::numeric_limits<std::size_t>::max() / bytesPerRow;
}

// The same rounding as the drawing library's own PNG reader, so that an
// opaque pixel keeps its bytes and a transparent one becomes zero.
std::uint8_t premultiply(std::uint8_t value, std::uint8_t alpha)
{
    // Divides by 255 with rounding, without a division: 200 at alpha 128 gives 25600 + 128 =
    // 25728, then (100 + 25728) >> 8 = 100.
    unsigned product = unsigned{value} * alpha + 0x80;
    return static_cast<std::uint8_t>(((product >> 8) + product) >> 8);
}

}  // namespace

bool CGBitmapInfoIsSupported(CGBitmapInfo bitmapInfo)
{
    // A bit outside the two masks asks for something this layer does not know, so the whole layout
    // is refused.
    if ((bitmapInfo & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) != 0)
        return false;
    CGBitmapInfo order = bitmapInfo & kCGBitmapByteOrderMask;
    bool knownOrder =
        order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Big || order == kCGBitmapByteOrder32Little;
    return knownOrder && (bitmapInfo & kCGBitmapAlphaInfoMask) == kCGImageAlphaPremultipliedFirst;
}

CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bytesPerRow, CGBitmapInfo bitmapInfo,
                         const CGColorSpaceRef& space, std::shared_ptr<const std::vector<std::uint8_t>> pixels)
{
    if (!space || !pixels || width == 0 || height == 0 || !CGBitmapInfoIsSupported(bitmapInfo))
        return nullptr;
    // The first test keeps width * 4 in the second from wrapping round to a small number.
    if (width > std::numeric_limits<std::size_t>::max() / 4 || bytesPerRow < width * 4)
        return nullptr;
    // A longer buffer is accepted; a shorter one would let row copies read past its end.
    if (!fitsInMemory(height, bytesPerRow) || pixels->size() < height * bytesPerRow)
        return nullptr;
    return std::make_shared<const CGImage>(CGImage{width, height, bytesPerRow, bitmapInfo, space, std::move(pixels)});
}

CGImageRef CGImageCreateCopyWithBitmapInfo(const CGImageRef& image, CGBitmapInfo bitmapInfo)
{
    if (!image || !CGBitmapInfoIsSupported(bitmapInfo))
        return nullptr;
    std::size_t tightRow = image->width * 4;
    // Compares the order in memory, not the flags: default and big order are the same bytes, so a
    // tight image in one is returned for the other with its own flags unchanged.
    bool sameOrder =
        CGPixelOrder::isAlphaFirstInMemory(image->bitmapInfo) == CGPixelOrder::isAlphaFirstInMemory(bitmapInfo);
    if (sameOrder && image->bytesPerRow == tightRow)
        return image;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(tightRow * image->height);
    // Also drops the padding of the rows, as the target stride is the tight one.
    CGPixelOrder::copyRows(image->pixels->data(), image->bytesPerRow, image->bitmapInfo, pixels->data(), tightRow,
                           bitmapInfo, image->width, image->height);
    return CGImageCreate(image->width, image->height, tightRow, bitmapInfo, image->space, std::move(pixels));
}

std::size_t CGImageGetWidth(const CGImageRef& image)
{
    return image ? image->width : 0;
}

std::size_t CGImageGetHeight(const CGImageRef& image)
{
    return image ? image->height : 0;
}

std::size_t CGImageGetBytesPerRow(const CGImageRef& image)
{
    return image ? image->bytesPerRow : 0;
}

CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image)
{
    return image ? image->bitmapInfo : 0;
}

CGImageRef CGImageCreateWithPNGData(std::string_view bytes, std::string_view sourceName)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // Reads the header only. The message lies in `png`, so it is logged before the state is freed.
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        NSLog("%s: not a PNG image (%s)", sourceName, png.message);
        png_image_free(&png);
        return nullptr;
    }
    // Sides are tested before the product, which is then at most 8192 * 8192. A picture of 8192 x
    // 2048 just passes; 8192 x 2049 does not.
    std::size_t width = png.width;
    std::size_t height = png.height;
    // Checked before decoding: the header alone can ask for gigabytes.
    if (width > kCGImageMaxSide || height > kCGImageMaxSide || width * height > kCGImageMaxPixels) {
        NSLog("%s: PNG image of %d x %d pixels is over the limit of %d pixels", sourceName, width, height,
              kCGImageMaxPixels);
        png_image_free(&png);
        return nullptr;
    }
    // A 32-bit 0xAARRGGBB lies in memory as blue, green, red, alpha on a little-endian machine and
    // the other way round on a big-endian one.
    bool hostIsLittle = kCGBitmapByteOrder32Host == kCGBitmapByteOrder32Little;
    png.format = hostIsLittle ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    std::size_t stride = width * 4;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(stride * height);
    if (!png_image_finish_read(&png, nullptr, pixels->data(), static_cast<png_int_32>(stride), nullptr)) {
        NSLog("%s: broken PNG image (%s)", sourceName, png.message);
        png_image_free(&png);
        return nullptr;
    }
    png_image_free(&png);

    // Byte places within a pixel: alpha at 3 and colours at 0 to 2, or alpha at 0 and colours at 1
    // to 3.
    std::size_t alphaOffset = hostIsLittle ? 3 : 0;
    std::size_t firstColour = hostIsLittle ? 0 : 1;
    for (std::size_t offset = 0; offset < pixels->size(); offset += 4) {
        std::uint8_t* pixel = pixels->data() + offset;
        std::uint8_t alpha = pixel[alphaOffset];
        // Multiplying by 255 would give back the same bytes, so skipping opaque pixels only saves
        // time.
        if (alpha == 255)
            continue;
        for (std::size_t channel = firstColour; channel < firstColour + 3; ++channel)
            pixel[channel] = premultiply(pixel[channel], alpha);
    }
    return CGImageCreate(width, height, stride, kHostLayout, CGColorSpaceCreateDeviceRGB(), std::move(pixels));
}
