#pragma once

#include <optional>
#include <string>

#include "LockScreenOptions.h"

class SBAwayView;
class UIView;

// Writes what a run was asked to give: the picture (--png), the view tree
// (--dump), the list as text (--text). Files are written whole or not at
// all, so a reader never sees a part. Main thread only.
class LockScreenOutputs {
public:
    explicit LockScreenOutputs(const LockScreenOptions& options) : options_(options) {}

    enum class Blocks {
        Plain,  // one run, one picture
        // Following: each block on standard output (a dump, a text) ends with
        // an empty line, so that a reader can tell them apart.
        EndedByEmptyLine,
    };

    // The list's text only `withList` (a redraw of the clock alone does
    // not change it); `list` may be none. The line saying what could not be
    // written, or none when everything was.
    std::optional<std::string> write(SBAwayView& screen, UIView* list, bool withList, Blocks blocks) const;

private:
    const LockScreenOptions& options_;
};
