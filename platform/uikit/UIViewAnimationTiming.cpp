#include <uikit/UIViewAnimationTiming.h>

#include <algorithm>
#include <cmath>

namespace {

// One coordinate of a cubic Bézier from (0,0) to (1,1) with control values a and b.
double bezier(double a, double b, double s)
{
    double u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

double bezierSlope(double a, double b, double s)
{
    double u = 1 - s;
    return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
}

// y at x for the timing function with control points (x1, y1) and (x2, y2).
double timingFunction(double x1, double y1, double x2, double y2, double x)
{
    // Newton's method first, bisection where the slope is too flat.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(x1, x2, s) - x;
        if (std::fabs(error) < 1e-12)
            return bezier(y1, y2, s);
        double slope = bezierSlope(x1, x2, s);
        if (std::fabs(slope) < 1e-9)
            break;
        s -= error / slope;
    }
    double low = 0, high = 1;
    s = x;
    for (int i = 0; i < 60; ++i) {
        double value = bezier(x1, x2, s);
        if (std::fabs(value - x) < 1e-12)
            break;
        if (value < x)
            low = s;
        else
            high = s;
        s = (low + high) / 2;
    }
    return bezier(y1, y2, s);
}

}  // namespace

double UIViewAnimationCurveValue(UIViewAnimationCurve curve, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0 || t == 1)
        return t;
    switch (curve) {
    case UIViewAnimationCurveEaseInOut: return timingFunction(0.42, 0, 0.58, 1, t);
    case UIViewAnimationCurveEaseIn: return timingFunction(0.42, 0, 1, 1, t);
    case UIViewAnimationCurveEaseOut: return timingFunction(0, 0, 0.58, 1, t);
    case UIViewAnimationCurveLinear: break;
    }
    return t;
}

double UIViewAnimationTiming::progressAt(NSDate now) const
{
    double elapsed = now.timeIntervalSinceDate(begin) - delay;
    if (elapsed <= 0)
        return duration <= 0 && elapsed == 0 ? 1 : 0;
    if (duration <= 0 || elapsed >= duration)
        return 1;
    return UIViewAnimationCurveValue(curve, elapsed / duration);
}
