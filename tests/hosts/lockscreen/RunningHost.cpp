#include "RunningHost.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

RunningHost::RunningHost(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment)
    : program_(LOCKSCREEN_HOST_PATH, arguments, environment)
{
}

std::string RunningHost::out() const
{
    return program_.outSoFar();
}

std::string RunningHost::err() const
{
    return program_.errSoFar();
}

std::vector<std::string> RunningHost::blocks() const
{
    const std::string text = out();
    std::vector<std::string> blocks;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\n\n", start)) != std::string::npos; start = end + 2)
        blocks.push_back(text.substr(start, end + 1 - start));
    return blocks;
}

bool RunningHost::waitFor(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void RunningHost::signal(int number) const
{
    program_.sendSignal(number);
}

int RunningHost::wait(double seconds)
{
    const bool ended = waitFor([&] { return !program_.running(); }, seconds);
    if (!ended)
        program_.sendSignal(SIGKILL);
    const int status = program_.wait().status;
    return ended ? status : -1;
}

void followSteps(const RunningHost& host, const std::vector<FollowStep>& steps)
{
    const auto latest = [&] {
        const std::vector<std::string> blocks = host.blocks();
        return blocks.empty() ? std::string() : blocks.back();
    };
    for (const FollowStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const bool came = RunningHost::waitFor([&] {
            const std::string text = latest();
            for (const std::string& fragment : step.shown) {
                if (text.find(fragment) == std::string::npos)
                    return false;
            }
            for (const std::string& fragment : step.gone) {
                if (text.find(fragment) != std::string::npos)
                    return false;
            }
            return true;
        });
        EXPECT_TRUE(came) << latest() << host.err();
    }
}
