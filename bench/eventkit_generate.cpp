// Writes the event-store benchmark's calendars for use elsewhere:
//   bench_eventkit_generate FOLDER [EVENTS] [files|folders]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "eventkit_generator.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [EVENTS] [files|folders]\n", argv[0]);
        return 2;
    }
    GeneratedCalendars calendars;
    if (argc > 2)
        calendars.events = std::strtoul(argv[2], nullptr, 10);
    if (argc > 3 && std::string(argv[3]) == "folders")
        calendars.layout = GeneratedCalendars::Layout::Folders;
    const auto bytes = calendars.write(argv[1]);
    std::printf("%zu events, %ju bytes in %s\n", calendars.events, bytes, argv[1]);
    return 0;
}
