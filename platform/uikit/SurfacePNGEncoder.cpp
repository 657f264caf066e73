/*
 * Turns a cairo ARGB32 image surface into the bytes of a PNG file in memory. encode checks the
 * surface, scans it for transparency, converts the pixels to the byte order and straight alpha
 * that PNG wants, and lets libpng's simplified API compress them. A surface with no transparency
 * is written without an alpha channel.
 */
#include <uikit/private/SurfacePNGEncoder.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

// Stops at the first pixel whose alpha is not 255. The stride counts bytes and may exceed width *
// 4, so each row is found from the byte pointer.
bool isOpaque(const unsigned char* data, int width, int height, int stride)
{
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0xff)
                return false;
        }
    }
    return true;
}

// Premultiplied native-endian ARGB to straight R, G, B (and A), rounding
// as cairo's writer does.
std::vector<unsigned char> straightBytes(const unsigned char* data, int width, int height, int stride, bool opaque)
{
    // straightBytes packs its rows without padding, which encode relies on when it gives libpng a
    // row stride of 0.
    const std::size_t channels = opaque ? 3 : 4;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
    unsigned char* out = bytes.data();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t alpha = pixel >> 24;
            std::uint32_t red = (pixel >> 16) & 0xff;
            std::uint32_t green = (pixel >> 8) & 0xff;
            std::uint32_t blue = pixel & 0xff;
            if (!opaque) {
                // A fully transparent pixel has no colour to recover, and dividing by its alpha
                // would be a division by zero.
                if (alpha == 0) {
                    red = green = blue = 0;
                } else {
                    // Adding half the divisor rounds to the nearest value: red 64 at alpha 128
                    // gives (64 * 255 + 64) / 128 = 128.
                    red = (red * 255 + alpha / 2) / alpha;
                    green = (green * 255 + alpha / 2) / alpha;
                    blue = (blue * 255 + alpha / 2) / alpha;
                }
            }
            *out++ = static_cast<unsigned char>(red);
            *out++ = static_cast<unsigned char>(green);
            *out++ = static_cast<unsigned char>(blue);
            if (!opaque)
                *out++ = static_cast<unsigned char>(alpha);
        }
    }
    return bytes;
}

}  // namespace

std::optional<std::string> SurfacePNGEncoder::encode(cairo_surface_t* surface)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return std::nullopt;
    // Drawing that cairo still holds back must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data || width <= 0 || height <= 0)
        return std::nullopt;

    const bool opaque = isOpaque(data, width, height, stride);
    const std::vector<unsigned char> pixels = straightBytes(data, width, height, stride, opaque);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    // Unfiltered rows at a low compression level; the file says its colours
    // are sRGB, which is what cairo's writer leaves readers to assume.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // The macro gives an upper bound for the file size, so one buffer and one write are enough.
    // `size` goes in as the capacity and comes back as the length written.
    std::string bytes(PNG_IMAGE_PNG_SIZE_MAX(image), '\0');
    png_alloc_size_t size = bytes.size();
    const bool written = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!written || size > bytes.size())
        return std::nullopt;
    // Cuts off the unused rest of the worst-case buffer.
    bytes.resize(size);
    return bytes;
}
