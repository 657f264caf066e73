#pragma once

#include <limits>

// Lengths in points, single precision, as the platform's.
using CGFloat = float;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline constexpr CGPoint CGPointMake(CGFloat x, CGFloat y)
{
    return {x, y};
}
inline constexpr CGSize CGSizeMake(CGFloat width, CGFloat height)
{
    return {width, height};
}
inline constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return {{x, y}, {width, height}};
}
inline constexpr CGRect CGRectZero{};
// "No rectangle": an origin at infinity and no size, what an operation gives
// or takes when there is no place yet.
inline constexpr CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()},
                                   {0, 0}};

inline constexpr bool CGRectIsNull(const CGRect& r)
{
    return r.origin.x == std::numeric_limits<CGFloat>::infinity() ||
           r.origin.y == std::numeric_limits<CGFloat>::infinity();
}

inline constexpr CGFloat CGRectGetMinX(const CGRect& r)
{
    return r.origin.x;
}
inline constexpr CGFloat CGRectGetMinY(const CGRect& r)
{
    return r.origin.y;
}
inline constexpr CGFloat CGRectGetMaxX(const CGRect& r)
{
    return r.origin.x + r.size.width;
}
inline constexpr CGFloat CGRectGetMaxY(const CGRect& r)
{
    return r.origin.y + r.size.height;
}
inline constexpr CGFloat CGRectGetWidth(const CGRect& r)
{
    return r.size.width;
}
inline constexpr CGFloat CGRectGetHeight(const CGRect& r)
{
    return r.size.height;
}
inline constexpr bool CGRectContainsPoint(const CGRect& r, CGPoint p)
{
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < CGRectGetMaxX(r) && p.y < CGRectGetMaxY(r);
}
// The rectangle moved in by dx on the left and right and dy at the top and
// bottom (out for negative values); a side that would go below zero is zero.
inline constexpr CGRect CGRectInset(const CGRect& r, CGFloat dx, CGFloat dy)
{
    CGFloat width = r.size.width - 2 * dx;
    CGFloat height = r.size.height - 2 * dy;
    return {{r.origin.x + dx, r.origin.y + dy}, {width > 0 ? width : 0, height > 0 ? height : 0}};
}
