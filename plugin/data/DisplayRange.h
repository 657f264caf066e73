#pragma once

#include <foundation/NSDate.h>

namespace dayvane {

// The period the list shows: from `start` to `end`, both included.
class DisplayRange {
public:
    NSDate start() const { return start_; }
    void setStart(NSDate start) { start_ = start; }
    NSDate end() const { return end_; }
    void setEnd(NSDate end) { end_ = end; }

private:
    NSDate start_;
    NSDate end_;
};

}  // namespace dayvane
