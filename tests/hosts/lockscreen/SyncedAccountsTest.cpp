// End to end with the programs a person syncs with: a CalDAV server of the
// test's own (Radicale), vdirsyncer syncing it into a folder linked into the
// device, the lock screen and the Settings application reading it. Each
// test skips with one line when a program cannot be started.

#include <signal.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "RadicaleServer.h"
#include "RunningHost.h"

namespace {

namespace fs = std::filesystem;

// "YYYYMMDD" of the day `days` after today (UTC).
std::string dayFromNow(int days)
{
    std::time_t later = std::time(nullptr) + 86400L * days;
    std::tm fields{};
    gmtime_r(&later, &fields);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &fields);
    return text;
}

std::string isoDay(const std::string& day)
{
    return day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2);
}

std::string item(const std::string& components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane tests//EN\r\n" + components + "END:VCALENDAR\r\n";
}

std::string event(const std::string& uid, const std::string& summary, const std::string& start,
                  const std::string& more = "")
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary +
           "\r\nDTSTART:" + start + "\r\nDURATION:PT30M\r\n" + more + "END:VEVENT\r\n";
}

// The rows of a printed list, in order, without their times.
std::vector<std::string> rows(const std::string& text)
{
    std::vector<std::string> titles;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.starts_with("  ")) {
            const std::size_t gap = line.find("  ", 2);
            titles.push_back(gap == std::string::npos ? line.substr(2) : line.substr(line.find_first_not_of(' ', gap)));
        }
        start = end + 1;
    }
    return titles;
}

bool shows(const std::string& text, const std::string& fragment)
{
    return text.find(fragment) != std::string::npos;
}

// vdirsyncer with a configuration of the test's own; the password is
// fetched from the server's file, never written into the configuration.
class Vdirsyncer {
public:
    explicit Vdirsyncer(std::string pairs) : config_(folder_.path() / "config")
    {
        std::ofstream(config_) << "[general]\nstatus_path = \"" << (folder_.path() / "status").string() << "/\"\n"
                               << pairs;
    }

    static bool available() { return programOnPath("vdirsyncer").has_value(); }

    // discover (answering yes to making the local collections), sync, metasync.
    HostRun run(const std::string& command) const
    {
        const std::string line = "vdirsyncer -c '" + config_.string() + "' " + command;
        return runProgram("/bin/sh", {"-c", command == "discover" ? "yes | " + line : line});
    }
    void syncAll() const
    {
        for (const char* command : {"discover", "sync", "metasync"}) {
            const HostRun run = this->run(command);
            ASSERT_EQ(run.status, 0) << command << ": " << run.out << run.err;
        }
    }

private:
    TemporaryDirectory folder_;
    fs::path config_;
};

std::string caldavPair(const RadicaleServer& server, const fs::path& local)
{
    return "[pair accounts]\na = \"server\"\nb = \"local\"\ncollections = [\"from a\"]\n"
           "metadata = [\"color\", \"displayname\"]\n"
           "[storage server]\ntype = \"caldav\"\nurl = \"" +
           server.url() + "\"\nusername = \"" + RadicaleServer::kUser +
           "\"\npassword.fetch = [\"command\", \"cat\", \"" + server.passwordFile().string() +
           "\"]\n[storage local]\ntype = \"filesystem\"\npath = \"" + local.string() + "/\"\nfileext = \".ics\"\n";
}

// A device whose calendar folder links to what vdirsyncer keeps in step
// with a Radicale account of two calendars.
class SyncedAccountsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!server.isRunning())
            GTEST_SKIP() << "no CalDAV server to sync with: " << server.whyNot();
        if (!Vdirsyncer::available())
            GTEST_SKIP() << "no vdirsyncer (Debian package vdirsyncer)";
        ASSERT_EQ(server.makeCalendar("work", "Work", "#FF0000"), 201);
        ASSERT_EQ(server.makeCalendar("family", "Family", "#00AA00FF"), 201);
        put("work/standup.ics", event("standup", "Standup", day1 + "T090000Z"));
        // A daily series whose second meeting moved to the afternoon.
        put("work/review.ics",
            event("review", "Review", day1 + "T100000Z", "RRULE:FREQ=DAILY;COUNT=3\r\n") +
                event("review", "Review (moved)", day2 + "T150000Z", "RECURRENCE-ID:" + day2 + "T100000Z\r\n"));
        put("family/dinner.ics", event("dinner", "Dinner", day1 + "T190000Z"));
        sync = std::make_unique<Vdirsyncer>(caldavPair(server, synced.path() / "calendars"));
        sync->syncAll();
        fs::create_directories(root.path() / "User/Library/Calendars");
        fs::create_directories(root.path() / "User/Library/Preferences");
        std::ofstream(root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>welcomeShown</key><string>3.0.2</string>\n</dict>\n</plist>\n";
        // How the person makes the device's calendars theirs: one link.
        fs::create_directory_symlink(synced.path() / "calendars", root.path() / "User/Library/Calendars/accounts");
    }

    void put(const std::string& path, const std::string& components) const
    {
        ASSERT_EQ(server.request("PUT", std::string("/") + RadicaleServer::kUser + "/" + path, item(components)) / 100,
                  2)
            << path;
    }

    std::vector<std::string> device() const
    {
        return {"--root", root.path().string(), "--timezone", "UTC", "--locale", "en_US"};
    }
    HostRun lockScreen(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> arguments = device();
        arguments.insert(arguments.end(), {"--at", isoDay(day1) + "T00:00Z", "--text"});
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runLockScreen(arguments);
    }
    HostRun settings(const std::vector<std::string>& steps) const
    {
        std::vector<std::string> arguments = device();
        for (const std::string& step : steps)
            arguments.insert(arguments.end(), {"--do", step});
        return runSettings(arguments);
    }

    const std::string day1 = dayFromNow(1);
    const std::string day2 = dayFromNow(2);
    RadicaleServer server;
    TemporaryDirectory synced;
    TemporaryDirectory root;
    std::unique_ptr<Vdirsyncer> sync;
};

TEST_F(SyncedAccountsTest, TheLockScreenAndThePaneShowTheAccountsCalendars)
{
    const HostRun lock = lockScreen();
    ASSERT_EQ(lock.status, 0) << lock.err;
    EXPECT_EQ(rows(lock.out), (std::vector<std::string>{"Standup", "Review", "Dinner", "Review (moved)", "Review"}))
        << lock.out;

    const HostRun pane = settings({"tap Calendars"});
    ASSERT_EQ(pane.status, 0) << pane.err;
    EXPECT_TRUE(shows(pane.out, "  Family: on\n  Work: on\n")) << pane.out;
}

TEST_F(SyncedAccountsTest, AFollowingListKeepsUpWithTheServerAndTheChoiceHolds)
{
    std::vector<std::string> arguments = device();
    arguments.insert(arguments.end(), {"--follow", "--no-clock", "--text"});
    RunningHost host(arguments);
    const auto latest = [&] {
        const std::vector<std::string> blocks = host.blocks();
        return blocks.empty() ? std::string() : blocks.back();
    };
    ASSERT_TRUE(RunningHost::waitFor([&] { return shows(latest(), "Standup") && shows(latest(), "Dinner"); }))
        << host.out() << host.err();
    const fs::path preferences = root.path() / "User/Library/Preferences/com.brindlework.Dayvane.plist";
    std::string chosen;

    const std::vector<FollowStep> steps = {
        {"an event added and one deleted on the server, then synced",
         [&] {
             put("work/lunch.ics", event("lunch", "Team lunch", day1 + "T120000Z"));
             EXPECT_EQ(server.request("DELETE", std::string("/") + RadicaleServer::kUser + "/work/standup.ics"), 200);
             EXPECT_EQ(sync->run("sync").status, 0);
         },
         {"Team lunch", "Dinner"},
         {"Standup"}},
        {"a calendar made on the server, discovered and synced",
         [&] {
             EXPECT_EQ(server.makeCalendar("trips", "Trips", "#3366CC"), 201);
             put("trips/flight.ics", event("flight", "Flight", day1 + "T070000Z"));
             sync->syncAll();
         },
         {"Flight", "Team lunch", "Dinner"},
         {}},
        {"a calendar switched off in the pane",
         [&] {
             const HostRun hidden = settings({"tap Calendars", "switch Family off"});
             EXPECT_EQ(hidden.status, 0) << hidden.err;
             chosen = readWholeFile(preferences);
         },
         {"Flight", "Team lunch"},
         {"Dinner"}},
        {"every item rewritten by a sync",
         [&] {
             put("family/dinner.ics", event("dinner", "Dinner", day1 + "T193000Z"));
             put("work/lunch.ics", event("lunch", "Team lunch", day1 + "T121500Z"));
             put("trips/flight.ics", event("flight", "Flight", day1 + "T071500Z"));
             EXPECT_EQ(sync->run("sync").status, 0);
         },
         {"7:15 AM   Flight", "Team lunch"},
         {"Dinner"}},
        {"the synced folder renamed away",
         [&] { fs::rename(synced.path() / "calendars", synced.path() / "away"); },
         {"No Calendar Entries"},
         {}},
        {"and back",
         [&] { fs::rename(synced.path() / "away", synced.path() / "calendars"); },
         {"Flight", "Team lunch"},
         {"Dinner"}},
    };
    followSteps(host, steps);

    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(readWholeFile(preferences), chosen);
    const HostRun pane = settings({"tap Calendars"});
    EXPECT_TRUE(shows(pane.out, "  Family: off\n  Trips: on\n  Work: on\n")) << pane.out;
}

// vdirsyncer (0.19) keeps the folder of a collection removed on the server:
// discover stops listing it and sync leaves it alone, so the person removes
// it. The following list lets it go and keeps the other calendar.
TEST_F(SyncedAccountsTest, ACollectionRemovedOnTheServerLeavesAFollowingList)
{
    std::vector<std::string> arguments = device();
    arguments.insert(arguments.end(), {"--follow", "--no-clock", "--text"});
    RunningHost host(arguments);
    const fs::path family = synced.path() / "calendars/family";
    followSteps(
        host, {{"the first list", [] {}, {"Standup", "Dinner"}, {}},
               {"the collection removed on the server, synced, and its folder removed",
                [&] {
                    EXPECT_EQ(server.request("DELETE", std::string("/") + RadicaleServer::kUser + "/family/") / 100, 2);
                    for (const char* command : {"discover", "sync"})
                        EXPECT_EQ(sync->run(command).status, 0) << command;
                    fs::remove_all(family);
                },
                {"Standup"},
                {"Dinner"}}});
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 0) << host.err();
}

// A read-only subscription over HTTP (a calendar with its own VTIMEZONE),
// served from a folder by Python's own server, synced into the device.
TEST_F(SyncedAccountsTest, AnHttpSubscriptionIsListed)
{
    const std::optional<int> port = freeLoopbackPort();
    ASSERT_TRUE(port);
    TemporaryDirectory served;
    served.write("holidays.ics",
                 item("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                      "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
                      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                      "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
                      "BEGIN:VEVENT\r\nUID:market\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Market\r\n"
                      "DTSTART;TZID=Europe/Berlin:" +
                      day1 + "T160000\r\nDURATION:PT2H\r\nEND:VEVENT\r\n"));
    StartedProgram http("/usr/bin/python3", {"-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                             served.path().string(), std::to_string(*port)});
    if (!acceptsConnections(*port, 15))
        GTEST_SKIP() << "python3 -m http.server did not start: " << http.errSoFar().substr(0, 200);

    const fs::path subscriptions = synced.path() / "subscriptions";
    Vdirsyncer subscription("[pair holidays]\na = \"holidays_remote\"\nb = \"holidays_local\"\ncollections = null\n"
                            "[storage holidays_remote]\ntype = \"http\"\nurl = \"http://127.0.0.1:" +
                            std::to_string(*port) +
                            "/holidays.ics\"\n[storage holidays_local]\ntype = \"filesystem\"\npath = \"" +
                            (subscriptions / "holidays").string() + "/\"\nfileext = \".ics\"\n");
    fs::create_directories(subscriptions / "holidays");
    for (const char* command : {"discover", "sync"}) {
        const HostRun run = subscription.run(command);
        ASSERT_EQ(run.status, 0) << command << ": " << run.out << run.err;
    }
    fs::create_directory_symlink(subscriptions, root.path() / "User/Library/Calendars/subscriptions");

    const HostRun lock = lockScreen();
    ASSERT_EQ(lock.status, 0) << lock.err;
    // 16:00 in Berlin is 15:00 UTC in winter and 14:00 in summer.
    const std::size_t market = lock.out.find("Market");
    ASSERT_NE(market, std::string::npos) << lock.out;
    const std::string line = lock.out.substr(lock.out.rfind('\n', market) + 1, market);
    EXPECT_TRUE(line.starts_with("  3:00 PM") || line.starts_with("  2:00 PM")) << lock.out;
}

}  // namespace
