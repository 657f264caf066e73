#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostProgram.h"

// A screen locker from the machine (xsecurelock, xscreensaver) started on
// the test's own display. Let go, it is ended with SIGTERM (SIGKILL when it
// lingers), and so is every process left whose command line names
// `marker` (the savers it started, found by their ids).
class ScreenLocker {
public:
    ScreenLocker(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, std::string marker,
                 const std::filesystem::path& folder = {});
    ~ScreenLocker();
    ScreenLocker(const ScreenLocker&) = delete;
    ScreenLocker& operator=(const ScreenLocker&) = delete;

    bool running() { return program_.running(); }
    std::string errSoFar() const { return program_.errSoFar(); }

    // The ids of the running processes whose command line names `marker`.
    static std::vector<int> processesNaming(const std::string& marker);

    // A locker that will not run its savers as root runs as this user.
    static std::vector<std::string> asUnprivilegedUser(const std::filesystem::path& program);
    static constexpr const char* kUnprivilegedUser = "nobody";

private:
    StartedProgram program_;
    std::string marker_;
};
