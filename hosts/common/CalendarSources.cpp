#include "common/CalendarSources.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <unistd.h>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCalendarsPath = "/User/Library/Calendars";
// Where the sources given stand on the device when they are more than one
// folder: each in a numbered folder, a file under its own name.
constexpr const char* kCalendarSourcesPath = "/User/Library/CalendarSources";

bool isReadableFolder(const fs::path& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    fs::directory_iterator listing(folder, error);
    return !error && ::access(folder.c_str(), R_OK | X_OK) == 0;
}

bool isReadableFile(const fs::path& file)
{
    std::error_code error;
    return fs::is_regular_file(file, error) && ::access(file.c_str(), R_OK) == 0;
}

// Why a source is neither, in the system's words where it has them.
std::string whyUnreadable(const fs::path& source)
{
    std::error_code error;
    fs::file_status status = fs::status(source, error);
    if (error)
        return error.message();
    if (!fs::is_directory(status) && !fs::is_regular_file(status))
        return "it is neither a file nor a folder";
    if (::access(source.c_str(), fs::is_directory(status) ? R_OK | X_OK : R_OK) != 0)
        return std::error_code(errno, std::generic_category()).message();
    fs::directory_iterator listing(source, error);
    return error ? error.message() : "it cannot be read";
}

}  // namespace

std::vector<fs::path>& CalendarSources::mounted()
{
    static std::vector<fs::path> sources;
    return sources;
}

std::vector<fs::path> CalendarSources::watched()
{
    if (!mounted().empty())
        return mounted();
    if (std::optional<fs::path> folder = DeviceRoot::resolve(kCalendarsPath))
        return {*folder};
    // The calendar folder itself a link to the person's calendars.
    if (std::optional<fs::path> library = DeviceRoot::resolve(fs::path(kCalendarsPath).parent_path().string()))
        return {*library / fs::path(kCalendarsPath).filename()};
    return {};
}

std::optional<std::string> CalendarSources::mount(const std::vector<fs::path>& given)
{
    std::vector<fs::path> sources;
    std::vector<fs::path> identities;
    for (const fs::path& source : given) {
        if (!isReadableFolder(source) && !isReadableFile(source))
            return "cannot read the calendar file or folder " + source.string() + ": " + whyUnreadable(source);
        std::error_code error;
        const fs::path absolute = fs::absolute(source, error).lexically_normal();
        fs::path identity = fs::canonical(source, error);
        if (error)
            identity = absolute;
        // The same calendars given twice are read once.
        if (std::find(identities.begin(), identities.end(), identity) != identities.end())
            continue;
        identities.push_back(identity);
        // "dir/" names dir.
        sources.push_back(absolute.has_filename() ? absolute : absolute.parent_path());
    }
    mounted() = sources;
    if (sources.empty())
        return std::nullopt;
    // One folder stands where the device keeps its calendars, as it always has.
    if (sources.size() == 1 && isReadableFolder(sources.front())) {
        DeviceRoot::mount(kCalendarsPath, sources.front());
        return std::nullopt;
    }
    std::vector<std::string> devicePaths;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        std::string devicePath = std::string(kCalendarSourcesPath) + "/" + std::to_string(index + 1);
        // A file keeps its name: a calendar without a name of its own is called after it.
        if (!isReadableFolder(sources[index]))
            devicePath += "/" + sources[index].filename().string();
        DeviceRoot::mount(devicePath, sources[index]);
        devicePaths.push_back(devicePath);
    }
    EKEventStore::setDefaultSourceDevicePaths(std::move(devicePaths));
    return std::nullopt;
}
