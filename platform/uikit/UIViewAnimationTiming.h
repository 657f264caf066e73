#pragma once

#include <cstdint>

#include <foundation/NSDate.h>

enum UIViewAnimationCurve : int {
    UIViewAnimationCurveEaseInOut = 0,
    UIViewAnimationCurveEaseIn = 1,
    UIViewAnimationCurveEaseOut = 2,
    UIViewAnimationCurveLinear = 3,
};

// When an animation runs and how its value moves: from `begin` (plus the
// delay) for `duration` seconds along `curve`, on the main run loop's clock.
struct UIViewAnimationTiming {
    NSDate begin;
    double delay = 0;
    double duration = 0;
    UIViewAnimationCurve curve = UIViewAnimationCurveEaseInOut;
    std::uint64_t block = 0;  // the committed animation block it belongs to

    NSDate end() const { return begin.dateByAddingTimeInterval(delay + duration); }
    bool isFinishedAt(NSDate now) const { return now >= end(); }
    // How far the value has moved at `now`: 0 before the start, 1 from the end on.
    double progressAt(NSDate now) const;
};

// The curve's value for a time fraction t in [0, 1], as the platform's
// cubic timing functions (ease in and out: control points 0.42 and 0.58).
double UIViewAnimationCurveValue(UIViewAnimationCurve curve, double t);

template <typename Value> struct UIViewPropertyAnimation {
    Value from;
    UIViewAnimationTiming timing;
};
