/*
 * Wraps a started locker program and clears up after it. The destructor ends the program first and
 * then looks through /proc for processes whose command line still holds the marker. The marker has
 * to be distinctive, since whatever still matches after the wait is killed. A static helper builds
 * the command line that starts a locker as another user when the test runs as root.
 */
#include "ScreenLocker.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "SaverDevice.h"
#include "lockscreen/RunningHost.h"

namespace {

constexpr double kEndSeconds = 5;

}  // namespace

ScreenLocker::ScreenLocker(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, std::string marker,
                           const std::filesystem::path& folder)
    : program_(program, arguments, environment, folder), marker_(std::move(marker))
{
}

ScreenLocker::~ScreenLocker()
{
    program_.sendSignal(SIGTERM);
    if (!RunningHost::waitFor([&] { return !program_.running(); }, kEndSeconds))
        program_.sendSignal(SIGKILL);
    program_.wait();
    // What the locker started and did not end before it went.
    if (!RunningHost::waitFor([&] { return processesNaming(marker_).empty(); }, kEndSeconds)) {
        // Read anew, since some of the processes may have ended during the wait.
        for (int process : processesNaming(marker_))
            ::kill(process, SIGKILL);
    }
}

std::vector<int> ScreenLocker::processesNaming(const std::string& marker)
{
    std::vector<int> found;
    // With an error code, a /proc that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Processes are the entries named by digits alone; others, such as meminfo, are passed
        // over.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.find(marker) == std::string::npos)
            continue;
        // An ended process whose parent has not reaped it is no longer running.
        std::ifstream status(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
        // The state letter follows the program's name in parentheses, and that name may hold
        // parentheses itself, so the last one counts: in "812 (a) b) Z" it is at 9 and the state
        // at 11.
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z')
            continue;
        found.push_back(std::stoi(name));
    }
    return found;
}

std::vector<std::string> ScreenLocker::asUnprivilegedUser(const std::filesystem::path& program)
{
    if (::geteuid() != 0)
        return {program.string()};
    return {"/usr/bin/setpriv", std::string("--reuid=") + kUnprivilegedUser, "--regid=nogroup", "--clear-groups",
            program.string()};
}
