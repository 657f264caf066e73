/*
 * Holds the events in memory and rewrites the whole calendar file on each change, so the file
 * matches the list. The expected picture comes from running the lock screen program on the same
 * root and reading back the PNG it wrote, which tests compare with a captured window.
 */
#include "SaverDevice.h"

#include <ctime>

#include "HostProgram.h"
#include "XTestClient.h"

SaverDevice::SaverDevice()
{
    events_ = {{"Dentist", day(1) + "T100000Z", day(1) + "T110000Z", std::string("Praxis am Markt")},
               {"Choir rehearsal", day(2) + "T180000Z", day(2) + "T200000Z"}};
    write();
}

std::vector<std::string> SaverDevice::arguments() const
{
    return {"--root", root().string(), "--timezone", "UTC", "--locale", "en_US"};
}

void SaverDevice::addEvent(const std::string& summary)
{
    events_.push_back({summary, day(2) + "T090000Z", day(2) + "T093000Z"});
    write();
}

void SaverDevice::write() const
{
    device_.writeCalendar("Home.ics", "Home", events_);
}

std::optional<ScreenPicture> SaverDevice::lockScreenPicture(int width, int height) const
{
    const std::filesystem::path picture = root() / "reference.png";
    std::vector<std::string> arguments = this->arguments();
    arguments.insert(arguments.end(), {"--screen", std::to_string(width) + "x" + std::to_string(height), "--scale", "1",
                                       "--png", picture.string()});
    if (runLockScreen(arguments).status != 0)
        return std::nullopt;
    return ScreenPicture::readPNG(picture);
}

std::string SaverDevice::day(int days)
{
    // Adds whole days of 86400 seconds and reads the sum as UTC, which has no clock changes, so
    // day(1) is the next date at any hour.
    const std::time_t moment = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
    std::tm parts{};
    gmtime_r(&moment, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &parts);
    return text;
}

bool showsBelowClock(const XTestClient& client, std::uint32_t window, const ScreenPicture& expected)
{
    std::optional<ScreenPicture> shown = client.capture(window);
    // A failed capture counts as not showing, so callers can poll this until the window is drawn.
    return shown && ScreenPicture::differingPixels(*shown, expected, SaverDevice::kClockRows) == 0;
}
