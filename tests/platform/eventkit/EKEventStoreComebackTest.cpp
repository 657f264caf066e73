// Sources that go and come back, and links pointed elsewhere, are heard
// from the kernel: an observer is told and the next refresh reads them,
// with no new store.

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSRunLoop.h>

#include "StoreFixture.h"

namespace {

namespace fs = std::filesystem;

// The title doubles as the UID, so two events in a collection need different titles, or they would
// be versions of one.
std::string oneEvent(std::string_view title)
{
    return calendar(fmt::format("BEGIN:VEVENT\r\nUID:{}\r\nSUMMARY:{}\r\nDTSTART:20240601T100000Z\r\n"
                                "DURATION:PT1H\r\nEND:VEVENT\r\n",
                                title, title));
}

// The calendars' titles, then the day's events' titles.
std::string everything(EKEventStore& store)
{
    // Each entry ends in a space, so the expected strings do too. An event line is cut at its
    // first space, which drops the times but would also cut a title of several words: titles here
    // must be single words.
    std::string text;
    for (const auto& calendar : store.calendars())
        text += "[" + calendar->title().value_or("(none)") + "] ";
    for (const std::string& line : listed(store, "2024-06-01 00:00:00", "2024-06-02 00:00:00"))
        text += line.substr(0, line.find(' ')) + " ";
    return text;
}

// lay runs before the store is opened and the steps after an observer is registered. Each step has
// to cause at least one call of the observer by itself.
struct ComebackCase {
    std::string what;
    // The calendars before: the device's folder `calendars`, and `elsewhere`.
    std::function<void(const fs::path& calendars, const fs::path& elsewhere)> lay;
    std::string before;
    // Each step, then a moment on the run loop.
    std::vector<std::function<void(const fs::path& calendars, const fs::path& elsewhere)>> steps;
    std::string after;
};

// The stream is a temporary, so the file is written out and closed by the end of the statement,
// before the run loop gets its turn. Binary mode leaves the CRLFs alone. The folder has to exist
// already.
void put(const fs::path& path, std::string_view content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// For the name Work this makes a calendar titled "Work" with the event "WorkEvent" in Work.ics.
// Missing parent folders are made as well. The title comes from displayname, so the folder itself
// may be called anything.
void writeCollection(const fs::path& folder, const std::string& name)
{
    fs::create_directories(folder);
    put(folder / "displayname", name);
    put(folder / (name + ".ics"), oneEvent(name + "Event"));
}

std::vector<ComebackCase> comebackCases()
{
    return {
        {"the calendar folder removed and made again",
         [](const fs::path& calendars, const fs::path&) { writeCollection(calendars / "work", "Work"); },
         "[Work] WorkEvent ",
         {[](const fs::path& calendars, const fs::path&) { fs::remove_all(calendars); },
          [](const fs::path& calendars, const fs::path&) { fs::create_directory(calendars); },
          [](const fs::path& calendars, const fs::path&) { writeCollection(calendars / "home", "Home"); }},
         "[Home] HomeEvent "},
        {"a collection renamed away and back",
         [](const fs::path& calendars, const fs::path&) { writeCollection(calendars / "work", "Work"); },
         "[Work] WorkEvent ",
         {[](const fs::path& calendars, const fs::path& elsewhere) { fs::rename(calendars / "work", elsewhere / "w"); },
          [](const fs::path& calendars, const fs::path& elsewhere) {
              // A rename keeps the sizes and times of the files, so nothing in them tells of the
              // return; the folder's entries do. It also needs both folders on one file system,
              // since rename() does not move across two.
              fs::rename(elsewhere / "w", calendars / "work");
          }},
         "[Work] WorkEvent "},
        {"a linked folder's file changed",
         [](const fs::path& calendars, const fs::path& elsewhere) {
             // The later change happens in v1 and alters no entry of the calendar folder, so it
             // can be heard just where the link leads.
             writeCollection(elsewhere / "v1", "Work");
             fs::create_directory_symlink(elsewhere / "v1", calendars / "cur");
         },
         "[Work] WorkEvent ",
         {[](const fs::path&, const fs::path& elsewhere) { put(elsewhere / "v1/more.ics", oneEvent("More")); }},
         "[Work] More WorkEvent "},
        {"what a link in the calendar folder leads to renamed away and back",
         [](const fs::path& calendars, const fs::path& elsewhere) {
             // The link leads to a folder that holds the collection, one level deeper than above.
             // Renaming share leaves the link dangling and the calendar folder untouched; the name
             // vanishes from, and returns to, the folder above share.
             writeCollection(elsewhere / "share/work", "Work");
             fs::create_directory_symlink(elsewhere / "share", calendars / "accounts");
         },
         "[Work] WorkEvent ",
         {[](const fs::path&, const fs::path& elsewhere) { fs::rename(elsewhere / "share", elsewhere / "away"); },
          [](const fs::path&, const fs::path& elsewhere) { fs::rename(elsewhere / "away", elsewhere / "share"); }},
         "[Work] WorkEvent "},
        {"a link in the calendar folder pointed elsewhere",
         [](const fs::path& calendars, const fs::path& elsewhere) {
             writeCollection(elsewhere / "v1", "Old");
             writeCollection(elsewhere / "v2", "New");
             fs::create_directory_symlink(elsewhere / "v1", calendars / "cur");
         },
         "[Old] OldEvent ",
         {[](const fs::path& calendars, const fs::path& elsewhere) {
             // The new link is made under a spare name and renamed over the old one, which
             // replaces it in one go: cur leads to v1 or to v2 and is never absent.
             fs::create_directory_symlink(elsewhere / "v2", calendars / "cur.new");
             fs::rename(calendars / "cur.new", calendars / "cur");
         }},
         "[New] NewEvent "},
        {"the calendar folder itself a link pointed elsewhere",
         [](const fs::path& calendars, const fs::path& elsewhere) {
             writeCollection(elsewhere / "v1/a", "Old");
             writeCollection(elsewhere / "v2/a", "New");
             // The test has already made this folder, and a link cannot be created under a name
             // that is taken.
             fs::remove_all(calendars);
             fs::create_directory_symlink(elsewhere / "v1", calendars);
         },
         "[Old] OldEvent ",
         {[](const fs::path& calendars, const fs::path& elsewhere) {
             // The suffix is added to the string so that the new link lies beside the calendar
             // folder; calendars / ".new" would lie inside v1. The rename replaces the link and
             // not what it leads to, so the change is in the parent folder.
             fs::create_directory_symlink(elsewhere / "v2", calendars.string() + ".new");
             fs::rename(calendars.string() + ".new", calendars);
         }},
         "[New] NewEvent "},
    };
}

TEST(EKEventStoreComebackTest, AnObserverHearsTheSourceComeBack)
{
    for (const ComebackCase& c : comebackCases()) {
        SCOPED_TRACE(c.what);
        StoreFixture device;
        TemporaryDirectory elsewhere;
        fs::create_directories(device.calendarsFolder());
        c.lay(device.calendarsFolder(), elsewhere.path());
        // 1717236000 is 10:00 UTC on 1 June 2024, the moment the events start.
        SimulatedClockGuard clock(NSDate::dateWithTimeIntervalSince1970(1717236000));
        NSRunLoop& loop = NSRunLoop::mainRunLoop();
        auto store = device.open();
        int told = 0;
        std::string seen = everything(*store);
        const EKEventStore::ObserverID observer = store->addCalendarsChangedObserver([&] {
            ++told;
            // Being told does not by itself bring the new content into this test's view: the
            // observer refreshes first and lists afterwards.
            store->refreshSourcesIfNecessary();
            seen = everything(*store);
        });
        EXPECT_EQ(seen, c.before);
        for (const auto& step : c.steps) {
            // Counted afresh for each step, so that calls caused by an earlier step cannot stand
            // in for a silent one. More than one call is fine, as a step may change several files.
            const int before = told;
            step(device.calendarsFolder(), elsewhere.path());
            loop.runUntilDate(loop.now().dateByAddingTimeInterval(1));
            EXPECT_GT(told, before);
        }
        EXPECT_EQ(seen, c.after);
        // The observer refers to told and seen, which are destroyed before the store at the end of
        // this round, so it has to be gone by then.
        store->removeCalendarsChangedObserver(observer);
    }
}

// A source given (a folder elsewhere, mounted on the device) whose folder
// and the folder above it go: heard from the nearest folder there is.
TEST(EKEventStoreComebackTest, AGivenSourceIsHeardFromTheNearestFolderThatIsThere)
{
    StoreFixture device;
    TemporaryDirectory elsewhere;
    writeCollection(elsewhere.path() / "share/calendars/work", "Work");
    // The source is two levels below the temporary folder, so removing share takes both the
    // mounted folder and its parent; the temporary folder is the nearest one left.
    DeviceRoot::mount("/User/Library/CalendarSources/1", elsewhere.path() / "share/calendars");
    SimulatedClockGuard clock(NSDate::dateWithTimeIntervalSince1970(1717236000));
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    EKEventStore store(std::vector<std::string>{"/User/Library/CalendarSources/1"});
    int told = 0;
    const EKEventStore::ObserverID observer = store.addCalendarsChangedObserver([&] {
        ++told;
        store.refreshSourcesIfNecessary();
    });
    EXPECT_EQ(everything(store), "[Work] WorkEvent ");
    fs::remove_all(elsewhere.path() / "share");
    loop.runUntilDate(loop.now().dateByAddingTimeInterval(1));
    // Empty means neither a calendar nor an event is left.
    EXPECT_EQ(everything(store), "");
    // Taken after the removal was heard, so that the check below counts just the calls the return
    // causes.
    const int gone = told;
    // Makes share, calendars and home and then two files in one go, before the run loop has had a
    // turn, so the folders may already be filled when the store comes to look at them.
    writeCollection(elsewhere.path() / "share/calendars/home", "Home");
    loop.runUntilDate(loop.now().dateByAddingTimeInterval(1));
    loop.runUntilDate(loop.now().dateByAddingTimeInterval(1));
    EXPECT_GT(told, gone);
    // Makes the final listing independent of whether the last call of the observer came before or
    // after the last file was written.
    store.refreshSourcesIfNecessary();
    EXPECT_EQ(everything(store), "[Home] HomeEvent ");
    store.removeCalendarsChangedObserver(observer);
}

}  // namespace
