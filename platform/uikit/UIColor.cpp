/*
 * Builds immutable colours on top of CGColor and compares them by value. The named colours are new
 * objects on each call, so compare them with isEqual and not by pointer. Equality and hashing both
 * go through the component helpers below, which must change together or equal colours could land
 * in different hash buckets.
 */
#include <uikit/UIColor.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// -0 equals 0 and every NaN equals every other here, so both must hash alike.
std::size_t componentHash(CGFloat component)
{
    // Looks idle, but -0 passes the test too and is replaced by plain 0.
    if (component == 0)
        component = 0;
    if (std::isnan(component))
        component = std::numeric_limits<CGFloat>::quiet_NaN();
    return std::hash<CGFloat>{}(component);
}

bool sameComponent(CGFloat a, CGFloat b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

UIColor::UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
    : color_(CGColorCreateRGB(red, green, blue, alpha))
{
}

std::shared_ptr<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return std::make_shared<UIColor>(red, green, blue, alpha);
}

std::shared_ptr<UIColor> UIColor::colorWithCGColor(const CGColorRef& color)
{
    // A colour with fewer than four components, such as grey with alpha, gives none instead of a
    // read past the end.
    if (!color || color->components.size() < 4)
        return nullptr;
    const auto& c = color->components;
    return colorWithRed(c[0], c[1], c[2], c.back());
}

std::shared_ptr<UIColor> UIColor::clearColor()
{
    return colorWithRed(0, 0, 0, 0);
}

std::shared_ptr<UIColor> UIColor::blackColor()
{
    return colorWithRed(0, 0, 0, 1);
}

std::shared_ptr<UIColor> UIColor::whiteColor()
{
    return colorWithRed(1, 1, 1, 1);
}

std::shared_ptr<UIColor> UIColor::grayColor()
{
    return colorWithRed(0.5f, 0.5f, 0.5f, 1);
}

bool UIColor::isEqual(const UIColor& other) const
{
    return sameComponent(red(), other.red()) && sameComponent(green(), other.green()) &&
           sameComponent(blue(), other.blue()) && sameComponent(alpha(), other.alpha());
}

std::size_t UIColor::hash() const
{
    std::size_t hash = 0;
    // Multiplying before each xor makes the order count, so red and blue swapped normally hash
    // differently. Overflow just wraps.
    for (CGFloat component : {red(), green(), blue(), alpha()})
        hash = hash * 1000003u ^ componentHash(component);
    return hash;
}
