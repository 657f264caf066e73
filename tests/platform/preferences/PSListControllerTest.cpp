/*
 * Drives preference panes from their property list resources to the table on screen and back to
 * the stored preference files. A case writes a resource, often stores some values, and opens a
 * pane; rows are then found by identifier and worked through their cells, controls or table.
 * Results are read from three places: the shown rows, the stored dictionary, and the journal in
 * which the test panes note their calls. The journal and the log gather entries over time, so a
 * case clears the one or starts a new capture of the other just before the step it watches.
 */
#include <gtest/gtest.h>

#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>
#include <preferences/PSListItemsController.h>
#include <preferences/PSTableCell.h>
#include <uikit/UILabel.h>
#include <uikit/UINavigationBar.h>
#include <uikit/UISlider.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITextField.h>

#include "PaneFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Builds a group row whose label equals its identifier, so header titles can be compared with the
// same text. The callers here pass no extra key that is already set, so nothing depends on which
// side wins in the merge.
NSDictionary group(const std::string& identifier, NSDictionary extra = {})
{
    NSDictionary row{{"cell", "PSGroupCell"}, {"id", identifier}, {"label", identifier}};
    row.merge(extra);
    return row;
}

// A row without key, domain or default of its own. It has no stored value unless the caller adds
// those keys, as the "elsewhere" row does further down.
NSDictionary plain(const std::string& cell, const std::string& identifier, NSDictionary extra = {})
{
    NSDictionary row{{"cell", cell}, {"id", identifier}, {"label", identifier}};
    row.merge(extra);
    return row;
}

// Adds shortcuts on top of PaneFixture that start from an identifier. They go through the pane's
// own lookups, so they reach the same cells and table rows that the pane itself uses.
class PSListControllerTest : public PaneFixture {
protected:
    // Each call asks the pane again, so after a redraw the result shows the current state of the
    // row.
    std::shared_ptr<PSTableCell> cellOf(PSListController& pane, const std::string& identifier)
    {
        return pane.cellForSpecifier(pane.specifierForID(identifier));
    }
    // Reads the detail label, the place where rows with a title for their value show it, and not
    // the row's own label.
    std::string valueOf(PSListController& pane, const std::string& identifier)
    {
        return cellOf(pane, identifier)->detailTextLabel()->text();
    }
    // A tap on a shown row, through the table as a touch would.
    void tap(PSListController& pane, const std::string& identifier)
    {
        std::optional<NSIndexPath> row = pane.indexPathForSpecifier(pane.specifierForID(identifier));
        // A row that is hidden or unknown has no index path, so this must hold before the path is
        // used. A failure here leaves this helper and not the calling test.
        ASSERT_TRUE(row) << identifier << " is not shown";
        pane.table()->selectRowByTouch(*row);
    }
};

TEST_F(PSListControllerTest, ShowsEveryKindOfRowWithItsStoredValue)
{
    writeResource("Main", "Main Title",
                  {group("General", {{"footerText", "About these"}}), boundRow("PSSwitchCell", "flag", "flag", true),
                   boundRow("PSLinkListCell", "interval", "interval", 7,
                            {{"validValues", NSArray{1, 7}}, {"validTitles", NSArray{"Day", "Week"}}}),
                   boundRow("PSSliderCell", "opacity", "opacity", 0.5, {{"min", 0}, {"max", 2}}),
                   boundRow("PSEditTextCell", "owner", "owner", "Ann"),
                   boundRow("PSTitleValueCell", "count", "limit", 3, {{"get", "limitText:"}}), group("Other"),
                   plain("PSLinkCell", "more", {{"detail", "ChildPane"}}), plain("PSButtonCell", "reset"),
                   plain("PSStaticTextCell", "note")});
    // Two of the five bound rows get a stored value. The others have to fall back on their
    // defaults: 7 shows as "Week", "Ann" fills the text field and 3 reaches the getter.
    store({{"flag", false}, {"opacity", 1.5}});
    std::shared_ptr<PSListController> pane = openPane("RecordingPane", "Main");

    // Group rows are part of the pane's list of rows, though the table shows them as section
    // headers.
    EXPECT_EQ(shownIdentifiers(*pane),
              (Strings{"General", "flag", "interval", "opacity", "owner", "count", "Other", "more", "reset", "note"}));
    EXPECT_EQ(pane->title(), "Main Title");
    EXPECT_EQ(root->navigationBar()->title(), "Main Title");
    UITableView& table = *pane->table();
    // The ten rows split at their two groups: five rows follow "General" and three follow "Other".
    // The group rows themselves are not counted.
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 5);
    EXPECT_EQ(table.numberOfRowsInSection(1), 3);
    EXPECT_EQ(table.dataSource()->titleForHeaderInSection(table, 0), "General");
    EXPECT_EQ(table.dataSource()->titleForFooterInSection(table, 0), "About these");
    // A group without a footer text gives no value at all, which is different from an empty
    // footer.
    EXPECT_EQ(table.dataSource()->titleForFooterInSection(table, 1), std::nullopt);

    EXPECT_FALSE(std::static_pointer_cast<UISwitch>(cellOf(*pane, "flag")->control())->isOn());
    EXPECT_EQ(valueOf(*pane, "interval"), "Week");  // the default's title
    auto slider = std::static_pointer_cast<UISlider>(cellOf(*pane, "opacity")->control());
    // 1.5 lies within the row's own range of 0 to 2. It would be out of reach if the slider kept a
    // maximum of 1.
    EXPECT_EQ(slider->value(), 1.5f);
    EXPECT_EQ(slider->maximumValue(), 2.0f);
    EXPECT_EQ(std::static_pointer_cast<UITextField>(cellOf(*pane, "owner")->control())->text(), "Ann");
    // The shown text comes from the row's getter, limitText:, and not from the bare number 3.
    EXPECT_EQ(valueOf(*pane, "count"), "limit 3");
    EXPECT_EQ(cellOf(*pane, "more")->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    EXPECT_EQ(cellOf(*pane, "note")->textLabel()->text(), "note");
}

// The row is a PlistValue and not a dictionary, so that the last case can put a plain text where a
// row belongs.
struct BadRow {
    const char* what;
    PlistValue row;
    const char* logged;
};

TEST_F(PSListControllerTest, RowsThatCannotBeUsedAreLeftOutWithOneLogLineEach)
{
    const BadRow cases[] = {
        {"unknown cell kind", plain("PSFooCell", "bad"), "the cell kind \"PSFooCell\" is unknown"},
        {"no cell", NSDictionary{{"id", "bad"}}, "it has no \"cell\""},
        {"label of another kind", NSDictionary{{"cell", "PSSwitchCell"}, {"id", "bad"}, {"label", 5}},
         "its \"label\" is not a text"},
        {"titles out of step",
         plain("PSLinkListCell", "bad", {{"validValues", NSArray{1, 2}}, {"validTitles", NSArray{"One"}}}),
         "it has 2 values but 1 titles"},
        // NSArray{NSArray{}} would be a copy of the empty list to clang (the
        // rule for one element of the list's own type) and a list of one to GCC.
        {"a title that is no text",
         plain("PSLinkListCell", "bad", {{"validValues", NSArray{1}}, {"validTitles", NSArray{PlistValue(NSArray{})}}}),
         "a title in its \"validTitles\" is not a text"},
        {"key without domain", plain("PSSwitchCell", "bad", {{"key", "flag"}}), "no \"defaults\" naming the domain"},
        {"setter the pane lacks", plain("PSSwitchCell", "bad", {{"set", "missing:specifier:"}}),
         "its setter missing:specifier: is not a method of RecordingPane"},
        {"getter under another signature", plain("PSTitleValueCell", "bad", {{"get", "setLimit:specifier:"}}),
         "its getter setLimit:specifier: is not a method of RecordingPane"},
        {"action the pane lacks", plain("PSButtonCell", "bad", {{"action", "nothing:"}}),
         "its action nothing: is not a method"},
        {"pane class not there", plain("PSLinkCell", "bad", {{"detail", "NoSuchPane"}}),
         "its pane class \"NoSuchPane\" is not there"},
        {"pane class no pane", plain("PSLinkCell", "bad", {{"detail", "UIView"}}), "is not there"},
        {"range of another kind", plain("PSSliderCell", "bad", {{"min", "low"}}), "its \"min\" is not a number"},
        {"no dictionary", PlistValue("PSSwitchCell"), "it is not a dictionary"},
    };
    for (const BadRow& bad : cases) {
        // The good rows on both sides show that one bad row neither stops the loading nor takes
        // its neighbours with it.
        writeResource("Bad", "Bad", {plain("PSSwitchCell", "before"), bad.row, plain("PSSwitchCell", "after")});
        LogCapture log;
        std::shared_ptr<PSListController> pane = PSListController::controllerOfClassNamed("RecordingPane")->init();
        // The resource is loaded directly, without opening the pane. Names of setters, getters,
        // actions and pane classes are therefore resolved while loading, and a wrong one costs the
        // row at that point and not at the first tap.
        PSSpecifierArray rows = pane->loadSpecifiersFromPlistName("Bad", *pane);
        // The size must be certain before the two rows are indexed.
        ASSERT_EQ(rows.size(), 2u) << bad.what;
        EXPECT_EQ(rows[0]->identifier(), "before") << bad.what;
        EXPECT_EQ(rows[1]->identifier(), "after") << bad.what;
        ASSERT_EQ(log.lines().size(), 1u) << bad.what;
        const std::string line = log.lines()[0];
        // Rows are numbered from 1 in the log, so the bad one between its neighbours is row 2.
        EXPECT_NE(line.find("\"Bad\" row 2"), std::string::npos) << line;
        EXPECT_NE(line.find(bad.logged), std::string::npos) << bad.what << ": " << line;
    }
}

TEST_F(PSListControllerTest, AResourceThatCannotBeReadGivesNoRowsAndOneLogLine)
{
    // The device directory takes relative paths, hence the dropped leading slash, while
    // PropertyListFile below takes the full path as the device sees it. The XML breaks off inside
    // a key, so the file exists but cannot be parsed.
    device.write(bundlePath.substr(1) + "/Garbage.plist", "<?xml version=\"1.0\"?><plist><dict><key>items");
    // A valid property list whose top level is an array. The next file has the right top level but
    // a text under "items", and both must give the same message.
    ASSERT_TRUE(PropertyListFile::writeToFile(NSArray{plain("PSSwitchCell", "a")}, bundlePath + "/List.plist", true));
    ASSERT_TRUE(PropertyListFile::writeToFile(NSDictionary{{"items", "none"}}, bundlePath + "/NoItems.plist", true));
    const struct {
        const char* name;
        const char* logged;
    } cases[] = {{"Garbage", "Garbage.plist"},
                 {"List", "is not a dictionary with \"items\""},
                 {"NoItems", "is not a dictionary with \"items\""},
                 {"Missing", "has no specifier resource \"Missing\""}};
    // One pane serves all four cases, so a failed load must leave it able to try the next
    // resource.
    std::shared_ptr<PSListController> pane = PSListController::controllerOfClassNamed("RecordingPane")->init();
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_TRUE(pane->loadSpecifiersFromPlistName(c.name, *pane).empty()) << c.name;
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
    }
}

TEST_F(PSListControllerTest, ReadsAndWritesEachRowsKeyInItsDomain)
{
    // "elsewhere" uses the same key as "flag" but another domain. If the domain were ignored when
    // writing, the last step would overwrite the first row's value.
    writeResource("Main", "Main",
                  {boundRow("PSSwitchCell", "flag", "flag", true), boundRow("PSEditTextCell", "owner", "owner", {}),
                   plain("PSSwitchCell", "elsewhere", {{"key", "flag"}, {"defaults", "org.example.other"}})});
    std::shared_ptr<PSListController> pane = openPane("RecordingPane", "Main");
    std::shared_ptr<PSSpecifier> flag = pane->specifierForID("flag");
    std::shared_ptr<PSSpecifier> owner = pane->specifierForID("owner");

    EXPECT_EQ(pane->readPreferenceValue(flag), PlistValue(true));  // no file: the default
    EXPECT_TRUE(pane->readPreferenceValue(owner).isNone());  // no default either
    store({{"flag", "NO"}, {"kept", 1}});
    // The text "NO" comes back as a text and is not turned into false. Conversion is left to
    // whoever uses the value.
    EXPECT_EQ(pane->readPreferenceValue(flag), PlistValue("NO"));  // as stored, read afresh

    pane->setPreferenceValue("Bo", owner);
    pane->setPreferenceValue(false, pane->specifierForID("elsewhere"));
    // Writing "owner" keeps the other entries of the file, including "kept", which no row knows
    // about. A write therefore has to start from what is stored and not from the pane's rows.
    EXPECT_EQ(stored(), (NSDictionary{{"flag", "NO"}, {"kept", 1}, {"owner", "Bo"}}));
    // The domain name becomes the file name under the preferences directory, and this file holds
    // just the one key written to it.
    EXPECT_EQ(PropertyListFile::dictionaryWithContentsOfFile("/User/Library/Preferences/org.example.other.plist"),
              (NSDictionary{{"flag", false}}));
}

TEST_F(PSListControllerTest, ADomainThatIsNoPlainNameIsRefused)
{
    // A domain becomes part of a path, so these texts would change directory, name a hidden file
    // or give no usable name: separators, an empty text, a leading dot, two dots in a row and a
    // control character.
    for (const char* domain : {"../../outside", "a/b", "", ".hidden", "com..tests", "tab\tname"}) {
        // The row is made in code and so skips the checks made while loading a resource. Reading
        // and writing have to refuse the domain themselves.
        auto row = PSSpecifier::preferenceSpecifierNamed("row", {}, {}, {}, {}, PSSwitchCell);
        row->setProperty("flag", "key");
        row->setProperty(domain, "defaults");
        row->setProperty(true, "default");
        std::shared_ptr<PSListController> pane = PSListController::controllerOfClassNamed("RecordingPane")->init();
        LogCapture log;
        // A refused read still gives the row's default, so the control has something to show.
        EXPECT_EQ(pane->readPreferenceValue(row), PlistValue(true)) << domain;
        pane->setPreferenceValue(false, row);
        // One line for the read and one for the write.
        EXPECT_EQ(log.lines().size(), 2u) << domain;
    }
    // Walks the whole device directory and not just the preferences, so a file written to an
    // unexpected place inside it is counted too. Directories may exist and do not count.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 0u);
}

TEST_F(PSListControllerTest, ControlsStoreTheirValueThroughTheRowsSetterOrTheBinding)
{
    writeResource("Main", "Main",
                  {boundRow("PSSwitchCell", "flag", "flag", true),
                   boundRow("PSSwitchCell", "limited", "limit", false, {{"set", "setLimit:specifier:"}}),
                   boundRow("PSSliderCell", "opacity", "opacity", 0.5),
                   boundRow("PSEditTextCell", "owner", "owner", ""),
                   plain("PSButtonCell", "reset", {{"action", "reset:"}})});
    store({{"kept", "yes"}});
    std::shared_ptr<PSListController> pane = openPane("RecordingPane", "Main");
    // Opening the pane has already put its appearance calls in the journal, and they would stand
    // in front of the entries compared below.
    paneJournal().clear();

    cellOf(*pane, "flag")->control()->handleTap();
    cellOf(*pane, "limited")->control()->handleTap();
    // A position far beyond the end of the track, so the thumb stops at the maximum. The row sets
    // no range and 1.0 is what gets stored.
    std::static_pointer_cast<UISlider>(cellOf(*pane, "opacity")->control())->moveThumbTo(1000);
    std::static_pointer_cast<UITextField>(cellOf(*pane, "owner")->control())->endEditingWithText("Cy");
    tap(*pane, "reset");

    // The switches flip from their defaults: "flag" goes from true to false and "limited" from
    // false to true. The latter is stored under its key "limit", not under its identifier.
    EXPECT_EQ(stored(),
              (NSDictionary{{"kept", "yes"}, {"flag", false}, {"limit", true}, {"opacity", 1.0}, {"owner", "Cy"}}));
    // Only rows that name a method of the pane leave a trace here. The other controls are stored
    // through their key and domain without calling into it.
    EXPECT_EQ(paneJournal(), (Strings{"set limited 1", "reset reset"}));
    EXPECT_FALSE(pane->table()->indexPathForSelectedRow()) << "a button's row stays selected";
}

TEST_F(PSListControllerTest, RowsHideAndComeBackWhereTheyStood)
{
    writeResource("Main", "Main",
                  {group("g1"), plain("PSSwitchCell", "a"), plain("PSSwitchCell", "b"), plain("PSSwitchCell", "c"),
                   group("g2"), plain("PSSwitchCell", "d"), plain("PSSwitchCell", "e")});
    std::shared_ptr<PSListController> pane = openPane("RecordingPane", "Main");
    // Looks the row up afresh at each use, and relies on hidden rows still being found by
    // identifier. Otherwise a removed row could not be handed back for insertion.
    auto row = [&](const char* id) { return pane->specifierForID(id); };

    pane->removeSpecifier(row("b"), true);
    pane->removeSpecifier(row("b"), true);  // not shown: nothing
    // The second removal of "b" changes nothing. It must not take out another row that has moved
    // into its place.
    EXPECT_EQ(shownIdentifiers(*pane), (Strings{"g1", "a", "c", "g2", "d", "e"}));
    EXPECT_EQ(pane->table()->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(row("b")) << "a hidden row is still found";

    // A shown anchor overrides the loaded order: "b" goes behind "e", into the other group.
    pane->insertSpecifier(row("b"), row("e"), true);  // after a shown row
    EXPECT_EQ(shownIdentifiers(*pane), (Strings{"g1", "a", "c", "g2", "d", "e", "b"}));
    pane->insertSpecifier(row("b"), row("a"), true);  // shown already: nothing
    EXPECT_EQ(shownIdentifiers(*pane), (Strings{"g1", "a", "c", "g2", "d", "e", "b"}));

    // The order given, a, d, b, is neither the shown nor the loaded one, and the rows come from
    // both groups. Each must be found by itself, not by a start and a length.
    pane->removeContiguousSpecifiers({row("a"), row("d"), row("b")}, true);  // need not stand together
    EXPECT_EQ(shownIdentifiers(*pane), (Strings{"g1", "c", "g2", "e"}));
    // Behind a hidden row, or none: where they stood when loaded.
    pane->insertContiguousSpecifiers({row("d"), row("a")}, row("b"), true);
    // "b" is hidden and cannot serve as an anchor, so the first row given, "d", decides: it
    // returns to its loaded place behind "g2". "a" follows it directly, because rows inserted
    // together stay together in the order given.
    EXPECT_EQ(shownIdentifiers(*pane), (Strings{"g1", "c", "g2", "d", "a", "e"}));
    pane->removeSpecifier(row("a"), true);
    pane->insertSpecifier(row("a"), nullptr, true);
    // Inserted alone and without an anchor, "a" goes back to its own loaded place behind "g1",
    // whatever place it held before it was hidden.
    EXPECT_EQ(shownIdentifiers(*pane), (Strings{"g1", "a", "c", "g2", "d", "e"}));

    // A row made in code goes after its anchor and is found from then on.
    auto made = PSSpecifier::preferenceSpecifierNamed("made", {}, {}, {}, {}, PSStaticTextCell);
    pane->insertSpecifier(made, row("c"), true);
    pane->removeSpecifier(made, true);
    // Hiding a row made in code must not lose it. Its place behind "c" is remembered as well,
    // which is why the insertion without an anchor puts it back there.
    EXPECT_EQ(row("made"), made);
    pane->insertSpecifier(made, nullptr, true);
    EXPECT_EQ(shownIdentifiers(*pane), (Strings{"g1", "a", "c", "made", "g2", "d", "e"}));
    // The first section now holds a, c and made, so the table has kept step with the list of rows.
    EXPECT_EQ(pane->table()->numberOfRowsInSection(0), 3);
}

TEST_F(PSListControllerTest, GroupsCountHiddenRowsInTheirLoadedOrder)
{
    writeResource("Main", "Main",
                  {plain("PSSwitchCell", "lead"), group("g1"), plain("PSSwitchCell", "a"), group("g2"),
                   plain("PSSwitchCell", "d"), plain("PSSwitchCell", "e")});
    std::shared_ptr<PSListController> pane = openPane("RecordingPane", "Main");
    // One row is hidden in each of the two groups, so any count taken from the shown rows would
    // come out too low.
    pane->removeContiguousSpecifiers({pane->specifierForID("d"), pane->specifierForID("a")}, true);

    // Rows before the first group row form group 0, which makes "g1" group 1. A group row is row 0
    // of its own group. "e" is row 2 of its group because the hidden "d" still counts as row 1.
    const struct {
        const char* id;
        int group;
        int row;
    } cases[] = {{"lead", 0, 0}, {"g1", 1, 0}, {"a", 1, 1}, {"g2", 2, 0}, {"d", 2, 1}, {"e", 2, 2}};
    for (const auto& c : cases) {
        // No group or row can have the number -7, so a value left unset shows up in the
        // comparison.
        int group = -7;
        int row = -7;
        ASSERT_TRUE(pane->getGroup(group, row, c.id)) << c.id;
        EXPECT_EQ(group, c.group) << c.id;
        EXPECT_EQ(row, c.row) << c.id;
    }
    int group = -7;
    int row = -7;
    EXPECT_FALSE(pane->getGroup(group, row, "nothing"));
    // When the identifier is unknown, both outputs keep the caller's values, so they mean
    // something only after a true result.
    EXPECT_EQ(group, -7);
    EXPECT_EQ(row, -7);

    auto identifiers = [](const PSSpecifierArray& rows) {
        Strings names;
        for (const auto& specifier : rows)
            names.push_back(specifier->identifier());
        return names;
    };
    EXPECT_EQ(identifiers(pane->specifiersInGroup(0)), (Strings{"lead"}));
    // The group row comes first in its own group and the hidden "d" is included, in step with the
    // numbers from getGroup.
    EXPECT_EQ(identifiers(pane->specifiersInGroup(2)), (Strings{"g2", "d", "e"}));
    // The resource gives groups 0 to 2, and an index on either side of that range yields an empty
    // list.
    EXPECT_TRUE(pane->specifiersInGroup(3).empty());
    EXPECT_TRUE(pane->specifiersInGroup(-1).empty());
}

TEST_F(PSListControllerTest, RedrawingAsksTheGetterAgainAndAppearingRereadsTheFile)
{
    writeResource("Main", "Main",
                  {boundRow("PSTitleValueCell", "count", "limit", 3, {{"get", "limitText:"}}),
                   boundRow("PSSwitchCell", "flag", "flag", true)});
    std::shared_ptr<PSListController> pane = openPane("RecordingPane", "Main");
    // The cast holds because the pane was opened under this class name. It is needed to reach the
    // counter, which the base class does not have.
    auto& recording = static_cast<RecordingPane&>(*pane);
    EXPECT_EQ(valueOf(*pane, "count"), "limit 3");
    // The switch itself is held on to, so the last check shows that appearing updates the existing
    // control, not just that a new one would start out right.
    auto flag = std::static_pointer_cast<UISwitch>(cellOf(*pane, "flag")->control());
    store({{"limit", 9}, {"flag", false}});

    // The file has changed by now, but the count is taken before the redraw, so the check after it
    // proves exactly one more call of the getter.
    int calls = recording.getterCalls;
    EXPECT_EQ(valueOf(*pane, "count"), "limit 3") << "drawn once, kept until redrawn";
    pane->reloadSpecifierID("count");
    EXPECT_EQ(recording.getterCalls, calls + 1);
    EXPECT_EQ(valueOf(*pane, "count"), "limit 9");

    EXPECT_TRUE(flag->isOn());
    // Appearing again is what brings in a value changed outside the pane. Until then the switch
    // still shows the default it was drawn with.
    pane->viewWillAppear(false);
    EXPECT_FALSE(flag->isOn());
}

TEST_F(PSListControllerTest, ALinkOpensItsPaneInTheHostsOrderOfCalls)
{
    writeResource("Main", "Main", {plain("PSLinkCell", "more", {{"detail", "ChildPane"}, {"resource", "Child"}})});
    writeResource("Child", "Child Title", {boundRow("PSSwitchCell", "flag", "flag", true)});
    std::shared_ptr<PSListController> pane = openPane("RecordingPane", "Main");
    EXPECT_EQ(paneJournal(), (Strings{"RecordingPane viewWillBecomeVisible", "RecordingPane viewWillAppear",
                                      "RecordingPane viewDidAppear"}));
    paneJournal().clear();

    tap(*pane, "more");
    ASSERT_EQ(root->controllers().size(), 2u);
    std::shared_ptr<PSListController> child = root->topController();
    EXPECT_EQ(child->objcClass()->name(), "ChildPane");
    // The child keeps the very row that opened it, and that row's "resource" decides which rows
    // the child loads.
    EXPECT_EQ(child->specifier(), pane->specifierForID("more"));
    EXPECT_EQ(child->parentController(), pane);
    EXPECT_EQ(shownIdentifiers(*child), (Strings{"flag"}));
    EXPECT_EQ(root->navigationBar()->title(), "Child Title");
    // The back button carries the title of the pane underneath, so it must be taken from "Main"
    // and not from the child.
    EXPECT_EQ(root->navigationBar()->backButtonTitle(), "Main");
    // The size is handed over while the child is being made, before any of the appearance calls. A
    // pane may therefore build its view before it is told that it will be visible.
    EXPECT_EQ(paneJournal(), (Strings{"ChildPane initForContentSize 320x436", "ChildPane viewWillBecomeVisible",
                                      "ChildPane viewWillAppear", "ChildPane viewDidAppear"}));
    paneJournal().clear();
    // Gives up this test's own hold on the child. With it the pane would outlive the pop and
    // "~ChildPane" would be missing from the journal.
    child.reset();

    EXPECT_TRUE(root->popController());
    // The child is destroyed last, after the pane below has appeared, so it still exists during
    // those calls. The returning pane gets no second viewWillBecomeVisible.
    EXPECT_EQ(paneJournal(), (Strings{"RecordingPane viewWillAppear", "RecordingPane viewDidAppear", "~ChildPane"}));
    EXPECT_FALSE(root->popController()) << "the bottom pane stays";
    EXPECT_EQ(root->navigationBar()->backButtonTitle(), std::nullopt);
}

TEST_F(PSListControllerTest, ALinkToAMissingPaneIsLoggedAndOpensNothing)
{
    writeResource("Main", "Main", {plain("PSStaticTextCell", "note")});
    std::shared_ptr<PSListController> pane = openPane("RecordingPane", "Main");
    // Loading a resource would leave such a row out, so it is made in code to reach the check made
    // when the row is tapped.
    auto link = PSSpecifier::preferenceSpecifierNamed("gone", {}, {}, {}, "GonePane", PSLinkCell);
    pane->insertSpecifier(link, nullptr, false);
    LogCapture log;
    tap(*pane, "gone");
    // The pane that was tapped stays on top, and the navigation holds nothing half opened.
    EXPECT_EQ(root->controllers().size(), 1u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("\"GonePane\", which is not there"), std::string::npos) << log.lines()[0];
}

TEST_F(PSListControllerTest, AListOpensItsChoicesWithTheStoredValueChecked)
{
    writeResource("Main", "Main",
                  {boundRow("PSLinkListCell", "interval", "interval", 7,
                            {{"validValues", NSArray{1, 7, 30}},
                             {"validTitles", NSArray{"Day", "Week", "Month"}},
                             {"set", "setLimit:specifier:"}})});
    std::shared_ptr<PSListController> pane = openPane("RecordingPane", "Main");
    tap(*pane, "interval");
    // The row names no pane class, so its kind alone leads to the list of choices. The dynamic
    // cast gives null if anything else was opened.
    auto choices = std::dynamic_pointer_cast<PSListItemsController>(root->topController());
    ASSERT_TRUE(choices);
    EXPECT_EQ(root->navigationBar()->title(), "interval");
    EXPECT_EQ(shownIdentifiers(*choices), (Strings{"Day", "Week", "Month"}));
    // Nothing has been stored yet, so the check mark comes from the default 7, the second value,
    // whose title is "Week". The choices are found by their titles.
    EXPECT_EQ(choices->checkedSpecifier(), choices->specifierForID("Week"));
    EXPECT_TRUE(choices->cellForSpecifier(choices->specifierForID("Week"))->isChecked());
    paneJournal().clear();

    tap(*choices, "Month");
    // The choice is stored through the setter of the row that opened the list. The journal
    // therefore names "interval" and the value 30, not the title "Month".
    EXPECT_EQ(paneJournal(), (Strings{"set interval 30"}));
    EXPECT_EQ(stored(), (NSDictionary{{"interval", 30}}));
    EXPECT_FALSE(choices->cellForSpecifier(choices->specifierForID("Week"))->isChecked());
    EXPECT_TRUE(choices->cellForSpecifier(choices->specifierForID("Month"))->isChecked());
    // The row in the pane below shows the new title although that pane has not appeared again, so
    // choosing must also redraw the row it came from.
    EXPECT_EQ(valueOf(*pane, "interval"), "Month");

    store({{"interval", 2}});  // offered by none
    choices->viewWillAppear(false);
    // 2 is not among 1, 7 and 30, so no choice is checked, and the mark on "Month" has to be taken
    // away and not left over.
    EXPECT_EQ(choices->checkedSpecifier(), nullptr);
    EXPECT_FALSE(choices->cellForSpecifier(choices->specifierForID("Month"))->isChecked());
}

TEST_F(PSListControllerTest, APaneWithATableOfItsOwnIsShownAsSuch)
{
    // No resource is written under this name, since the rows come from the pane's own table.
    std::shared_ptr<PSListController> pane = openPane("OwnTablePane", "Unused");
    std::shared_ptr<UIView> shown = pane->view();
    ASSERT_TRUE(std::dynamic_pointer_cast<UITableView>(shown));
    // The pane supplies its own view, so the table that a pane normally builds is absent. Code
    // that uses table() has to allow for null.
    EXPECT_EQ(pane->table(), nullptr);
    EXPECT_TRUE(shown->isDescendantOfView(*root->view()));
    // The view fills the same 320 by 436 area that is handed to a child pane as its content size.
    EXPECT_EQ(shown->frame(), CGRectMake(0, 0, 320, 436));
    EXPECT_EQ(std::static_pointer_cast<UITableView>(shown)->numberOfRowsInSection(0), 2);
}

}  // namespace
