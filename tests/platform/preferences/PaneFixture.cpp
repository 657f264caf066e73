/*
 * Builds the simulated device that the pane tests run on and gives them short helpers for filling
 * and inspecting it. The constructor lays out a bundle and a preferences folder and ties the test
 * pane classes to that bundle. A test then writes a resource, optionally stores preferences, and
 * opens a pane that is pushed on the shared root. Afterwards it compares the rows shown, the
 * stored dictionary or the journal.
 */
#include "PaneFixture.h"

#include <atomic>
#include <filesystem>

#include <foundation/NSBundle.h>
#include <foundation/PropertyListFile.h>

PaneFixture::PaneFixture()
{
    // A bundle path of its own, so that no bundle cached by an earlier case is reused.
    static std::atomic<int> count{0};
    bundlePath = "/Library/PreferenceBundles/Tests" + std::to_string(count++) + ".bundle";
    // The leading slash is cut off because joining a path with an absolute one discards the left
    // side, which would put the folder outside the temporary device.
    std::filesystem::create_directories(device.path() / bundlePath.substr(1));
    std::filesystem::create_directories(device.path() / "User/Library/Preferences");
    for (const char* name : {"RecordingPane", "ChildPane", "OwnTablePane"})
        NSBundle::setBundleForClass(name, NSBundle::bundleWithPath(bundlePath));
    // The journal outlives each fixture, so lines left by an earlier test would otherwise be
    // counted here.
    paneJournal().clear();
}

void PaneFixture::writeResource(const std::string& name, const std::string& title, const NSArray& items) const
{
    ASSERT_TRUE(PropertyListFile::writeToFile(NSDictionary{{"title", title}, {"items", items}},
                                              bundlePath + "/" + name + ".plist", true));
}

NSDictionary PaneFixture::boundRow(const std::string& cell, const std::string& identifier, const std::string& key,
                                   const PlistValue& fallback, NSDictionary extra)
{
    NSDictionary row{{"cell", cell}, {"id", identifier}, {"label", identifier}, {"key", key}, {"defaults", kDomain}};
    if (!fallback.isNone())
        row["default"] = fallback;
    // Applied last, so an extra field replaces a standard one of the same name.
    for (auto& [name, value] : extra)
        row[name] = std::move(value);
    return row;
}

std::shared_ptr<PSListController> PaneFixture::openPane(const std::string& className, const std::string& resource)
{
    std::shared_ptr<PSListController> pane = PSListController::controllerOfClassNamed(className);
    EXPECT_TRUE(pane) << className;
    // A fatal assertion needs a void function, so the failure is recorded and null returned to the
    // caller.
    if (!pane)
        return nullptr;
    pane = pane->init();
    auto opener = PSSpecifier::preferenceSpecifierNamed(resource, {}, {}, {}, className, PSLinkCell);
    opener->setProperty(resource, "resource");
    // Set before the push, so that the pane already knows its resource when it is shown.
    pane->setSpecifier(opener);
    root->pushController(pane);
    return pane;
}

void PaneFixture::store(const NSDictionary& preferences) const
{
    ASSERT_TRUE(PropertyListFile::writeToFile(preferences, kDomainPath, true));
}

NSDictionary PaneFixture::stored() const
{
    return PropertyListFile::dictionaryWithContentsOfFile(kDomainPath).value_or(NSDictionary{});
}

std::vector<std::string> PaneFixture::shownIdentifiers(PSListController& pane)
{
    std::vector<std::string> identifiers;
    for (const auto& specifier : pane.specifiers())
        identifiers.push_back(specifier->identifier());
    return identifiers;
}
