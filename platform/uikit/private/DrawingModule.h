#pragma once

// Inside the UIKit library only: what the drawing module gives. Everything
// that needs the text engine (pango, harfbuzz, fontconfig) or the drawing
// library (cairo) lives in that module, which UIKit opens only when a font
// must be resolved, a text measured or a surface drawn: a run whose fonts
// and sizes the text metrics cache knows loads none of those libraries.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <coregraphics/CGGeometry.h>
#include <coregraphics/CGImage.h>
#include <foundation/AtomicFileWriter.h>

namespace drawing {

// The installed face that a platform font name stands for.
struct Face {
    std::string family;
    std::string style;
    std::string description;  // the text engine's description of the face, without a size
};

struct Metrics {
    CGFloat ascender;  // positive
    CGFloat descender;  // negative or zero
};

struct Colour {
    double red, green, blue, alpha;
};

enum class Truncation { None, Tail };

struct Shadow {
    Colour colour;
    CGSize offset;
};

struct Pixel {
    std::uint8_t red, green, blue, alpha;
};

struct PixelRows {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// What UIKit is told by the module.
class Listener {
public:
    // The engine started: the files and folders its results depend on.
    virtual void engineStarted(const std::vector<std::string>& paths) = 0;
    // A font file that a result depends on.
    virtual void engineUsedFile(const std::string& path) = 0;

protected:
    ~Listener() = default;
};

// One surface: UIRenderContext's drawing, with coordinates already checked
// where the context checks them.
class Surface {
public:
    virtual ~Surface() = default;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(CGFloat dx, CGFloat dy) = 0;
    virtual void clipToRect(CGRect rect) = 0;
    virtual void clipToRoundedRect(CGRect rect, CGFloat radius) = 0;
    virtual void beginTransparencyLayer() = 0;
    virtual void endTransparencyLayer(CGFloat alpha) = 0;
    virtual void fillRect(CGRect rect, Colour colour) = 0;
    virtual void fillRoundedRect(CGRect rect, CGFloat radius, Colour colour) = 0;
    virtual void strokeRoundedRect(CGRect rect, CGFloat radius, CGFloat lineWidth, Colour colour) = 0;
    virtual void fillEllipse(CGRect rect, Colour colour) = 0;
    virtual void strokePolyline(const std::vector<CGPoint>& points, CGFloat lineWidth, Colour colour) = 0;
    virtual void drawText(std::string_view text, CGRect rect, const std::string& description, Colour colour,
                          int alignment, Truncation truncation, const std::optional<Shadow>& shadow) = 0;
    virtual void drawImage(const CGImageRef& image, CGRect rect) = 0;
    virtual Pixel pixelAtPoint(CGPoint point) const = 0;
    virtual PixelRows pixelRows() const = 0;
    virtual AtomicFileWriter::Result writePNG(const std::string& path) const = 0;
    // The PNG bytes; none when they cannot be made.
    virtual std::optional<std::string> pngData() const = 0;
};

class Module {
public:
    // As TextEngine gives them (see there).
    virtual std::optional<Face> resolve(std::string_view postScriptName) = 0;
    virtual std::optional<Face> resolveFamily(std::string_view familyAndStyle) = 0;
    virtual std::string describe(const Face& face, CGFloat pointSize) = 0;
    virtual std::optional<Metrics> metrics(const Face& face, CGFloat pointSize) = 0;
    virtual CGSize measure(std::string_view text, const std::string& description) = 0;
    // A clear surface of whole pixels, drawn on in points at the scale.
    virtual std::unique_ptr<Surface> makeSurface(int pixelWidth, int pixelHeight, CGFloat scale) = 0;
    // The same on pixels the caller keeps (rows of `stride` bytes of 32-bit
    // premultiplied ARGB words), cleared first and drawn in place; they must
    // outlive the surface.
    virtual std::unique_ptr<Surface> makeSurfaceOnPixels(std::uint8_t* data, int pixelWidth, int pixelHeight,
                                                         int stride, CGFloat scale) = 0;

protected:
    ~Module() = default;
};

// The module's one entry point; the module lives for the process.
using ModuleEntry = Module* (*)(Listener* listener);
inline constexpr char kModuleEntryName[] = "dayvane_uikit_drawing_module";
inline constexpr char kModuleFileName[] = "libuikit_drawing.so";

}  // namespace drawing
