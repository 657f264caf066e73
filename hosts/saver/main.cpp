// dayvane-saver: the lock screen's Dayvane list, kept current, in a screen
// locker's window. See SaverOptions::usage() and the README.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SaverApp.h"
#include "SaverOptions.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    SaverOptions::ParseResult parsed = SaverOptions::parse(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    if (parsed.help) {
        std::fputs(SaverOptions::usage().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "dayvane-saver: %s\n", parsed.error.c_str());
        return 2;
    }
    return SaverApp(std::move(*parsed.options)).run();
}
