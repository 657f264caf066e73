/*
 * Builds immutable, shared colours and reads them back. The readers answer a null colour with null
 * or 0, so the result of a failed creation can be handed straight to them.
 */
#include <coregraphics/CGColor.h>

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    static const CGColorSpaceRef deviceRGB = std::make_shared<const CGColorSpace>();
    return deviceRGB;
}

CGColorRef CGColorCreate(const CGColorSpaceRef& space, const CGFloat* components)
{
    if (!space || !components)
        return nullptr;
    // One more than the space counts, for alpha: device RGB has 3, so exactly 4 values are read
    // from `components`.
    std::size_t count = space->numberOfComponents + 1;
    return std::make_shared<const CGColor>(CGColor{space, std::vector<CGFloat>(components, components + count)});
}

CGColorRef CGColorCreateRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    const CGFloat components[] = {red, green, blue, alpha};
    return CGColorCreate(CGColorSpaceCreateDeviceRGB(), components);
}

const CGFloat* CGColorGetComponents(const CGColorRef& color)
{
    return color ? color->components.data() : nullptr;
}

std::size_t CGColorGetNumberOfComponents(const CGColorRef& color)
{
    return color ? color->components.size() : 0;
}

CGFloat CGColorGetAlpha(const CGColorRef& color)
{
    return color && !color->components.empty() ? color->components.back() : 0;
}
