#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostProgram.h"

// dayvane-lockscreen started in the background on the real clock, its
// standard output and error going to files that a test reads while it runs.
// Waits have generous deadlines and say only whether their condition came:
// no test depends on how fast.
class RunningHost {
public:
    // `environment` as for runProgram: added to the test's, an empty value removes.
    explicit RunningHost(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment = {});

    std::string out() const;
    std::string err() const;
    // The blocks on standard output that are ended by their empty line.
    std::vector<std::string> blocks() const;

    // Checks `condition` every few milliseconds until it holds or `seconds`
    // have passed; whether it held.
    static bool waitFor(const std::function<bool()>& condition, double seconds = 20);

    void signal(int number) const;
    // Waits for the end; the exit status, or -1 when a signal ended it or it
    // did not end within `seconds` (then it is killed).
    int wait(double seconds = 20);

private:
    // Killed if it still runs when the host is let go.
    StartedProgram program_;
};

// A change made while a host follows, and what its latest block then shows
// and no longer shows.
struct FollowStep {
    std::string what;
    std::function<void()> change;
    std::vector<std::string> shown;
    std::vector<std::string> gone;
};
// Makes each change in turn and waits for the latest block to show it; a
// failure names the step.
void followSteps(const RunningHost& host, const std::vector<FollowStep>& steps);
