#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The calendars a host reads: the device's own folder (and the links the
// person put in it), or the files and folders given with --calendars, a
// look at other calendars for one run. Every host mounts them the same way,
// so the lock screen, the Settings application and the window see one set.
class CalendarSources {
public:
    // Mounts `given` (in order; none: the device's own folder) where the
    // event store reads. Paths are kept as given, not resolved, so that a
    // link given that is later pointed elsewhere is followed there. The
    // error line when one cannot be read.
    static std::optional<std::string> mount(const std::vector<std::filesystem::path>& given);

    // The real paths the store reads, as mount() left them: for the lines
    // saying a source went away.
    static std::vector<std::filesystem::path> watched();

private:
    static std::vector<std::filesystem::path>& mounted();
};
