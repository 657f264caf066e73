// dayvane-lockscreen: plays the device's lock screen with the Dayvane
// plug-in. See LockScreenOptions::usage() and the README.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LockScreenOptions.h"
#include "LockScreenSession.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    LockScreenOptions::ParseResult parsed = LockScreenOptions::parse(arguments, std::getenv("XDG_RUNTIME_DIR"));
    // Help that was asked for goes to standard output with status 0; arguments that do not parse
    // give 2, as a device that cannot be set up does.
    if (parsed.help) {
        std::fputs(LockScreenOptions::usage().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "dayvane-lockscreen: %s\n", parsed.error.c_str());
        return 2;
    }
    // Standard error keeps the warning out of a picture or dump written to standard output.
    if (!parsed.warning.empty())
        std::fprintf(stderr, "dayvane-lockscreen: %s\n", parsed.warning.c_str());
    // The options are moved into the session, so parsed.options is not to be read after this.
    return LockScreenSession(std::move(*parsed.options)).run();
}
