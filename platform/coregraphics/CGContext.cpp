/*
 * Draws premultiplied images into a pixel buffer through cairo and copies the buffer out as an
 * image. Creation checks sizes and layout once, and the later functions compute with them
 * unchecked. A draw works straight on the buffer when its layout and stride suit cairo; otherwise
 * the buffer is converted to a temporary one, drawn on there and written back. Cairo surfaces live
 * for a single draw, so between draws the bytes may be read or changed directly.
 */
#include <coregraphics/CGContext.h>

#include <cmath>
#include <limits>
#include <vector>

#include <coregraphics/private/CGPixelOrder.h>
#include <coregraphics/private/CairoLibrary.h>

struct CGContext {
    // Points at the caller's memory or into `ownBuffer`; nothing is freed through it.
    std::uint8_t* data = nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bytesPerRow = 0;
    CGBitmapInfo bitmapInfo = 0;
    CGColorSpaceRef space;
    std::vector<std::uint8_t> ownBuffer;  // when the caller gave no buffer
};

namespace {

constexpr CGBitmapInfo kHostLayout = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host;
// The drawing library's largest surface.
constexpr std::size_t kMaxSide = 32767;

// The drawing library's surfaces are in the host layout with rows a multiple
// of four bytes; pixels in any other form are drawn through a copy.
bool isDirectlyDrawable(CGBitmapInfo bitmapInfo, std::size_t bytesPerRow)
{
    // Cairo takes the stride as an int, hence the upper limit. A row of width * 4 + 2 bytes fails
    // the test for a multiple of four and goes through a copy.
    return CGPixelOrder::isHostOrder(bitmapInfo) && bytesPerRow % 4 == 0 &&
           bytesPerRow <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

// Runs only for surfaces made with the loaded library, so shared() cannot be null here.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { CairoLibrary::shared()->surfaceDestroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The surface borrows `data`: the pixels have to outlive it, and nothing is copied.
Surface makeSurface(const CairoLibrary& cairo, std::uint8_t* data, std::size_t width, std::size_t height,
                    std::size_t stride)
{
    return Surface(cairo.imageSurfaceCreateForData(data, CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                   static_cast<int>(height), static_cast<int>(stride)));
}

// A rectangle with a negative width or height covers the same area as its
// standardised form.
CGRect standardised(CGRect rect)
{
    // The origin moves to the other edge before the sign is turned: x 10 with width -4 becomes x 6
    // with width 4.
    if (rect.size.width < 0) {
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

void drawImageOnSurface(const CairoLibrary& cairo, cairo_surface_t* target, std::size_t targetHeight, CGRect rect,
                        const CGImageRef& image)
{
    // Declared before `source`, so that a converted copy is still alive when the surface over its
    // pixels is destroyed.
    CGImageRef hostImage = image;
    if (!isDirectlyDrawable(image->bitmapInfo, image->bytesPerRow))
        hostImage = CGImageCreateCopyWithBitmapInfo(hostImage, kHostLayout);
    if (!hostImage)
        return;
    // Read only: the drawing library never writes to a source surface.
    auto* pixels = const_cast<std::uint8_t*>(hostImage->pixels->data());
    Surface source = makeSurface(cairo, pixels, hostImage->width, hostImage->height, hostImage->bytesPerRow);

    cairo_t* cr = cairo.create(target);
    // The context's y axis points up; the surface's rows run down.
    double top = static_cast<double>(targetHeight) - rect.origin.y - rect.size.height;
    // With a target 100 rows high, a rectangle at y 10 of height 30 has its top at 100 - 10 - 30 =
    // 60, so it fills rows 60 to 89.
    cairo.translate(cr, rect.origin.x, top);
    // From here on the units are image pixels: an image 200 wide in a rectangle 50 wide is scaled
    // by 0.25. The translation comes first, so it is not scaled itself.
    cairo.scale(cr, rect.size.width / static_cast<double>(hostImage->width),
                rect.size.height / static_cast<double>(hostImage->height));
    cairo.setSourceSurface(cr, source.get(), 0, 0);
    // Samples beyond the image repeat its edge pixels; without this, scaling would blend the
    // borders with transparency. The setting belongs to the pattern that setSourceSurface has just
    // made, so it has to follow that call.
    cairo.patternSetExtend(cairo.getSource(cr), CAIRO_EXTEND_PAD);
    cairo.rectangle(cr, 0, 0, static_cast<double>(hostImage->width), static_cast<double>(hostImage->height));
    cairo.fill(cr);
    cairo.destroy(cr);
    // Completes pending drawing, because the callers go on to use the raw bytes and not the
    // surface.
    cairo.surfaceFlush(target);
}

}  // namespace

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo)
{
    if (!space || bitsPerComponent != 8 || !CGBitmapInfoIsSupported(bitmapInfo))
        return nullptr;
    // The limit on the sides comes before width * 4 is computed, so that product cannot overflow,
    // and both sides fit the ints that cairo takes.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || bytesPerRow < width * 4)
        return nullptr;
    // Tested by division because bytesPerRow * height itself could wrap round. The buffer below
    // and the copy in CGBitmapContextCreateImage both use that product.
    if (bytesPerRow > std::numeric_limits<std::size_t>::max() / height)
        return nullptr;
    auto context = std::make_shared<CGContext>();
    context->width = width;
    context->height = height;
    context->bytesPerRow = bytesPerRow;
    context->bitmapInfo = bitmapInfo;
    context->space = space;
    if (data) {
        context->data = static_cast<std::uint8_t*>(data);
    } else {
        context->ownBuffer.assign(bytesPerRow * height, 0);
        context->data = context->ownBuffer.data();
    }
    return context;
}

void* CGBitmapContextGetData(const CGContextRef& context)
{
    return context ? context->data : nullptr;
}

std::size_t CGBitmapContextGetWidth(const CGContextRef& context)
{
    return context ? context->width : 0;
}

std::size_t CGBitmapContextGetHeight(const CGContextRef& context)
{
    return context ? context->height : 0;
}

std::size_t CGBitmapContextGetBytesPerRow(const CGContextRef& context)
{
    return context ? context->bytesPerRow : 0;
}

CGBitmapInfo CGBitmapContextGetBitmapInfo(const CGContextRef& context)
{
    return context ? context->bitmapInfo : 0;
}

void CGContextDrawImage(const CGContextRef& context, CGRect rect, const CGImageRef& image)
{
    if (!context || !image || !image->pixels)
        return;
    rect = standardised(rect);
    // Tested after standardising, so that an origin which overflowed to infinity when the width or
    // height was added is caught too.
    bool finite = std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
                  std::isfinite(rect.size.height);
    if (!finite || rect.size.width == 0 || rect.size.height == 0)
        return;
    // The library is loaded by the first draw that gets this far. Without it the pixels stay as
    // they are.
    const CairoLibrary* cairo = CairoLibrary::shared();
    if (!cairo)
        return;

    if (isDirectlyDrawable(context->bitmapInfo, context->bytesPerRow)) {
        Surface target = makeSurface(*cairo, context->data, context->width, context->height, context->bytesPerRow);
        drawImageOnSurface(*cairo, target.get(), context->height, rect, image);
        return;
    }
    // The present pixels are converted as well, not just the new ones, because the image is
    // composited over them.
    std::size_t stride = context->width * 4;
    std::vector<std::uint8_t> hostPixels(stride * context->height);
    CGPixelOrder::copyRows(context->data, context->bytesPerRow, context->bitmapInfo, hostPixels.data(), stride,
                           kHostLayout, context->width, context->height);
    {
        // The inner block destroys the surface before its pixels are copied back.
        Surface target = makeSurface(*cairo, hostPixels.data(), context->width, context->height, stride);
        drawImageOnSurface(*cairo, target.get(), context->height, rect, image);
    }
    // Writes width * 4 bytes a row, so padding at the end of the context's rows is left untouched.
    CGPixelOrder::copyRows(hostPixels.data(), stride, kHostLayout, context->data, context->bytesPerRow,
                           context->bitmapInfo, context->width, context->height);
}

CGImageRef CGBitmapContextCreateImage(const CGContextRef& context)
{
    if (!context)
        return nullptr;
    // Copied whole, padding included, so that later drawing cannot alter the immutable image. A
    // caller's buffer must therefore be readable to the end of its last row.
    const std::uint8_t* begin = context->data;
    auto pixels =
        std::make_shared<const std::vector<std::uint8_t>>(begin, begin + context->bytesPerRow * context->height);
    return CGImageCreate(context->width, context->height, context->bytesPerRow, context->bitmapInfo, context->space,
                         std::move(pixels));
}
