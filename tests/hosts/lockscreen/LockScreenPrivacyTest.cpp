// What a passer-by can read: no output of the lock screen (the text, the view
// dump, the picture) holds a private event's title or location unless the
// person lets it.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "LockScreenDevice.h"

namespace {

// Runs the host over the same events under different privacy settings and compares the text, the
// dump and the picture with what may be seen. Besides searching for secret words, it compares each
// masked list with a lookalike: a list whose events were written without secrets and shown without
// a setting. Equal dumps and pictures mean that masking leaves no trace, even one that no word
// search would find.
constexpr const char* kMorning = "2026-03-11T08:00Z";
const char* const kSecrets[] = {"Therapy", "Harley Street"};

struct Outputs {
    std::string text, dump, picture;
};

class LockScreenPrivacyTest : public testing::Test {
protected:
    // The three outputs of one run of the host over `events`.
    Outputs outputsOf(const std::vector<LockScreenDevice::Event>& events, const std::string& details)
    {
        // Device and output folder are new for each call and vanish on return, so the outputs are
        // read into strings before that.
        LockScreenDevice device;
        device.writeCalendar("Home.ics", "Home", events);
        std::string preferences = "<key>showDots</key><true/>\n";
        // An empty value leaves the key out altogether, which is how the case without a setting is
        // tested.
        if (!details.empty())
            preferences += "<key>lockScreenDetails</key><string>" + details + "</string>\n";
        device.writePreferences(preferences);
        TemporaryDirectory files;
        std::vector<std::string> arguments = device.arguments(kMorning);
        arguments.insert(arguments.end(), {"--text", "--dump", (files.path() / "list.json").string(), "--png",
                                           (files.path() / "list.png").string()});
        HostRun run = runLockScreen(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return {run.out, readWholeFile(files.path() / "list.json"), readWholeFile(files.path() / "list.png")};
    }
};

TEST_F(LockScreenPrivacyTest, EveryOutputShowsOfAPrivateEventWhatTheSettingAllows)
{
    // CONFIDENTIAL and PRIVATE are both to be treated as private; only the PUBLIC lunch keeps its
    // title under "privateBusy".
    const LockScreenDevice::Event therapy{"Therapy",          "20260311T090000Z", "20260311T100000Z",
                                          "Harley Street 10", std::nullopt,       "CONFIDENTIAL"};
    const LockScreenDevice::Event lunch{"Lunch",   "20260311T120000Z", "20260311T130000Z",
                                        "Canteen", std::nullopt,       "PUBLIC"};
    const LockScreenDevice::Event trip{"Trip", "20260312", "20260313", std::nullopt, std::nullopt, "PRIVATE"};
    // The same rows as anyone could have written them: what the list must
    // show instead, picture for picture.
    const LockScreenDevice::Event therapyBusy{"Busy", "20260311T090000Z", "20260311T100000Z"};
    const LockScreenDevice::Event lunchBusy{"Busy", "20260311T120000Z", "20260311T130000Z"};
    const LockScreenDevice::Event tripBusy{"Busy", "20260312", "20260313"};
    const std::vector<LockScreenDevice::Event> day{therapy, lunch, trip};

    struct Case {
        std::string details;
        std::vector<LockScreenDevice::Event> lookalike;
        std::string text;
    };
    // "privateBusy" keeps a private event's time but drops its title and location. "privateHidden"
    // drops the row, and Thursday's heading with it, since the trip was that day's only event.
    // "allBusy" masks the public lunch as well.
    const Case cases[] = {
        {"privateBusy",
         {therapyBusy, lunch, tripBusy},
         "Wed Mar 11, 2026\n"
         "  9:00 AM   Busy\n"
         "  12:00 PM  Lunch \u00b7 Canteen\n"
         "Thu Mar 12, 2026\n"
         "  all-day   Busy\n"},
        {"privateHidden",
         {lunch},
         "Wed Mar 11, 2026\n"
         "  12:00 PM  Lunch \u00b7 Canteen\n"},
        {"allBusy",
         {therapyBusy, lunchBusy, tripBusy},
         "Wed Mar 11, 2026\n"
         "  9:00 AM   Busy\n"
         "  12:00 PM  Busy\n"
         "Thu Mar 12, 2026\n"
         "  all-day   Busy\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        const Outputs shown = outputsOf(day, c.details);
        EXPECT_EQ(shown.text, c.text);
        for (const char* secret : kSecrets) {
            EXPECT_EQ(shown.text.find(secret), std::string::npos) << secret;
            EXPECT_EQ(shown.dump.find(secret), std::string::npos) << secret;
        }
        const Outputs lookalike = outputsOf(c.lookalike, "");
        EXPECT_EQ(shown.dump, lookalike.dump);
        // Two empty pictures would be equal, so the comparison below means something only if there
        // is one.
        EXPECT_FALSE(shown.picture.empty());
        // Compared inside EXPECT_TRUE, so that a failure doesn't print two binary files.
        EXPECT_TRUE(shown.picture == lookalike.picture) << "the pictures differ";
    }

    // Without a setting, or with "all", everything stands there as before.
    for (const std::string& details : {std::string(), std::string("all")}) {
        const Outputs shown = outputsOf(day, details);
        // Also proves the search itself: the same words are found when nothing masks them, so
        // their absence above isn't a matter of spelling.
        for (const char* secret : kSecrets) {
            EXPECT_NE(shown.text.find(secret), std::string::npos) << secret;
            EXPECT_NE(shown.dump.find(secret), std::string::npos) << secret;
        }
    }
}

TEST_F(LockScreenPrivacyTest, AHiddenPrivateEventThatStartsNextIsNoRefreshMoment)
{
    LockScreenDevice device;
    device.writeCalendar("Home.ics", "Home",
                         {{"Therapy", "20260311T090000Z", "20260311T100000Z", std::nullopt, std::nullopt, "PRIVATE"},
                          {"Lunch", "20260311T120000Z", "20260311T130000Z"}});
    device.writePreferences("<key>lockScreenDetails</key><string>privateHidden</string>\n");
    std::vector<std::string> arguments = device.arguments(kMorning);
    arguments.insert(arguments.end(), {"--run", "6h"});
    HostRun run = runLockScreen(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // A refresh at 09:00 would give the hidden event away through the log. The first one named is
    // therefore lunch at 12:00, then a second after its end. The run goes on to 14:00, but after
    // lunch no event is left, so no third line follows.
    EXPECT_EQ(run.messagesContaining("CalendarView: Next refresh at"),
              (std::vector<std::string>{"CalendarView: Next refresh at 2026-03-11 12:00:00 +0000",
                                        "CalendarView: Next refresh at 2026-03-11 13:00:01 +0000"}));
}

}  // namespace
