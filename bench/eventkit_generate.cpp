// Writes the event-store benchmark's calendars for use elsewhere:
//   bench_eventkit_generate FOLDER [EVENTS] [files|folders] [spread|clustered|tiny] [YYYY-MM-DD|today]
//                           [days=N] [recurring=PERMILLE]
// EVENTS masters (10000), as four *.ics files or four vdir folders, in the
// spread shape (the default), the clustered one or tiny events (files of a
// million), around the given day (2026-03-02 by default, so that runs on
// different days compare); the spread shape over N days (1096) with
// PERMILLE of them recurring (95).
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
        std::fprintf(stderr,
                     "usage: %s FOLDER [EVENTS] [files|folders] [spread|clustered|tiny] [YYYY-MM-DD|today] [days=N] "
                     "[recurring=PERMILLE]\n",
                     argv[0]);
        return 2;
    }
    GeneratedCalendars calendars;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "files" || argument == "folders") {
            calendars.layout =
                argument == "files" ? GeneratedCalendars::Layout::Files : GeneratedCalendars::Layout::Folders;
        } else if (argument == "spread" || argument == "clustered" || argument == "tiny") {
            calendars.shape = argument == "spread"      ? GeneratedCalendars::Shape::Spread
                              : argument == "clustered" ? GeneratedCalendars::Shape::Clustered
                                                        : GeneratedCalendars::Shape::Tiny;
        } else if (argument.starts_with("days=") || argument.starts_with("recurring=")) {
            const bool days = argument.starts_with("days=");
            const std::string number = argument.substr(argument.find('=') + 1);
            char* end = nullptr;
            const long value = std::strtol(number.c_str(), &end, 10);
            if (number.empty() || *end || value < (days ? 2 : 0) || value > (days ? 100000 : 1000)) {
                std::fprintf(stderr, "%s: not a number of %s: %s\n", argv[0], days ? "days" : "per mille", argv[i]);
                return 2;
            }
            if (days)
                calendars.halfSpreadDays = static_cast<int>(value / 2);
            else
                calendars.recurringPerMille = static_cast<int>(value);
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
