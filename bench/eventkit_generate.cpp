// Writes the event-store benchmark's calendars for use elsewhere:
//   bench_eventkit_generate FOLDER [EVENTS] [files|folders] [spread|clustered] [YYYY-MM-DD|today]
// EVENTS masters (10000), as four *.ics files or four vdir folders, in the
// spread shape (the default) or the clustered one, around the given day
// (2026-03-02 by default, so that runs on different days compare).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "eventkit_generator.h"

namespace {

bool readDay(const std::string& text, std::int64_t& seconds)
{
    std::tm fields{};
    if (text == "today") {
        const std::time_t now = std::time(nullptr);
        gmtime_r(&now, &fields);
        fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    } else if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday) == 3) {
        fields.tm_year -= 1900;
        fields.tm_mon -= 1;
    } else {
        return false;
    }
    seconds = static_cast<std::int64_t>(timegm(&fields));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [EVENTS] [files|folders] [spread|clustered] [YYYY-MM-DD|today]\n",
                     argv[0]);
        return 2;
    }
    GeneratedCalendars calendars;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "files" || argument == "folders") {
            calendars.layout =
                argument == "files" ? GeneratedCalendars::Layout::Files : GeneratedCalendars::Layout::Folders;
        } else if (argument == "spread" || argument == "clustered") {
            calendars.shape =
                argument == "spread" ? GeneratedCalendars::Shape::Spread : GeneratedCalendars::Shape::Clustered;
        } else if (argument.find('-') != std::string::npos || argument == "today") {
            if (!readDay(argument, calendars.centre)) {
                std::fprintf(stderr, "%s: not a day: %s\n", argv[0], argv[i]);
                return 2;
            }
        } else {
            char* end = nullptr;
            calendars.events = std::strtoul(argv[i], &end, 10);
            if (!end || *end) {
                std::fprintf(stderr, "%s: not a number of events: %s\n", argv[0], argv[i]);
                return 2;
            }
        }
    }
    const auto bytes = calendars.write(argv[1]);
    std::printf("%zu events, %ju bytes in %s\n", calendars.events, bytes, argv[1]);
    return 0;
}
