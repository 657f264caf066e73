#pragma once

#include <cstddef>
#include <memory>

#include <coregraphics/CGColor.h>
#include <coregraphics/CGGeometry.h>
#include <coregraphics/CGImage.h>

// A bitmap drawing context over a buffer of pixels. Its coordinates are
// pixels with the origin at the bottom left and y growing upwards, as the
// platform's bitmap contexts have them: an image drawn into the context's
// whole rectangle lands upright, its top row in the buffer's first row.
// Main thread only, like the rest of the drawing.
struct CGContext;
using CGContextRef = std::shared_ptr<CGContext>;

// A context over `data` (height * bytesPerRow bytes, which the caller owns
// and keeps alive as long as the context), or over a zeroed buffer of the
// context's own when `data` is nullptr. Only 8 bits a component and the
// layouts of CGBitmapInfoIsSupported; none for anything else, for no space,
// a width or height of 0 or over 32767, or a row shorter than width * 4 bytes.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo);

// nullptr / 0 for none.
void* CGBitmapContextGetData(const CGContextRef& context);
std::size_t CGBitmapContextGetWidth(const CGContextRef& context);
std::size_t CGBitmapContextGetHeight(const CGContextRef& context);
std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context);
CGBitmapInfo CGBitmapContextGetBitmapInfo(const CGContextRef& context);

// Draws `image` scaled into `rect` (context coordinates), composited over
// what is there. Nothing for none or an empty rectangle.
void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image);

// An image of the context's pixels as they are now (a copy, in the
// context's layout); none for none.
CGImageRef CGBitmapContextCreateImage(const CGContextRef& context);
