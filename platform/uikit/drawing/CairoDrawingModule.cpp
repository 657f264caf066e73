// The drawing module's entry: the text engine and cairo surfaces behind
// the interface that UIKit opens it for.

#include <uikit/drawing/CairoSurface.h>
#include <uikit/drawing/TextEngine.h>
#include <uikit/private/DrawingModule.h>

namespace {

// Serves the drawing interface by passing font lookups, metrics and measuring to the shared
// TextEngine and by making CairoSurface objects that are given the same engine. The exported
// function builds a single module and returns it on every call. The listener is kept and handed
// over each time the engine is fetched.
class CairoDrawingModule final : public drawing::Module {
public:
    explicit CairoDrawingModule(drawing::Listener* listener) : listener_(listener) {}

    std::optional<drawing::Face> resolve(std::string_view postScriptName) override
    {
        return engine().resolve(postScriptName);
    }
    std::optional<drawing::Face> resolveFamily(std::string_view familyAndStyle) override
    {
        return engine().resolveFamily(familyAndStyle);
    }
    std::string describe(const drawing::Face& face, CGFloat pointSize) override
    {
        // A static call, so describing a face does not go through engine().
        return TextEngine::describe(face, pointSize);
    }
    std::optional<drawing::Metrics> metrics(const drawing::Face& face, CGFloat pointSize) override
    {
        return engine().metrics(face, pointSize);
    }
    CGSize measure(std::string_view text, const std::string& description) override
    {
        return engine().measure(text, description);
    }
    std::unique_ptr<drawing::Surface> makeSurface(int pixelWidth, int pixelHeight, CGFloat scale) override
    {
        return std::make_unique<CairoSurface>(pixelWidth, pixelHeight, scale, engine());
    }
    std::unique_ptr<drawing::Surface> makeSurfaceOnPixels(std::uint8_t* data, int pixelWidth, int pixelHeight,
                                                          int stride, CGFloat scale) override
    {
        // The surface draws straight into the caller's memory, so data must outlive it.
        return std::make_unique<CairoSurface>(data, pixelWidth, pixelHeight, stride, scale, engine());
    }

private:
    // Started when first needed: a surface without text reads no font configuration.
    TextEngine& engine() { return TextEngine::shared(listener_); }

    // Not owned. It is used again at each engine() call, so it must stay valid as long as the
    // module is in use.
    drawing::Listener* listener_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) drawing::Module*
dayvane_uikit_drawing_module(drawing::Listener* listener)
{
    // Only the first call's listener counts; one passed later is ignored. The module is never
    // deleted, so the pointer stays valid until the process ends.
    static CairoDrawingModule* module = new CairoDrawingModule(listener);
    return module;
}
