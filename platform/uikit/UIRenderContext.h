#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <coregraphics/CGGeometry.h>
#include <foundation/AtomicFileWriter.h>

class UIColor;
class UIFont;
class UIImage;

enum class UITextTruncation { None, Tail };

struct UITextShadow {
    std::shared_ptr<UIColor> color;
    CGSize offset;
};

// A drawing surface of a size in points at a scale (2: two pixels a point),
// drawn with cairo and pango. Coordinates are points, origin top left, y down.
// The renderer of view trees draws through this; tests read its pixels.
// A side is cut at 16384 pixels; a scale that is not above 0 and at most 16
// is 1. Drawing with coordinates that are not numbers, or beyond a million
// points, draws nothing. Main thread only.
class UIRenderContext {
public:
    UIRenderContext(CGSize sizeInPoints, CGFloat scale);
    // Pixels a caller keeps (a window's shared memory), as pixelRows() gives them.
    struct PixelBuffer {
        std::uint8_t* data = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;
    };
    // A surface drawn in place on `pixels` (cleared first), its size in
    // points theirs over `scale`; they must outlive the context. Pixels
    // beyond the side's limit, or rows too short for their width, are not
    // drawn on at all.
    UIRenderContext(PixelBuffer pixels, CGFloat scale);
    ~UIRenderContext();
    UIRenderContext(const UIRenderContext&) = delete;
    UIRenderContext& operator=(const UIRenderContext&) = delete;

    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }

    // State: save/restore nest; translate and clips apply until restore.
    void save();
    void restore();
    void translate(CGFloat dx, CGFloat dy);
    void clipToRect(CGRect rect);
    void clipToRoundedRect(CGRect rect, CGFloat radius);
    // Everything drawn between begin and end is composited with `alpha`.
    void beginTransparencyLayer();
    void endTransparencyLayer(CGFloat alpha);

    void fillRect(CGRect rect, const UIColor& color);
    void fillRoundedRect(CGRect rect, CGFloat radius, const UIColor& color);
    void strokeRoundedRect(CGRect rect, CGFloat radius, CGFloat lineWidth, const UIColor& color);
    void fillEllipse(CGRect rect, const UIColor& color);
    void strokePolyline(const std::vector<CGPoint>& points, CGFloat lineWidth, const UIColor& color);

    // One line of text in `rect`, vertically centred; alignment 0 left,
    // 1 centre, 2 right; none as font is the system font.
    void drawText(std::string_view text, CGRect rect, const std::shared_ptr<UIFont>& font, const UIColor& color,
                  int alignment, UITextTruncation truncation, const std::optional<UITextShadow>& shadow);
    void drawImage(const UIImage& image, CGRect rect);

    // The pixel at a point of the surface (translations do not apply), as
    // 8-bit red, green, blue, alpha, not premultiplied; zero outside.
    struct Pixel {
        std::uint8_t red, green, blue, alpha;
    };
    Pixel pixelAtPoint(CGPoint point) const;

    // The surface's pixels, for a window that shows them: rows of 32-bit
    // premultiplied ARGB words in the machine's byte order, `stride` bytes
    // apart. Valid until the next drawing or the context's end.
    struct PixelRows {
        const std::uint8_t* data = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;
    };
    PixelRows pixelRows() const;

    // Writes the surface as PNG to a real path (not a device path) through
    // AtomicFileWriter: whole or not at all, a device or a pipe in place.
    AtomicFileWriter::Result writePNG(const std::string& path) const;
    // The same PNG in memory; none when it cannot be made.
    std::optional<std::string> pngData() const;

private:
    struct Impl;
    CGSize size_;
    CGFloat scale_;
    std::unique_ptr<Impl> impl_;
};
