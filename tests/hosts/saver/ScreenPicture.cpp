/*
 * Moves pictures between PNG files and plain 0xRRGGBB words by way of cairo image surfaces, and
 * counts the pixels in which two pictures differ. Reading flattens the file onto an opaque surface
 * first, so that pictures of different PNG formats can be compared word by word.
 */
#include "ScreenPicture.h"

#include <cairo.h>

std::optional<ScreenPicture> ScreenPicture::readPNG(const std::filesystem::path& path)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns a surface in an error state, not null, so it is still destroyed
    // here.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    // Whatever its format, drawn over black as a window would show it.
    ScreenPicture picture;
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    cairo_surface_t* flat = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    cairo_t* cairo = cairo_create(flat);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_paint(cairo);
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    // Drawing has to be finished before the pixels are read directly from memory.
    cairo_surface_flush(flat);
    const unsigned char* data = cairo_image_surface_get_data(flat);
    const int stride = cairo_image_surface_get_stride(flat);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        // The stride is in bytes and may be more than width * 4, so each row is found from it and
        // not from the width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        // The upper byte of an RGB24 word is undefined; left in, it would make equal pixels
        // compare as different.
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = row[x] & 0xffffff;
    }
    cairo_surface_destroy(flat);
    cairo_surface_destroy(surface);
    return picture;
}

bool ScreenPicture::writePNG(const std::filesystem::path& path) const
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            row[x] = at(x, y);
    }
    // Tells cairo that the pixels were changed behind its back, before it reads them for the file.
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

std::size_t ScreenPicture::differingPixels(const ScreenPicture& one, const ScreenPicture& other, int firstRow)
{
    // Counts the pixels of both, so the result is above 0 unless both are empty: 2x2 against 3x1
    // gives 4 + 3 = 7.
    if (one.width != other.width || one.height != other.height)
        return one.pixels.size() + other.pixels.size();
    std::size_t differing = 0;
    // A first row at or below the bottom edge leaves nothing to compare and gives 0.
    for (int y = firstRow; y < one.height; ++y) {
        for (int x = 0; x < one.width; ++x)
            differing += one.at(x, y) != other.at(x, y) ? 1 : 0;
    }
    return differing;
}
