// The Settings application and the lock screen write the one preferences
// file from two processes. Neither loses the other's keys, and a writer
// killed at any moment leaves a file that reads whole.

#include <algorithm>
#include <csignal>
#include <random>
#include <string>
#include <vector>

#include <foundation/DeviceRoot.h>
#include <gtest/gtest.h>

#include "SettingsHostDevice.h"
#include "plugin/settings/CalendarSettings.h"
#include "support/LockHolder.h"

namespace {

NSArray calendars(int count)
{
    NSArray list;
    for (int index = 0; index < count; ++index) {
        NSDictionary identifier;
        identifier["title"] = PlistValue("Calendar " + std::to_string(index));
        identifier["type"] = PlistValue(0);
        list.emplace_back(std::move(identifier));
    }
    return list;
}

std::size_t storedCalendarCount(const dayvane::CalendarSettings& settings)
{
    std::optional<NSArray> stored = settings.visibleCalendars();
    return stored ? stored->size() : 0;
}

TEST(SettingsHostWriters, TheSettingsAndTheLockScreenWritingAtOnceLoseNoKey)
{
    SettingsHostDevice device;
    device.writeWelcomedPreferences();
    DeviceRootGuard root(device.root());
    const std::vector<std::string> entryTitles = {"1", "3", "5"};
    const std::vector<int> entryValues = {1, 3, 5};
    const std::vector<std::string> intervalTitles = {"1 Day", "2 Days", "3 Days"};
    const std::vector<double> intervalValues = {86400, 172800, 259200};

    int written = 0;
    for (std::size_t round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round flips both switches from where the last one left them.
        bool on = round % 2 == 1;
        std::vector<std::string> steps = {
            "choose maxEntriesDisplayed " + entryTitles[round % 3],
            "set DateSeparators " + std::string(on ? "on" : "off"),
            "choose 'Max Interval' '" + intervalTitles[round % 3] + "'",
            "set showCurrentEvent " + std::string(on ? "on" : "off"),
        };
        StartedProgram settingsApp(SETTINGS_HOST_PATH, device.arguments(steps));
        // The lock screen as its database does it when none of the listed
        // calendars is there: a new settings object reads the whole file,
        // then stores the calendars it selected.
        do {
            dayvane::CalendarSettings settings;
            ASSERT_EQ(storedCalendarCount(settings), static_cast<std::size_t>(written))
                << "the lock screen's last calendars were lost";
            settings.setVisibleCalendars(calendars(++written));
        } while (settingsApp.running());
        HostRun run = settingsApp.wait();
        ASSERT_EQ(run.status, 0) << run.err;

        std::optional<NSDictionary> stored = device.preferences();
        EXPECT_EQ(storedValue(stored, "maxEntriesDisplayed"), PlistValue(entryValues[round % 3]));
        EXPECT_EQ(storedValue(stored, "maxTimeInterval"), PlistValue(intervalValues[round % 3]));
        EXPECT_EQ(storedValue(stored, "showSeparators"), PlistValue(on));
        EXPECT_EQ(storedValue(stored, "showCurrentEvent"), PlistValue(on));
        EXPECT_EQ(storedValue(stored, "welcomeShown"), PlistValue(std::string("3.0.2")));
        ASSERT_EQ(storedCalendarCount(dayvane::CalendarSettings()), static_cast<std::size_t>(written));
    }
}

TEST(SettingsHostWriters, AWriterKilledAtAnyMomentLeavesAWholeFile)
{
    SettingsHostDevice device;
    device.writeWelcomedPreferences();
    std::vector<std::string> steps;
    for (int step = 0; step < 20; ++step) {
        steps.push_back(step % 2 ? "set DateSeparators on" : "set DateSeparators off");
        steps.push_back("choose maxEntriesDisplayed " + std::string(step % 2 ? "3" : "5"));
    }
    std::mt19937 random(20260311);
    std::uniform_int_distribution<int> waitMicroseconds(0, 120000);
    int reads = 0;
    for (int kill = 0; kill < 16; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        StartedProgram settingsApp(SETTINGS_HOST_PATH, device.arguments(steps));
        int wait = waitMicroseconds(random);
        for (int waited = 0; waited < wait && settingsApp.running(); waited += 500) {
            ASSERT_TRUE(device.preferences()) << "a torn file";
            ++reads;
            usleep(500);
        }
        settingsApp.sendSignal(SIGKILL);
        settingsApp.wait();
        ASSERT_TRUE(device.preferences());
    }
    EXPECT_GT(reads, 0);

    // The next writer takes over the lock and clears what the killed ones left.
    // (Off is stored whether a killed writer left it off or absent.)
    HostRun after = device.run({"set DateSeparators off"});
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(storedValue(device.preferences(), "showSeparators"), PlistValue(false));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(device.preferencesFile().parent_path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"com.brindlework.Dayvane.plist", "com.brindlework.Dayvane.plist.lock"}));
}

// A process that holds the preferences lock for ever costs a step a bounded
// wait and one line naming it; the file stays as it was.
TEST(SettingsHostWriters, AHeldLockEndsTheWaitWithALineNamingTheHolder)
{
    SettingsHostDevice device;
    device.writeWelcomedPreferences();
    const std::string before = device.preferencesBytes();
    const LockHolder holder(device.preferencesFile().string() + ".lock");
    ASSERT_TRUE(holder.holds());

    HostRun run = device.run({"set DateSeparators off"});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.messagesContaining("held by process " + std::to_string(holder.pid())).size(), 1u) << run.err;
    EXPECT_EQ(device.preferencesBytes(), before);
}

}  // namespace
