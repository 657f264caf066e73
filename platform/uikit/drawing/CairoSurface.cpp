/*
 * Implements a drawing surface on a cairo image of premultiplied 32-bit pixels; callers work in
 * points, and the context's matrix scales them to pixels. Drawing methods test their coordinates
 * first and return without drawing when one is out of range. Saves and transparency layers share
 * stack_, which records the order they were opened in, so that they are closed in reverse. Text
 * goes to the TextEngine, and the result can be read as single pixels, rows or PNG.
 */
#include <uikit/drawing/CairoSurface.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include <foundation/AtomicFileWriter.h>
#include <uikit/drawing/SurfacePNGEncoder.h>

namespace {

// Images with a side beyond this are not drawn.
constexpr double kMaxPixels = 16384;
// Coordinates beyond this many points are not drawn: the drawing library's
// fixed-point numbers would overflow and its state would stay broken.
constexpr double kMaxCoordinate = 1 << 20;

bool usable(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxCoordinate;
}

// Zero and negative sizes pass, so methods that fill an area ask hasArea instead.
bool usable(CGRect rect)
{
    return usable(rect.origin.x) && usable(rect.origin.y) && usable(rect.size.width) && usable(rect.size.height);
}

// NaN needs its own case because std::clamp would hand it through: both of its comparisons are
// false.
double channel(CGFloat value)
{
    return std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0);
}

void setColour(cairo_t* cr, drawing::Colour colour)
{
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
}

// Adds the outline to the path, clockwise from the top right corner; cairo joins each arc to the
// next with a straight line. The radius is held to half the shorter side: 100 by 40 with radius 30
// uses 20. The rectangle must have a positive size, or the clamp's upper bound could fall below
// its lower one.
void roundedRectPath(cairo_t* cr, CGRect rect, CGFloat radius)
{
    double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    double r = std::clamp(static_cast<double>(std::isnan(radius) ? 0 : radius), 0.0, std::min(w, h) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
    // Without this, cairo would draw a line from a current point left in the path to the first
    // arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -quarter, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, quarter);
    cairo_arc(cr, x + r, y + h - r, r, quarter, 2 * quarter);
    cairo_arc(cr, x + r, y + r, r, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

bool hasArea(CGRect rect)
{
    return usable(rect) && rect.size.width > 0 && rect.size.height > 0;
}

}  // namespace

// The size is in pixels and scale is pixels per point: at scale 2, a 10 point square covers 20 by
// 20 pixels.
CairoSurface::CairoSurface(int pixelWidth, int pixelHeight, CGFloat scale, TextEngine& engine)
    : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), scale_(scale), engine_(engine)
{
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, scale_, scale_);
}

CairoSurface::CairoSurface(std::uint8_t* data, int pixelWidth, int pixelHeight, int stride, CGFloat scale,
                           TextEngine& engine)
    : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), scale_(scale), engine_(engine)
{
    surface_ = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_, stride);
    cr_ = cairo_create(surface_);
    // Cleared as a new surface is: what was there before does not show through.
    cairo_save(cr_);
    // The operator belongs to the saved state, so the restore below brings normal drawing back.
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_scale(cr_, scale_, scale_);
}

// Pixel memory handed to the second constructor is not freed here; it stays the caller's.
CairoSurface::~CairoSurface()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void CairoSurface::save()
{
    cairo_save(cr_);
    stack_.push_back(Entry::Save);
}

// Does nothing unless the newest open entry is a save. An unmatched restore would otherwise put
// the cairo context into a lasting error state, or reach out of an open layer.
void CairoSurface::restore()
{
    if (stack_.empty() || stack_.back() != Entry::Save)
        return;
    stack_.pop_back();
    cairo_restore(cr_);
}

void CairoSurface::translate(CGFloat dx, CGFloat dy)
{
    if (usable(dx) && usable(dy))
        cairo_translate(cr_, dx, dy);
}

void CairoSurface::clipToRect(CGRect rect)
{
    if (!usable(rect))
        return;
    // A negative size counts as zero, which clips everything away; cairo itself would extend the
    // rectangle to the other side.
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, std::max<double>(rect.size.width, 0),
                    std::max<double>(rect.size.height, 0));
    // Intersects with the clip already in force, so a clip can only shrink until the enclosing
    // save or layer closes.
    cairo_clip(cr_);
}

void CairoSurface::clipToRoundedRect(CGRect rect, CGFloat radius)
{
    if (!usable(rect))
        return;
    // An empty rectangle must still hide what follows, so it is clipped to and not skipped as a
    // fill would be.
    if (!hasArea(rect)) {
        clipToRect(rect);
        return;
    }
    roundedRectPath(cr_, rect, radius);
    cairo_clip(cr_);
}

void CairoSurface::beginTransparencyLayer()
{
    // Redirects drawing to a temporary surface and also saves the graphics state, which the
    // matching pop brings back.
    cairo_push_group(cr_);
    stack_.push_back(Entry::Layer);
}

// Does nothing when no layer is open. With save, layer, save, save on the stack, the two inner
// saves are restored, the layer is popped and the outer save stays open.
void CairoSurface::endTransparencyLayer(CGFloat alpha)
{
    auto layer = std::find(stack_.rbegin(), stack_.rend(), Entry::Layer);
    if (layer == stack_.rend())
        return;
    // Saves left open inside the layer close with it.
    while (stack_.back() == Entry::Save) {
        cairo_restore(cr_);
        stack_.pop_back();
    }
    stack_.pop_back();
    // The pop also undoes shifts and clips made inside the layer, so the picture is painted under
    // the state from before it began, with alpha applied once to the whole.
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, channel(alpha));
}

void CairoSurface::fillRect(CGRect rect, drawing::Colour colour)
{
    if (!hasArea(rect))
        return;
    setColour(cr_, colour);
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cr_);
}

void CairoSurface::fillRoundedRect(CGRect rect, CGFloat radius, drawing::Colour colour)
{
    if (!hasArea(rect))
        return;
    setColour(cr_, colour);
    roundedRectPath(cr_, rect, radius);
    cairo_fill(cr_);
}

void CairoSurface::strokeRoundedRect(CGRect rect, CGFloat radius, CGFloat lineWidth, drawing::Colour colour)
{
    if (!hasArea(rect) || !usable(lineWidth) || lineWidth <= 0)
        return;
    setColour(cr_, colour);
    // The line is centred on the outline, so half of it falls outside the rectangle: a width of 2
    // reaches 1 point beyond each edge.
    cairo_set_line_width(cr_, lineWidth);
    roundedRectPath(cr_, rect, radius);
    cairo_stroke(cr_);
}

void CairoSurface::fillEllipse(CGRect rect, drawing::Colour colour)
{
    if (!hasArea(rect))
        return;
    cairo_t* cr = cr_;
    cairo_save(cr);
    // Moves and stretches the axes so that a unit circle becomes the ellipse: for 100 by 50 at the
    // origin, the centre is (50, 25) and the factors are 50 and 25.
    cairo_translate(cr, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    cairo_scale(cr, rect.size.width / 2, rect.size.height / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    // The path survives a restore, its points having been transformed when they were added. The
    // colour would not survive, so it is set afterwards.
    cairo_restore(cr);
    setColour(cr, colour);
    cairo_fill(cr);
}

void CairoSurface::strokePolyline(const std::vector<CGPoint>& points, CGFloat lineWidth, drawing::Colour colour)
{
    if (points.size() < 2 || !usable(lineWidth) || lineWidth <= 0)
        return;
    // All points are checked before the first is added, so a bad one leaves no half-built path for
    // the next drawing to pick up.
    for (const CGPoint& point : points) {
        if (!usable(point.x) || !usable(point.y))
            return;
    }
    cairo_t* cr = cr_;
    cairo_move_to(cr, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    // Keeps the round caps and joins out of later strokes; strokeRoundedRect sets only the width.
    cairo_save(cr);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, colour);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CairoSurface::drawText(std::string_view text, CGRect rect, const std::string& description, drawing::Colour colour,
                            int alignment, drawing::Truncation truncation, const std::optional<drawing::Shadow>& shadow)
{
    if (text.empty() || !usable(rect))
        return;
    // The shadow is drawn first so that the text lies over it. An unusable offset drops only the
    // shadow.
    if (shadow && usable(shadow->offset.width) && usable(shadow->offset.height)) {
        CGRect shadowRect = rect;
        shadowRect.origin.x += shadow->offset.width;
        shadowRect.origin.y += shadow->offset.height;
        engine_.draw(cr_, text, description, shadowRect, alignment, truncation, shadow->colour);
    }
    engine_.draw(cr_, text, description, rect, alignment, truncation, colour);
}

void CairoSurface::drawImage(const CGImageRef& image, CGRect rect)
{
    if (!hasArea(rect))
        return;
    // Converts to the layout of cairo's ARGB32, with alpha in the top byte of a host-order word.
    // cairo reads this memory directly, so pixels must outlive source.
    CGImageRef pixels =
        CGImageCreateCopyWithBitmapInfo(image, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    // The limit also keeps the casts to int below in range.
    if (!pixels || pixels->width > kMaxPixels || pixels->height > kMaxPixels)
        return;
    // Read only: the drawing library never writes to a source surface.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(pixels->pixels->data()), CAIRO_FORMAT_ARGB32, static_cast<int>(pixels->width),
        static_cast<int>(pixels->height), static_cast<int>(pixels->bytesPerRow));
    cairo_t* cr = cr_;
    cairo_save(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    // From here on, units are image pixels: an image 200 pixels wide in a 100 point rectangle is
    // scaled by 0.5.
    cairo_scale(cr, rect.size.width / static_cast<double>(pixels->width),
                rect.size.height / static_cast<double>(pixels->height));
    cairo_set_source_surface(cr, source, 0, 0);
    // Repeats the border pixels where filtering samples past the edge; otherwise a stretched image
    // would fade out along its sides.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, static_cast<double>(pixels->width), static_cast<double>(pixels->height));
    cairo_fill(cr);
    // Drops the context's hold on source before it is destroyed and pixels goes out of scope.
    cairo_restore(cr);
    cairo_surface_destroy(source);
}

// The point is measured from the surface's corner, whatever translation is in force. Outside the
// surface the answer is fully transparent.
drawing::Pixel CairoSurface::pixelAtPoint(CGPoint point) const
{
    if (!usable(point.x) || !usable(point.y))
        return {0, 0, 0, 0};
    // Rounding down, not towards zero: at scale 2, 10.75 is pixel 21, and -0.2 becomes -1 and is
    // turned away instead of read as pixel 0.
    double px = std::floor(static_cast<double>(point.x) * scale_);
    double py = std::floor(static_cast<double>(point.y) * scale_);
    if (px < 0 || py < 0 || px >= pixelWidth_ || py >= pixelHeight_)
        return {0, 0, 0, 0};
    // Completes pending drawing before the memory is read directly.
    cairo_surface_flush(surface_);
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + static_cast<int>(py) * cairo_image_surface_get_stride(surface_);
    std::uint32_t value = 0;
    std::memcpy(&value, row + static_cast<int>(px) * 4, 4);
    std::uint8_t alpha = value >> 24;
    auto unpremultiply = [alpha](std::uint32_t premultiplied) -> std::uint8_t {
        if (alpha == 0)
            return 0;
        // Undoes the premultiplication with rounding: at alpha 128, a stored 64 gives (16320 + 64)
        // / 128 = 128. The minimum guards against a stored value larger than alpha.
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (premultiplied * 255 + alpha / 2) / alpha));
    };
    return {unpremultiply((value >> 16) & 0xFF), unpremultiply((value >> 8) & 0xFF), unpremultiply(value & 0xFF),
            alpha};
}

// The colours stay premultiplied, unlike those from pixelAtPoint. Step from row to row by the
// stride, which need not equal four times the width.
drawing::PixelRows CairoSurface::pixelRows() const
{
    cairo_surface_flush(surface_);
    return {cairo_image_surface_get_data(surface_), pixelWidth_, pixelHeight_,
            cairo_image_surface_get_stride(surface_)};
}

std::optional<std::string> CairoSurface::pngData() const
{
    return SurfacePNGEncoder::encode(surface_);
}

AtomicFileWriter::Result CairoSurface::writePNG(const std::string& path) const
{
    // Encoding comes before the path is touched, so a failure here leaves an existing file as it
    // was.
    std::optional<std::string> bytes = SurfacePNGEncoder::encode(surface_);
    if (!bytes)
        return {false, "the picture cannot be encoded as PNG"};
    return AtomicFileWriter::write(path, *bytes, AtomicFileWriter::ExistingPermissions::Replace,
                                   std::filesystem::perms(0644));
}
