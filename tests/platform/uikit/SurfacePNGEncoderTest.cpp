/*
 * Encodes cairo surfaces as PNG and compares the decoded pixels with those from cairo's own
 * writer. Each picture is drawn once, encoded both ways and read back through libpng into the same
 * RGBA layout, so differences in compression do not count. The pictures range from one pixel to
 * sizes compressed in several strips, with and without alpha. Surfaces that hold no colour pixels
 * must be refused.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>

#include <uikit/drawing/SurfacePNGEncoder.h>

namespace {

// Width and height stay 0 unless the whole picture was read, which is how a failed decode shows.
struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool hasAlpha = false;
    std::vector<unsigned char> rgba;
};

Decoded decode(const std::string& bytes)
{
    png_image image{};
    // libpng's simplified reader needs the version set and the rest of the structure zeroed before
    // the first call.
    image.version = PNG_IMAGE_VERSION;
    Decoded decoded;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return decoded;
    // Has to be read before the next line replaces the file's format with the one wanted for
    // output.
    decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // The size depends on the format just chosen: at four bytes a pixel, 64 by 40 takes 10240
    // bytes.
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which lets the two buffers be compared
    // whole.
    if (png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
        decoded.width = image.width;
        decoded.height = image.height;
    }
    png_image_free(&image);
    return decoded;
}

std::string cairosOwnPNG(cairo_surface_t* surface)
{
    std::string bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // cairo delivers the file in pieces, so they are appended. The string comes through
            // closure because a lambda used as a C callback cannot capture.
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    return bytes;
}

// The encoder trades file size for speed; what a reader gets must stay what
// cairo's own writer gives, for opaque and translucent pictures alike.
TEST(SurfacePNGEncoder, GivesThePixelsOfCairosOwnWriter)
{
    struct Case {
        const char* name;
        int width, height;
        std::function<void(cairo_t*)> draw;
        bool translucent;
    };
    const Case cases[] = {
        {"opaque gradient and text", 64, 40,
         [](cairo_t* cr) {
             cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 64, 40);
             cairo_pattern_add_color_stop_rgb(gradient, 0, 0.1, 0.2, 0.5);
             cairo_pattern_add_color_stop_rgb(gradient, 1, 0.9, 0.6, 0.1);
             cairo_set_source(cr, gradient);
             cairo_paint(cr);
             // The context keeps its own reference to the pattern, so ours can go here.
             cairo_pattern_destroy(gradient);
             cairo_set_source_rgb(cr, 1, 1, 1);
             cairo_move_to(cr, 4, 30);
             cairo_show_text(cr, "Gym 6:30");
         },
         false},
        {"alpha from clear to solid", 256, 3,
         [](cairo_t* cr) {
             for (int x = 0; x < 256; ++x) {
                 // One column for each alpha level from 0 to 255, with blue rising alongside: at x
                 // = 51 both are 0.2. ARGB32 stores premultiplied colour, so the encoder has to
                 // undo that at all these levels.
                 cairo_set_source_rgba(cr, 0.8, 0.3, x / 255.0, x / 255.0);
                 cairo_rectangle(cr, x, 0, 1, 3);
                 cairo_fill(cr);
             }
         },
         true},
        {"nothing drawn", 5, 7, [](cairo_t*) {}, true},
        // Tall enough to be compressed in several strips, each starting
        // from the rows before it.
        {"opaque noise over many strips", 500, 1200,
         [](cairo_t* cr) {
             // The opaque ground comes first; the rectangles need not cover the surface, and a gap
             // would leave clear pixels.
             cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
             cairo_paint(cr);
             // A fixed seed gives the same picture on each run, and unsigned arithmetic may wrap.
             unsigned seed = 7;
             for (int i = 0; i < 3000; ++i) {
                 seed = seed * 1103515245 + 12345;
                 cairo_set_source_rgb(cr, (seed >> 8 & 0xff) / 255.0, (seed >> 16 & 0xff) / 255.0, 0.5);
                 // Rectangles are 1 to 9 wide and 1 to 5 high; those reaching over an edge are
                 // clipped.
                 cairo_rectangle(cr, seed % 500, (seed >> 4) % 1200, 1 + seed % 9, 1 + (seed >> 3) % 5);
                 cairo_fill(cr);
             }
         },
         false},
        {"translucent rows over many strips", 300, 900,
         [](cairo_t* cr) {
             for (int y = 0; y < 900; ++y) {
                 // Alpha climbs from 0 to 1 every 97 rows while the colours repeat every 256, so
                 // the two drift apart. Row 350 starts at x = 50 and leaves the pixels to its left
                 // clear.
                 cairo_set_source_rgba(cr, (y % 256) / 255.0, 0.5, 1 - (y % 256) / 255.0, (y % 97) / 96.0);
                 cairo_rectangle(cr, y % 300, y, 300 - y % 300, 1);
                 cairo_fill(cr);
             }
         },
         true},
        {"one pixel", 1, 1, [](cairo_t* cr) { cairo_set_source_rgb(cr, 0, 1, 0), cairo_paint(cr); }, false},
    };
    for (const Case& c : cases) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.width, c.height);
        cairo_t* cr = cairo_create(surface);
        c.draw(cr);
        cairo_destroy(cr);
        std::optional<std::string> ours = SurfacePNGEncoder::encode(surface);
        ASSERT_TRUE(ours) << c.name;
        const Decoded mine = decode(*ours);
        const Decoded theirs = decode(cairosOwnPNG(surface));
        EXPECT_EQ(mine.width, static_cast<std::uint32_t>(c.width)) << c.name;
        EXPECT_EQ(mine.height, static_cast<std::uint32_t>(c.height)) << c.name;
        // Checked against cairo's file and then against the table, so a shared mistake would show
        // too.
        EXPECT_EQ(mine.hasAlpha, theirs.hasAlpha) << c.name;
        EXPECT_EQ(mine.hasAlpha, c.translucent) << c.name;
        // Two empty buffers would be equal as well; the size checks above rule that out.
        EXPECT_TRUE(mine.rgba == theirs.rgba) << c.name;
        cairo_surface_destroy(surface);
    }
}

TEST(SurfacePNGEncoder, RefusesWhatIsNoImageOfPixels)
{
    EXPECT_FALSE(SurfacePNGEncoder::encode(nullptr));
    // An A8 surface is an image, but has only alpha and no colour.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    EXPECT_FALSE(SurfacePNGEncoder::encode(mask));
    cairo_surface_destroy(mask);
    // A recording surface keeps drawing operations instead of pixels, and without extents it has
    // no size either.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    EXPECT_FALSE(SurfacePNGEncoder::encode(recording));
    cairo_surface_destroy(recording);
}

}  // namespace
