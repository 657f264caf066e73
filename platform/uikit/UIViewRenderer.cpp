/*
 * Draws a view tree into a UIRenderContext and delivers the picture as PNG bytes or a PNG file.
 * Both PNG methods have canDraw lay out and check the root before they size a context from its
 * bounds; render then walks the tree through drawView. A parent is drawn before its subviews, so
 * they cover it, and save and restore around each view keep its shift and clip from its siblings.
 */
#include <uikit/UIViewRenderer.h>

#include <cmath>

#include <foundation/NSLog.h>
#include <uikit/UIColor.h>
#include <uikit/UIRenderContext.h>
#include <uikit/UIView.h>

void UIViewRenderer::render(UIView& root, UIRenderContext& context)
{
    root.layoutIfNeeded();
    drawView(root, context, false);
}

void UIViewRenderer::drawView(UIView& view, UIRenderContext& context, bool applyFrame)
{
    // Returning early drops the whole subtree, since subviews are reached only through this call.
    if (view.isHidden())
        return;
    CGFloat alpha = view.presentationAlpha();
    if (alpha <= 0)
        return;
    CGRect frame = view.presentationFrame();
    // A view not yet placed (a null rectangle) has nowhere to be drawn.
    if (!std::isfinite(frame.origin.x) || !std::isfinite(frame.origin.y) || !std::isfinite(frame.size.width) ||
        !std::isfinite(frame.size.height))
        return;
    CGRect bounds = view.bounds();
    // The origin stays that of the bounds, which shifts the content, while the size follows the
    // frame an animation has reached.
    bounds.size = frame.size;
    CGRect local = CGRectMake(0, 0, frame.size.width, frame.size.height);

    context.save();
    if (applyFrame)
        context.translate(frame.origin.x, frame.origin.y);
    // Fading each drawing by itself would let overlaps show: two stacked opaque views at 0.5 would
    // cover 75%, while the group covers 50%.
    bool grouped = alpha < 1;
    if (grouped)
        context.beginTransparencyLayer();
    if (view.clipsToBounds())
        context.clipToRect(local);
    if (const auto& background = view.backgroundColor(); background && background->alpha() > 0)
        context.fillRect(local, *background);
    // Comes after the clip and background, which stay put when the content scrolls: with a bounds
    // origin of y 100, a subview at y 120 lands at 20.
    context.translate(-bounds.origin.x, -bounds.origin.y);
    view.drawRect(context, bounds);
    // A drawing may lay out or replace subviews: walk a copy.
    auto subviews = view.subviews();
    for (const auto& subview : subviews)
        drawView(*subview, context, true);
    if (grouped)
        context.endTransparencyLayer(alpha);
    context.restore();
}

namespace {

// Layout comes first because it may change the size that is checked. The tests are written as !(x
// > 0) so that NaN fails them too. A root of 320 by 480 at scale 2 needs 640 by 960 pixels and
// passes.
bool canDraw(UIView& root, CGFloat scale)
{
    root.layoutIfNeeded();
    CGSize size = root.bounds().size;
    // Beyond the maximum a picture is a mistake, not a screen.
    if (!(size.width > 0 && size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height) ||
        !(scale > 0) || size.width * scale > UIViewRenderer::kMaximumPixels ||
        size.height * scale > UIViewRenderer::kMaximumPixels) {
        NSLog("UIViewRenderer: nothing to draw at %gx%g points, scale %g", size.width, size.height, scale);
        return false;
    }
    return true;
}

}  // namespace

bool UIViewRenderer::writePNG(UIView& root, CGFloat scale, const std::string& path)
{
    if (!canDraw(root, scale))
        return false;
    UIRenderContext context(root.bounds().size, scale);
    render(root, context);
    if (AtomicFileWriter::Result written = context.writePNG(path); !written) {
        NSLog("UIViewRenderer: could not write %s: %s", path, written.reason);
        return false;
    }
    return true;
}

std::optional<std::string> UIViewRenderer::PNGData(UIView& root, CGFloat scale)
{
    if (!canDraw(root, scale))
        return std::nullopt;
    UIRenderContext context(root.bounds().size, scale);
    render(root, context);
    return context.pngData();
}
