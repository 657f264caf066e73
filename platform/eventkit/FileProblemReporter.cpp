/*
 * Logs the first kShownProblems problems and merely counts the later ones, until summarize logs
 * that count as a single line and restart also allows a fresh round.
 */
#include <eventkit/private/FileProblemReporter.h>

#include <fmt/format.h>

#include <eventkit/private/StoreLog.h>

namespace eventkit_detail {

void FileProblemReporter::report(std::string_view devicePath, std::string_view problem)
{
    if (shown_ < kShownProblems) {
        ++shown_;
        logCalendarProblem(devicePath, problem);
    } else {
        ++heldBack_;
    }
}

void FileProblemReporter::summarize(std::string_view devicePath)
{
    if (heldBack_ == 0)
        return;
    logCalendarProblem(devicePath, fmt::format("{} more {} not logged", heldBack_,
                                               heldBack_ == 1 ? "problem in it is" : "problems in it are"));
    // Keeps a second call silent. shown_ stays as it is, so further problems are still held back
    // until restart.
    heldBack_ = 0;
}

void FileProblemReporter::restart(std::string_view devicePath)
{
    summarize(devicePath);
    shown_ = 0;
}

}  // namespace eventkit_detail
