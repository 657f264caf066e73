// Builds the lock-screen list over a device's calendars at a fixed moment,
// as the lock screen would, and writes what it shows: a PNG at scale 2 and
// the JSON view dump.
//
//   calendar-view-demo [--root DIR] [--at "YYYY-MM-DD HH:MM"] [--zone NAME]
//                      [--locale ID] [OUTPUT-FOLDER]
//
// The device root defaults to the sample device, the moment to
// 2026-03-11 10:00 in Europe/Berlin, the locale to en_US. Writes
// calendar-view-demo.png and calendar-view-demo.json into the output folder
// (the current one by default). Reads the device, writes nothing into it
// unless its preferences name calendars that no longer exist.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSBundle.h>
#include <foundation/NSCalendar.h>
#include <foundation/NSLocale.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>
#include <uikit/UIColor.h>
#include <uikit/UIView.h>
#include <uikit/UIViewDump.h>
#include <uikit/UIViewRenderer.h>

#include "plugin/data/CalendarDB.h"
#include "plugin/settings/CalendarSettings.h"
#include "plugin/view/CalendarView.h"

namespace {

constexpr const char* kPluginBundle = "/Library/Dayvane.bundle";

struct Options {
    std::filesystem::path root = std::filesystem::path(DAYVANE_SOURCE_DIR) / "examples/device";
    std::string at = "2026-03-11 10:00";
    std::string zone = "Europe/Berlin";
    std::string locale = "en_US";
    std::filesystem::path output = ".";
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        std::string text;
        if (argument == "--root" && value(text))
            options.root = text;
        else if ((argument == "--at" && value(options.at)) || (argument == "--zone" && value(options.zone)) ||
                 (argument == "--locale" && value(options.locale)))
            continue;
        else if (!argument.empty() && argument[0] != '-')
            options.output = argument;
        else
            return false;
    }
    return true;
}

// "YYYY-MM-DD HH:MM" as wall-clock time in the device's zone.
std::optional<NSDate> momentFrom(const std::string& text)
{
    int year, month, day, hour, minute;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute) != 5)
        return std::nullopt;
    NSDateComponents fields;
    fields.setYear(year);
    fields.setMonth(month);
    fields.setDay(day);
    fields.setHour(hour);
    fields.setMinute(minute);
    return NSCalendar::currentCalendar()->dateFromComponents(fields);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: calendar-view-demo [--root DIR] [--at \"YYYY-MM-DD HH:MM\"] [--zone NAME] "
                             "[--locale ID] [OUTPUT-FOLDER]\n");
        return 2;
    }
    DeviceRoot::setRoot(options.root);
    DeviceRoot::mount(kPluginBundle, std::filesystem::path(DAYVANE_SOURCE_DIR) / "resources/Dayvane");
    if (!NSTimeZone::setLocalTimeZoneName(options.zone)) {
        std::fprintf(stderr, "calendar-view-demo: unknown time zone %s\n", options.zone.c_str());
        return 2;
    }
    NSLocale::setCurrentLocaleIdentifier(options.locale);
    std::optional<NSDate> moment = momentFrom(options.at);
    if (!moment) {
        std::fprintf(stderr, "calendar-view-demo: --at wants \"YYYY-MM-DD HH:MM\", not \"%s\"\n", options.at.c_str());
        return 2;
    }
    NSRunLoop::mainRunLoop().useSimulatedClock(*moment);
    NSBundle::setBundleForClass("CalendarView", NSBundle::bundleWithPath(kPluginBundle));

    // The lock screen: its wallpaper, and the list in its middle frame.
    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    screen->setBackgroundColor(UIColor::colorWithRed(0.16f, 0.27f, 0.42f, 1));
    auto settings = std::make_shared<dayvane::CalendarSettings>();
    auto db = std::make_shared<dayvane::CalendarDB>(settings, std::make_shared<EKEventStore>());
    auto view = std::make_shared<dayvane::CalendarView>();
    view->initWithFrame(CGRectZero, db, settings);
    screen->addSubview(view);
    view->setFrame(CGRectMake(0, 96, 320, 288));
    view->layoutSubviews();

    std::filesystem::create_directories(options.output);
    bool drawn = UIViewRenderer::writePNG(*screen, 2, (options.output / "calendar-view-demo.png").string());
    bool dumped = UIViewDump::writeJSON(*screen, (options.output / "calendar-view-demo.json").string());
    view->stopRefreshing();
    if (!drawn || !dumped) {
        std::fprintf(stderr, "calendar-view-demo: could not write into %s\n", options.output.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", (options.output / "calendar-view-demo.png").c_str(),
                (options.output / "calendar-view-demo.json").c_str());
    return 0;
}
