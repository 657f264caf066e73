// dayvane-sim: the device in a window, the lock screen with the Dayvane
// list and the Settings application. See SimOptions::usage() and the README.

#include <cstdio>
#include <string>
#include <vector>

#include "SimApp.h"
#include "SimOptions.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    SimOptions::ParseResult parsed = SimOptions::parse(arguments);
    if (parsed.help) {
        std::fputs(SimOptions::usage().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "dayvane-sim: %s\n", parsed.error.c_str());
        return 2;
    }
    bool closes = parsed.options->closesAfterSteps();
    SimApp app(std::move(*parsed.options));
    std::optional<SimApp::Failure> failure = app.start();
    if (!failure)
        failure = app.takeSteps();
    if (!failure)
        failure = app.writeOutputs();
    if (failure) {
        std::fprintf(stderr, "dayvane-sim: %s\n", failure->message.c_str());
        return failure->status;
    }
    if (!closes)
        app.run();
    return 0;
}
