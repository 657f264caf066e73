// Feeds arbitrary bytes to the PNG decoder that loads every image file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <coregraphics/CGContext.h>
#include <coregraphics/CGImage.h>
#include <foundation/NSLog.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LogCapture quiet;
    CGImageRef image =
        CGImageCreateWithPNGData(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.png");
    if (!image)
        return 0;
    // What the tinting does with a decoded image: draw it into a bitmap.
    CGContextRef context =
        CGBitmapContextCreate(nullptr, CGImageGetWidth(image), CGImageGetHeight(image), 8, CGImageGetWidth(image) * 4,
                              CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedFirst);
    CGContextDrawImage(
        context,
        CGRectMake(0, 0, static_cast<CGFloat>(CGImageGetWidth(image)), static_cast<CGFloat>(CGImageGetHeight(image))),
        image);
    return 0;
}
