#pragma once

#include <optional>
#include <string>

#include <coregraphics/CGGeometry.h>

class UIRenderContext;
class UIView;

// Draws a view tree as the screen shows it: pending layouts first, then each
// visible view's background, its own drawing and its subviews, clipped where
// the view clips, at the alpha and frame its animations have reached, a view
// with alpha below 1 composited as a group.
class UIViewRenderer {
public:
    // The root's bounds go to the context's origin; the root's own frame origin is not applied.
    static void render(UIView& root, UIRenderContext& context);
    // Draws the root's size at `scale` (2: two pixels a point) into a PNG at a
    // real path, whole or not at all. False (logged) when it cannot be written.
    static bool writePNG(UIView& root, CGFloat scale, const std::string& path);
    // The same picture as PNG bytes (for standard output); none (logged)
    // when there is nothing to draw.
    static std::optional<std::string> PNGData(UIView& root, CGFloat scale);
    // The largest width or height in pixels that a picture may have.
    static constexpr CGFloat kMaximumPixels = 16384;

private:
    static void drawView(UIView& view, UIRenderContext& context, bool applyFrame);
};
