#pragma once

#include <cstddef>
#include <string_view>

namespace eventkit_detail {

// The log lines of one calendar file: the first kShownProblems of each
// version of the file as they are found, then, at each summarize(), one
// line with how many more there were, so that a file of a million broken
// components says eleven lines. The file's device path is given with each
// call: a folder may hold many thousands of files. Main thread only.
class FileProblemReporter {
public:
    static constexpr std::size_t kShownProblems = 10;

    void report(std::string_view devicePath, std::string_view problem);
    // Says how many were held back since it last did, if any: at the end of
    // a query.
    void summarize(std::string_view devicePath);
    // A new version of the file: its problems are new (what the last one
    // held back is said first).
    void restart(std::string_view devicePath);

private:
    std::size_t shown_ = 0;
    std::size_t heldBack_ = 0;
};

}  // namespace eventkit_detail
