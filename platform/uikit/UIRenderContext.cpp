#include <uikit/UIRenderContext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include <cairo.h>

#include <coregraphics/CGImage.h>
#include <foundation/AtomicFileWriter.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImage.h>
#include <uikit/private/SurfacePNGEncoder.h>
#include <uikit/private/TextEngine.h>

namespace {

// The largest surface side in pixels; beyond it the surface is cut.
constexpr double kMaxPixels = 16384;
// Coordinates beyond this many points are not drawn: the drawing library's
// fixed-point numbers would overflow and its state would stay broken.
constexpr double kMaxCoordinate = 1 << 20;

bool usable(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxCoordinate;
}

bool usable(CGRect rect)
{
    return usable(rect.origin.x) && usable(rect.origin.y) && usable(rect.size.width) && usable(rect.size.height);
}

double channel(CGFloat value)
{
    return std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0);
}

void setColour(cairo_t* cr, const UIColor& color)
{
    cairo_set_source_rgba(cr, channel(color.red()), channel(color.green()), channel(color.blue()),
                          channel(color.alpha()));
}

TextEngine::Colour textColour(const UIColor& color)
{
    return {channel(color.red()), channel(color.green()), channel(color.blue()), channel(color.alpha())};
}

void roundedRectPath(cairo_t* cr, CGRect rect, CGFloat radius)
{
    double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    double r = std::clamp(static_cast<double>(std::isnan(radius) ? 0 : radius), 0.0, std::min(w, h) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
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

struct UIRenderContext::Impl {
    enum class Entry { Save, Layer };

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int pixelWidth = 0;
    int pixelHeight = 0;
    // What save and beginTransparencyLayer opened, innermost last; unmatched
    // restores and ends are ignored instead of breaking the drawing state.
    std::vector<Entry> stack;
};

UIRenderContext::UIRenderContext(CGSize sizeInPoints, CGFloat scale) : impl_(std::make_unique<Impl>())
{
    scale_ = std::isfinite(scale) && scale > 0 && scale <= 16 ? scale : 1;
    auto side = [this](CGFloat points) {
        double pixels = std::isfinite(points) && points > 0 ? std::ceil(static_cast<double>(points) * scale_) : 0;
        return static_cast<int>(std::min(pixels, kMaxPixels));
    };
    impl_->pixelWidth = side(sizeInPoints.width);
    impl_->pixelHeight = side(sizeInPoints.height);
    auto points = [this](CGFloat length) {
        double limit = kMaxPixels / scale_;
        return static_cast<CGFloat>(std::isfinite(length) && length > 0 ? std::min<double>(length, limit) : 0);
    };
    size_ = CGSizeMake(points(sizeInPoints.width), points(sizeInPoints.height));
    impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, impl_->pixelWidth, impl_->pixelHeight);
    impl_->cr = cairo_create(impl_->surface);
    cairo_scale(impl_->cr, scale_, scale_);
}

UIRenderContext::~UIRenderContext()
{
    cairo_destroy(impl_->cr);
    cairo_surface_destroy(impl_->surface);
}

void UIRenderContext::save()
{
    cairo_save(impl_->cr);
    impl_->stack.push_back(Impl::Entry::Save);
}

void UIRenderContext::restore()
{
    if (impl_->stack.empty() || impl_->stack.back() != Impl::Entry::Save)
        return;
    impl_->stack.pop_back();
    cairo_restore(impl_->cr);
}

void UIRenderContext::translate(CGFloat dx, CGFloat dy)
{
    if (usable(dx) && usable(dy))
        cairo_translate(impl_->cr, dx, dy);
}

void UIRenderContext::clipToRect(CGRect rect)
{
    if (!usable(rect))
        return;
    cairo_rectangle(impl_->cr, rect.origin.x, rect.origin.y, std::max<double>(rect.size.width, 0),
                    std::max<double>(rect.size.height, 0));
    cairo_clip(impl_->cr);
}

void UIRenderContext::clipToRoundedRect(CGRect rect, CGFloat radius)
{
    if (!usable(rect))
        return;
    if (!hasArea(rect)) {
        clipToRect(rect);
        return;
    }
    roundedRectPath(impl_->cr, rect, radius);
    cairo_clip(impl_->cr);
}

void UIRenderContext::beginTransparencyLayer()
{
    cairo_push_group(impl_->cr);
    impl_->stack.push_back(Impl::Entry::Layer);
}

void UIRenderContext::endTransparencyLayer(CGFloat alpha)
{
    auto layer = std::find(impl_->stack.rbegin(), impl_->stack.rend(), Impl::Entry::Layer);
    if (layer == impl_->stack.rend())
        return;
    // Saves left open inside the layer close with it.
    while (impl_->stack.back() == Impl::Entry::Save) {
        cairo_restore(impl_->cr);
        impl_->stack.pop_back();
    }
    impl_->stack.pop_back();
    cairo_pop_group_to_source(impl_->cr);
    cairo_paint_with_alpha(impl_->cr, channel(alpha));
}

void UIRenderContext::fillRect(CGRect rect, const UIColor& color)
{
    if (!hasArea(rect))
        return;
    setColour(impl_->cr, color);
    cairo_rectangle(impl_->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(impl_->cr);
}

void UIRenderContext::fillRoundedRect(CGRect rect, CGFloat radius, const UIColor& color)
{
    if (!hasArea(rect))
        return;
    setColour(impl_->cr, color);
    roundedRectPath(impl_->cr, rect, radius);
    cairo_fill(impl_->cr);
}

void UIRenderContext::strokeRoundedRect(CGRect rect, CGFloat radius, CGFloat lineWidth, const UIColor& color)
{
    if (!hasArea(rect) || !usable(lineWidth) || lineWidth <= 0)
        return;
    setColour(impl_->cr, color);
    cairo_set_line_width(impl_->cr, lineWidth);
    roundedRectPath(impl_->cr, rect, radius);
    cairo_stroke(impl_->cr);
}

void UIRenderContext::fillEllipse(CGRect rect, const UIColor& color)
{
    if (!hasArea(rect))
        return;
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_translate(cr, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    cairo_scale(cr, rect.size.width / 2, rect.size.height / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    setColour(cr, color);
    cairo_fill(cr);
}

void UIRenderContext::strokePolyline(const std::vector<CGPoint>& points, CGFloat lineWidth, const UIColor& color)
{
    if (points.size() < 2 || !usable(lineWidth) || lineWidth <= 0)
        return;
    for (const CGPoint& point : points) {
        if (!usable(point.x) || !usable(point.y))
            return;
    }
    cairo_t* cr = impl_->cr;
    cairo_move_to(cr, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    cairo_save(cr);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, color);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void UIRenderContext::drawText(std::string_view text, CGRect rect, const std::shared_ptr<UIFont>& font,
                               const UIColor& color, int alignment, UITextTruncation truncation,
                               const std::optional<UITextShadow>& shadow)
{
    if (text.empty() || !usable(rect))
        return;
    std::shared_ptr<UIFont> used = font ? font : UIFont::systemFontOfSize(UIFont::systemFontSize());
    if (!used)
        return;
    auto mode = truncation == UITextTruncation::Tail ? TextEngine::Truncation::Tail : TextEngine::Truncation::None;
    TextEngine& engine = TextEngine::shared();
    if (shadow && shadow->color && usable(shadow->offset.width) && usable(shadow->offset.height)) {
        CGRect shadowRect = rect;
        shadowRect.origin.x += shadow->offset.width;
        shadowRect.origin.y += shadow->offset.height;
        engine.draw(impl_->cr, text, used->resolvedDescription(), shadowRect, alignment, mode,
                    textColour(*shadow->color));
    }
    engine.draw(impl_->cr, text, used->resolvedDescription(), rect, alignment, mode, textColour(color));
}

void UIRenderContext::drawImage(const UIImage& image, CGRect rect)
{
    if (!hasArea(rect))
        return;
    CGImageRef pixels =
        CGImageCreateCopyWithBitmapInfo(image.CGImage(), kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    if (!pixels || pixels->width > kMaxPixels || pixels->height > kMaxPixels)
        return;
    // Read only: the drawing library never writes to a source surface.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(pixels->pixels->data()), CAIRO_FORMAT_ARGB32, static_cast<int>(pixels->width),
        static_cast<int>(pixels->height), static_cast<int>(pixels->bytesPerRow));
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    cairo_scale(cr, rect.size.width / static_cast<double>(pixels->width),
                rect.size.height / static_cast<double>(pixels->height));
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, static_cast<double>(pixels->width), static_cast<double>(pixels->height));
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(source);
}

UIRenderContext::Pixel UIRenderContext::pixelAtPoint(CGPoint point) const
{
    if (!usable(point.x) || !usable(point.y))
        return {0, 0, 0, 0};
    double px = std::floor(static_cast<double>(point.x) * scale_);
    double py = std::floor(static_cast<double>(point.y) * scale_);
    if (px < 0 || py < 0 || px >= impl_->pixelWidth || py >= impl_->pixelHeight)
        return {0, 0, 0, 0};
    cairo_surface_flush(impl_->surface);
    const unsigned char* row = cairo_image_surface_get_data(impl_->surface) +
                               static_cast<int>(py) * cairo_image_surface_get_stride(impl_->surface);
    std::uint32_t value = 0;
    std::memcpy(&value, row + static_cast<int>(px) * 4, 4);
    std::uint8_t alpha = value >> 24;
    auto unpremultiply = [alpha](std::uint32_t premultiplied) -> std::uint8_t {
        if (alpha == 0)
            return 0;
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (premultiplied * 255 + alpha / 2) / alpha));
    };
    return {unpremultiply((value >> 16) & 0xFF), unpremultiply((value >> 8) & 0xFF), unpremultiply(value & 0xFF),
            alpha};
}

UIRenderContext::PixelRows UIRenderContext::pixelRows() const
{
    cairo_surface_flush(impl_->surface);
    return {cairo_image_surface_get_data(impl_->surface), impl_->pixelWidth, impl_->pixelHeight,
            cairo_image_surface_get_stride(impl_->surface)};
}

bool UIRenderContext::writePNG(const std::string& path) const
{
    std::optional<std::string> bytes = SurfacePNGEncoder::encode(impl_->surface);
    if (!bytes)
        return false;
    return static_cast<bool>(AtomicFileWriter::write(path, *bytes, AtomicFileWriter::ExistingPermissions::Replace,
                                                     std::filesystem::perms(0644)));
}
