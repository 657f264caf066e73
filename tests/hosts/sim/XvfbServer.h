#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A virtual X server of the test's own (Xvfb), started on a free display
// number that it picks itself, and stopped with the guard. DISPLAY is set
// to it for the process and the programs it starts.
class XvfbServer {
public:
    // `screen` as Xvfb takes it: WIDTHxHEIGHTxDEPTH; Xvfb's further
    // `arguments` ("-extension", "MIT-SHM" to go without shared memory).
    explicit XvfbServer(const std::string& screen = "1400x1100x24", const std::vector<std::string>& arguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool isRunning() const { return display_.has_value(); }
    // Why it is not running, in a few words, for the test's skip line.
    const std::string& whyNot() const { return whyNot_; }
    // ":N".
    const std::string& display() const { return *display_; }

    // One server for the whole test program, started on first use.
    static XvfbServer& shared();

private:
    pid_t pid_ = -1;
    std::optional<std::string> display_;
    std::string whyNot_;
};
