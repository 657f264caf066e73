// What a run of steps leaves behind: a step whose value could not be stored
// fails (exit 1, one line naming the file and why, the pane as stored), a
// refused step keeps what the steps before it stored and says so (exit 2),
// names that several rows share or that hidden rows answer to are refused
// with what would do, and the alert is dismissed whether it shows or not.

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SettingsHostDevice.h"
#include "support/ICalendarText.h"

namespace {

bool contains(const std::string& text, const std::string& fragment)
{
    return text.find(fragment) != std::string::npos;
}

// Each case prepares a fresh device, notes the bytes of its preferences file, runs the steps once
// and then checks exit status, standard error, standard output and the bytes again. A case has to
// state all four, so a failure that prints the right line but still changes the file is caught.
TEST(SettingsHostStepOutcomes, EachRunEndsAsItsStepsDeserve)
{
    // Most cases begin with this marker so the alert stays away. Those that leave it out either
    // put a dismiss before their other steps or, like the alert case, are about the alert itself.
    // The lambdas hold it by reference, so it has to live as long as the table.
    const std::string welcomed = "<key>welcomeShown</key><string>3.0.2</string>\n";
    // This folder stands beside the device roots, which makes it a place a link can lead out to.
    // It is declared before the table because a lambda there writes into it when its case runs.
    TemporaryDirectory outside;
    struct Case {
        std::string name;
        std::function<void(const SettingsHostDevice&)> prepare;
        std::vector<std::string> steps;
        int status;
        std::string said;  // a fragment of the one line on standard error; empty: none
        std::string shown;  // a fragment of standard output; empty: nothing printed
        bool fileKept;  // the file's bytes are as a run without steps left them
    };
    const std::vector<Case> cases = {
        {"a file that reads as nothing",
         [](const SettingsHostDevice& device) { std::ofstream(device.preferencesFile()) << "garbage\n"; },
         {"dismiss", "set DateSeparators off"},
         1,
         "step \"set DateSeparators off\" was not stored: cannot write \"ROOT/User/Library/Preferences/"
         "com.brindlework.Dayvane.plist\" (its present content does not read as a dictionary); the file is as it "
         "was; step 1 before it is done",
         "  Date Separators: on [DateSeparators]\n  Separator Color: White > [SeparatorColor]\n",
         true},
        {"a lock that cannot be opened",
         [&](const SettingsHostDevice& device) {
             // The preferences have to be readable here, so that the lock is the one thing that
             // fails. A directory at the lock's path cannot be opened as a file for writing, which
             // gives the "Is a directory" in the expected line, and the slider shows 0.5 rather
             // than the 0.33 asked for.
             device.writePreferences(welcomed);
             std::filesystem::create_directory(device.preferencesFile().string() + ".lock");
         },
         {"tap Appearance", "set headerBackgroundTransparency 0.33"},
         1,
         "cannot open the lock file: Is a directory",
         "  Background Opacity: 0.5 [headerBackgroundTransparency]\n",
         true},
        {"a calendar switched where the lock cannot be opened",
         [&](const SettingsHostDevice& device) {
             // The calendars and a first visit to their pane come before the lock is blocked.
             // Otherwise the pane's own storing on opening would meet the blocked lock as well,
             // and the case would no longer be about the switch step alone.
             device.writePreferences(welcomed);
             std::filesystem::create_directories(device.root() / "User/Library/Calendars");
             for (const char* name : {"Home", "Work"})
                 std::ofstream(device.root() / "User/Library/Calendars" / (std::string(name) + ".ics"))
                     << iCalendarText(name, {{"Call", "20260311T090000Z", "20260311T093000Z"}});
             // The pane lists the calendars and stores them as it opens.
             device.run({"tap Calendars"});
             // The visit above may leave a lock file at this path, and a directory cannot be made
             // where a file stands, so the file goes first.
             std::filesystem::remove(device.preferencesFile().string() + ".lock");
             std::filesystem::create_directory(device.preferencesFile().string() + ".lock");
         },
         {"tap Calendars", "switch Work off"},
         1,
         "step \"switch Work off\" was not stored: cannot write",
         "  Home: on\n  Work: on\n",
         true},
        {"a file linked out of the device",
         [&](const SettingsHostDevice& device) {
             // The link's target is a well-formed, empty dictionary. The refusal therefore comes
             // from where the path leads and not from content that does not read, which the first
             // case covers.
             outside.write("elsewhere.plist", "<plist version=\"1.0\"><dict/></plist>\n");
             std::filesystem::create_symlink(outside.path() / "elsewhere.plist", device.preferencesFile());
         },
         {"dismiss", "choose maxEntriesDisplayed 5"},
         1,
         "(the path leaves the device root)",
         "  Max Entries: 10 > [maxEntriesDisplayed]\n",
         true},
        {"a refused step after stored ones",
         [&](const SettingsHostDevice& device) { device.writePreferences(welcomed); },
         {"tap Appearance", "choose titleTextColor Yellow", "choose titleFont 'Georgia Bold'"},
         2,
         "bad step \"choose titleFont 'Georgia Bold'\": \"titleFont\" is a link to a pane of its own, no list: tap "
         "\"titleFont\", then tap \"Georgia Bold\"; steps 1-2 before it are done",
         "",
         false},
        {"a label several rows share",
         [&](const SettingsHostDevice& device) { device.writePreferences(welcomed); },
         {"tap Appearance", "tap Font"},
         2,
         "\"Font\" names 4 rows on \"Appearance\"; name one by its identifier (headerFont, titleFont, timeFont, "
         "locationFont) or as GROUP/LABEL",
         "",
         true},
        {"a row named by its group",
         [&](const SettingsHostDevice& device) { device.writePreferences(welcomed); },
         {"tap Appearance", "choose 'Titles/Text Color' Yellow", "choose 'Headers/Font Size' 20"},
         0,
         "",
         "Titles\n  Text Color: Yellow > [titleTextColor]\n",
         false},
        {"a row hidden by a switch",
         [&](const SettingsHostDevice& device) {
             // The row is named by its exact identifier, so the refusal cannot come from an
             // unknown or shared name. Only the stored switch stands in the way, and the message
             // has to name that switch.
             device.writePreferences(welcomed + "<key>showLocations</key><false/>\n");
         },
         {"tap Appearance", "choose locationTextColor Yellow"},
         2,
         "\"locationTextColor\" is hidden on \"Appearance\" while \"Show Locations\" is off",
         "",
         true},
        {"the alert dismissed",
         [](const SettingsHostDevice& device) { device.writePreferences("<key>showDots</key><true/>\n"); },
         {"dismiss", "set DateSeparators off"},
         0,
         "",
         "Date Separators: off",
         false},
        {"a value no pane could store",
         [&](const SettingsHostDevice& device) {
             // The pane falls back to showing 17 for the stored 500, and because the case expects
             // the file kept, looking at the pane must not write that 17 over the 500.
             device.writePreferences(welcomed + "<key>titleFontSize</key><real>500</real>\n");
         },
         {"tap Appearance"},
         0,
         "",
         "  Font Size: 17 > [titleFontSize]\n",
         true},
        {"nothing to dismiss",
         [&](const SettingsHostDevice& device) { device.writePreferences(welcomed); },
         {"dismiss", "dismiss"},
         0,
         "",
         "Dayvane (back: Settings)\n",
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SettingsHostDevice device;
        test.prepare(device);
        // What the panes store by themselves as they appear goes in first.
        if (test.fileKept)
            device.run({"dismiss"});
        // For a case that expects the file kept, the bytes are read after the extra run, so a
        // later difference can come only from the steps. The other cases skip that run and compare
        // with what prepare left.
        const std::string before = device.preferencesBytes();
        HostRun run = device.run(test.steps);
        EXPECT_EQ(run.status, test.status) << run.err;
        std::vector<std::string> lines = run.messagesContaining("dayvane-settings: ");
        if (test.said.empty()) {
            EXPECT_TRUE(lines.empty()) << run.err;
        } else {
            std::string said = test.said;
            // The device root is a temporary path known only at run time, so the table writes ROOT
            // for it. The 4 is the length of that word, and only its first occurrence is replaced.
            if (std::size_t at = said.find("ROOT"); at != std::string::npos)
                said.replace(at, 4, device.root().string());
            // This has to be an ASSERT, since the next line reads the first element. Exactly one
            // line is wanted: a second message about the same failure would fail the case.
            ASSERT_EQ(lines.size(), 1u) << run.err;
            EXPECT_TRUE(contains(lines[0], said)) << lines[0];
        }
        // An opening pane may store an interval by itself, with no step asking for it. Where the
        // file cannot be written that attempt has nowhere to go either, and it must not add a
        // message beside the step's own.
        EXPECT_TRUE(run.messagesContaining("maxTimeInterval").empty()) << "no step touched it\n" << run.err;
        EXPECT_TRUE(run.messagesContaining("Couldn't write").empty()) << "the step's line says it\n" << run.err;
        // An empty fragment would be found in any text, so the cases that print nothing need a
        // comparison of their own. Those are the refused ones with status 2; a step that could not
        // be stored, status 1, still prints the pane.
        if (test.shown.empty())
            EXPECT_EQ(run.out, "");
        else
            EXPECT_TRUE(contains(run.out, test.shown)) << run.out;
        // The comparison works both ways: a case with fileKept false fails when the bytes did not
        // change, so a step that reports success without storing is caught as well.
        EXPECT_EQ(device.preferencesBytes() == before, test.fileKept);
        EXPECT_FALSE(contains(run.out, "Alert")) << run.out;
    }
}

}  // namespace
