#pragma once

#include <cstddef>
#include <memory>

#include <coregraphics/CGColor.h>

// An RGB colour with alpha; components are kept as given, also outside 0 to 1.
// Immutable. Equal colours (same components) hash alike, so a colour can key
// a map (UIColorHash, UIColorEqual).
class UIColor {
public:
    static std::shared_ptr<UIColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    // None for none. The first three components of an RGB colour, then its alpha.
    static std::shared_ptr<UIColor> colorWithCGColor(const CGColorRef& color);
    static std::shared_ptr<UIColor> clearColor();
    static std::shared_ptr<UIColor> blackColor();
    static std::shared_ptr<UIColor> whiteColor();
    static std::shared_ptr<UIColor> grayColor();

    UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);

    CGColorRef CGColor() const { return color_; }
    CGFloat red() const { return color_->components[0]; }
    CGFloat green() const { return color_->components[1]; }
    CGFloat blue() const { return color_->components[2]; }
    CGFloat alpha() const { return color_->components[3]; }

    bool isEqual(const UIColor& other) const;
    std::size_t hash() const;
    friend bool operator==(const UIColor& a, const UIColor& b) { return a.isEqual(b); }

private:
    CGColorRef color_;
};

struct UIColorHash {
    std::size_t operator()(const std::shared_ptr<UIColor>& color) const { return color ? color->hash() : 0; }
};
struct UIColorEqual {
    bool operator()(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) const
    {
        return a && b ? a->isEqual(*b) : a == b;
    }
};
