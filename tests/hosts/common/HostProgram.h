#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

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
