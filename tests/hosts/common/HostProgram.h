#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TemporaryDirectory.h"

// What one run of a program gave.
struct HostRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;

    // Standard error's lines, each without the log prefix ("... program[pid] ").
    std::vector<std::string> messages() const;
    // Those of them that contain `fragment`.
    std::vector<std::string> messagesContaining(const std::string& fragment) const;
};

// A program started and not yet waited for, its output going to files of
// its own. Let go while it runs, it is killed and waited for.
class StartedProgram {
public:
    StartedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {},
                   const std::filesystem::path& folder = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return pid_; }
    // Whether it has not exited yet (it is reaped when it has).
    bool running();
    void sendSignal(int signal) const;
    // What it has written so far.
    std::string outSoFar() const;
    std::string errSoFar() const;
    // Waits for it; its status and output.
    HostRun wait();

private:
    TemporaryDirectory scratch_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs `program` in `folder` (a temporary one by default), with the test's
// environment plus `environment` (an empty value removes the variable).
// Waits for it.
HostRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {},
                   const std::filesystem::path& folder = {});
// The same with dayvane-lockscreen from the build tree.
HostRun runLockScreen(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {},
                      const std::filesystem::path& folder = {});
// The same with dayvane-settings from the build tree.
HostRun runSettings(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment = {},
                    const std::filesystem::path& folder = {});
