/*
 * Passes drawing calls in points to a surface made by the drawing module, turning this class's
 * colours, shadows and pixel types into the module's. The constructors settle the scale and size,
 * then ask the loader for the module. A null surface stands for nothing to draw on, so each call
 * checks it first: drawing does nothing and reading gives an empty answer. Callers therefore need
 * not ask whether the module was loaded.
 */
#include <uikit/UIRenderContext.h>

#include <algorithm>
#include <cmath>

#include <uikit/UIColor.h>
#include <uikit/UIFont.h>
#include <uikit/UIImage.h>
#include <uikit/private/DrawingModuleLoader.h>

namespace {

// The largest surface side in pixels; beyond it the surface is cut.
constexpr double kMaxPixels = 16384;

// NaN is caught first because std::clamp would hand it back unchanged; other values are held to 0
// to 1, so 1.4 becomes 1.
double channel(CGFloat value)
{
    return std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0);
}

drawing::Colour colourOf(const UIColor& color)
{
    return {channel(color.red()), channel(color.green()), channel(color.blue()), channel(color.alpha())};
}

}  // namespace

// The drawing itself is the drawing module's; without the module a context
// draws nothing and reads as clear.
struct UIRenderContext::Impl {
    // Stays null when the module is absent or the caller's pixels are refused.
    std::unique_ptr<drawing::Surface> surface;
};

UIRenderContext::UIRenderContext(CGSize sizeInPoints, CGFloat scale) : impl_(std::make_unique<Impl>())
{
    // Set before the lambdas run, since both divide or multiply by it. NaN, infinity, 0 and
    // negatives all fall back to 1.
    scale_ = std::isfinite(scale) && scale > 0 && scale <= 16 ? scale : 1;
    auto side = [this](CGFloat points) {
        // Rounding up gives a partly covered pixel its place: 100.25 points at scale 2 become 201
        // pixels. The limit is applied before the cast, so a huge length cannot overflow int.
        double pixels = std::isfinite(points) && points > 0 ? std::ceil(static_cast<double>(points) * scale_) : 0;
        return static_cast<int>(std::min(pixels, kMaxPixels));
    };
    auto points = [this](CGFloat length) {
        // The pixel limit in points, 8192 at scale 2. The reported size is cut to it but not
        // rounded, so it may be a little under the pixel size.
        double limit = kMaxPixels / scale_;
        return static_cast<CGFloat>(std::isfinite(length) && length > 0 ? std::min<double>(length, limit) : 0);
    };
    size_ = CGSizeMake(points(sizeInPoints.width), points(sizeInPoints.height));
    if (drawing::Module* module = DrawingModuleLoader::module())
        impl_->surface = module->makeSurface(side(sizeInPoints.width), side(sizeInPoints.height), scale_);
}

UIRenderContext::UIRenderContext(PixelBuffer pixels, CGFloat scale) : impl_(std::make_unique<Impl>())
{
    scale_ = std::isfinite(scale) && scale > 0 && scale <= 16 ? scale : 1;
    // The width is checked against the limit before it is multiplied, so width * 4 cannot
    // overflow. A row of 100 pixels needs a stride of at least 400 bytes.
    const bool fits = pixels.data && pixels.width > 0 && pixels.height > 0 && pixels.width <= kMaxPixels &&
                      pixels.height <= kMaxPixels && pixels.stride >= pixels.width * 4;
    // A 640 by 960 buffer at scale 2 reports 320 by 480 points; a refused one reports zero.
    size_ = fits ? CGSizeMake(static_cast<CGFloat>(pixels.width / scale_), static_cast<CGFloat>(pixels.height / scale_))
                 : CGSizeMake(0, 0);
    if (!fits)
        return;
    if (drawing::Module* module = DrawingModuleLoader::module())
        impl_->surface = module->makeSurfaceOnPixels(pixels.data, pixels.width, pixels.height, pixels.stride, scale_);
}

// Defined here because unique_ptr can only destroy Impl where its type is complete.
UIRenderContext::~UIRenderContext() = default;

void UIRenderContext::save()
{
    if (impl_->surface)
        impl_->surface->save();
}

void UIRenderContext::restore()
{
    if (impl_->surface)
        impl_->surface->restore();
}

void UIRenderContext::translate(CGFloat dx, CGFloat dy)
{
    if (impl_->surface)
        impl_->surface->translate(dx, dy);
}

void UIRenderContext::clipToRect(CGRect rect)
{
    if (impl_->surface)
        impl_->surface->clipToRect(rect);
}

void UIRenderContext::clipToRoundedRect(CGRect rect, CGFloat radius)
{
    if (impl_->surface)
        impl_->surface->clipToRoundedRect(rect, radius);
}

void UIRenderContext::beginTransparencyLayer()
{
    if (impl_->surface)
        impl_->surface->beginTransparencyLayer();
}

void UIRenderContext::endTransparencyLayer(CGFloat alpha)
{
    if (impl_->surface)
        impl_->surface->endTransparencyLayer(alpha);
}

void UIRenderContext::fillRect(CGRect rect, const UIColor& color)
{
    // Only the colour is converted and clamped; the geometry goes to the surface as given.
    if (impl_->surface)
        impl_->surface->fillRect(rect, colourOf(color));
}

void UIRenderContext::fillRoundedRect(CGRect rect, CGFloat radius, const UIColor& color)
{
    if (impl_->surface)
        impl_->surface->fillRoundedRect(rect, radius, colourOf(color));
}

void UIRenderContext::strokeRoundedRect(CGRect rect, CGFloat radius, CGFloat lineWidth, const UIColor& color)
{
    if (impl_->surface)
        impl_->surface->strokeRoundedRect(rect, radius, lineWidth, colourOf(color));
}

void UIRenderContext::fillEllipse(CGRect rect, const UIColor& color)
{
    if (impl_->surface)
        impl_->surface->fillEllipse(rect, colourOf(color));
}

void UIRenderContext::strokePolyline(const std::vector<CGPoint>& points, CGFloat lineWidth, const UIColor& color)
{
    if (impl_->surface)
        impl_->surface->strokePolyline(points, lineWidth, colourOf(color));
}

void UIRenderContext::drawText(std::string_view text, CGRect rect, const std::shared_ptr<UIFont>& font,
                               const UIColor& color, int alignment, UITextTruncation truncation,
                               const std::optional<UITextShadow>& shadow)
{
    if (!impl_->surface || text.empty())
        return;
    // The font is looked up only once there is something to draw, and the text is dropped if even
    // the system font cannot be had.
    std::shared_ptr<UIFont> used = font ? font : UIFont::systemFontOfSize(UIFont::systemFontSize());
    if (!used)
        return;
    std::optional<drawing::Shadow> shadowToDraw;
    // A shadow without a colour counts as no shadow.
    if (shadow && shadow->color)
        shadowToDraw = drawing::Shadow{colourOf(*shadow->color), shadow->offset};
    impl_->surface->drawText(
        text, rect, used->resolvedDescription(), colourOf(color), alignment,
        truncation == UITextTruncation::Tail ? drawing::Truncation::Tail : drawing::Truncation::None, shadowToDraw);
}

void UIRenderContext::drawImage(const UIImage& image, CGRect rect)
{
    // The image's own scale is not passed on; the rect alone says how large it is drawn.
    if (impl_->surface)
        impl_->surface->drawImage(image.CGImage(), rect);
}

UIRenderContext::Pixel UIRenderContext::pixelAtPoint(CGPoint point) const
{
    if (!impl_->surface)
        return {0, 0, 0, 0};
    drawing::Pixel pixel = impl_->surface->pixelAtPoint(point);
    return {pixel.red, pixel.green, pixel.blue, pixel.alpha};
}

UIRenderContext::PixelRows UIRenderContext::pixelRows() const
{
    // Null data and zero sizes tell the caller there are no rows to show.
    if (!impl_->surface)
        return {};
    drawing::PixelRows rows = impl_->surface->pixelRows();
    // The data pointer is borrowed from the surface, not copied, so the caller must not free it.
    return {rows.data, rows.width, rows.height, rows.stride};
}

std::optional<std::string> UIRenderContext::pngData() const
{
    return impl_->surface ? impl_->surface->pngData() : std::nullopt;
}

AtomicFileWriter::Result UIRenderContext::writePNG(const std::string& path) const
{
    // Fails with a message before the path is touched, so an existing file there stays as it is.
    if (!impl_->surface)
        return {false, "there is no picture to write"};
    return impl_->surface->writePNG(path);
}
