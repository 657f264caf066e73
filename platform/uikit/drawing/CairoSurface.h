#pragma once

// Inside the drawing module only: a render context's surface, drawn with
// cairo, its texts through the text engine. A side is at most what the
// context allows; drawing with coordinates that are not numbers, or beyond
// a million points, draws nothing.

#include <cstdint>
#include <vector>

#include <cairo.h>

#include <uikit/drawing/TextEngine.h>
#include <uikit/private/DrawingModule.h>

class CairoSurface final : public drawing::Surface {
public:
    CairoSurface(int pixelWidth, int pixelHeight, CGFloat scale, TextEngine& engine);
    // On pixels the caller keeps, cleared first; rows whose `stride` cannot
    // hold `pixelWidth` words make a surface that draws nothing.
    CairoSurface(std::uint8_t* data, int pixelWidth, int pixelHeight, int stride, CGFloat scale, TextEngine& engine);
    ~CairoSurface() override;
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;

    void save() override;
    void restore() override;
    void translate(CGFloat dx, CGFloat dy) override;
    void clipToRect(CGRect rect) override;
    void clipToRoundedRect(CGRect rect, CGFloat radius) override;
    void beginTransparencyLayer() override;
    void endTransparencyLayer(CGFloat alpha) override;
    void fillRect(CGRect rect, drawing::Colour colour) override;
    void fillRoundedRect(CGRect rect, CGFloat radius, drawing::Colour colour) override;
    void strokeRoundedRect(CGRect rect, CGFloat radius, CGFloat lineWidth, drawing::Colour colour) override;
    void fillEllipse(CGRect rect, drawing::Colour colour) override;
    void strokePolyline(const std::vector<CGPoint>& points, CGFloat lineWidth, drawing::Colour colour) override;
    void drawText(std::string_view text, CGRect rect, const std::string& description, drawing::Colour colour,
                  int alignment, drawing::Truncation truncation, const std::optional<drawing::Shadow>& shadow) override;
    void drawImage(const CGImageRef& image, CGRect rect) override;
    drawing::Pixel pixelAtPoint(CGPoint point) const override;
    drawing::PixelRows pixelRows() const override;
    AtomicFileWriter::Result writePNG(const std::string& path) const override;
    std::optional<std::string> pngData() const override;

private:
    enum class Entry { Save, Layer };

    int pixelWidth_;
    int pixelHeight_;
    CGFloat scale_;
    TextEngine& engine_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    // What save and beginTransparencyLayer opened, innermost last; unmatched
    // restores and ends are ignored instead of breaking the drawing state.
    std::vector<Entry> stack_;
};
