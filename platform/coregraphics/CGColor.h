#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <coregraphics/CGGeometry.h>

// Colour spaces and colours. References are shared; "release" is letting go.
struct CGColorSpace {
    enum class Model { RGB };
    Model model = Model::RGB;
    std::size_t numberOfComponents = 3;  // without alpha
};
using CGColorSpaceRef = std::shared_ptr<const CGColorSpace>;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();

// A colour: its space and its components, colour components then alpha,
// kept as given (also outside 0 to 1).
struct CGColor {
    CGColorSpaceRef space;
    std::vector<CGFloat> components;
};
using CGColorRef = std::shared_ptr<const CGColor>;

// `components` holds the space's components then alpha. None without a space.
CGColorRef CGColorCreate(const CGColorSpaceRef& space, const CGFloat* components);
CGColorRef CGColorCreateRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
// The components, alpha last; nullptr for none.
const CGFloat* CGColorGetComponents(const CGColorRef& color);
std::size_t CGColorGetNumberOfComponents(const CGColorRef& color);
CGFloat CGColorGetAlpha(const CGColorRef& color);
