#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <coregraphics/CGContext.h>
#include <coregraphics/CGImage.h>

namespace dayvane {

// The tint bitmap: a context over a zero-filled buffer of width * 4 * height
// bytes, 8 bits a component, device RGB, alpha first and premultiplied (the
// bytes of a pixel are alpha, red, green, blue). The bitmap owns the buffer
// and lets go of the context before it frees it.
class ARGBBitmapContext {
public:
    ARGBBitmapContext(std::unique_ptr<std::uint8_t[]> buffer, CGContextRef context)
        : buffer_(std::move(buffer)), context_(std::move(context))
    {
    }
    ~ARGBBitmapContext() { context_.reset(); }
    ARGBBitmapContext(const ARGBBitmapContext&) = delete;
    ARGBBitmapContext& operator=(const ARGBBitmapContext&) = delete;

    const CGContextRef& context() const { return context_; }
    std::uint8_t* data() const { return buffer_.get(); }

private:
    std::unique_ptr<std::uint8_t[]> buffer_;
    CGContextRef context_;
};

// A bitmap of the image's pixel size; none for no image, no colour space, no
// memory or no context.
std::unique_ptr<ARGBBitmapContext> CreateARGBBitmapContext(const CGImageRef& image);

}  // namespace dayvane
