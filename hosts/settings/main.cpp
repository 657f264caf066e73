// dayvane-settings: plays the device's Settings application with the
// DayvaneSettings bundle. See SettingsOptions::usage() and the README.

#include <cstdio>
#include <string>
#include <vector>

#include "SettingsOptions.h"
#include "SettingsSession.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    SettingsOptions::ParseResult parsed = SettingsOptions::parse(arguments);
    if (parsed.help) {
        std::fputs(SettingsOptions::usage().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "dayvane-settings: %s\n", parsed.error.c_str());
        return 2;
    }
    return SettingsSession(std::move(*parsed.options)).run();
}
