/*
 * Loads lock screen plug-in bundles by their device path and checks what the loader answers, for
 * broken bundles and for one that works. A broken case builds its folder under a temporary device
 * root from a table row, then looks in the error for the path and a phrase. The working case
 * mounts a prebuilt fixture and follows its principal class through the runtime, NSBundle and the
 * lock screen's view. In both, the device root has to be in place before the load.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>

#include <foundation/DeviceRoot.h>
#include <foundation/NSBundle.h>
#include <runtime/ObjcRuntime.h>
#include <springboard/SBAwayController.h>
#include <springboard/SBAwayView.h>
#include <springboard/SBAwayViewPluginController.h>
#include <springboard/SBPluginBundleLoader.h>
#include <support/TemporaryDirectory.h>

namespace {

// Starts with a slash because it is a path on the device; the test strips that slash to place the
// folder under the temporary root.
constexpr const char* kBundlePath = "/Library/LockScreen/Plugins/Broken.bundle";

// The entries go in unescaped, so they have to be well-formed XML already.
std::string infoPlist(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
           "</dict>\n</plist>\n";
}

std::string entry(const std::string& key, const std::string& value)
{
    return "\t<key>" + key + "</key>\n\t<string>" + value + "</string>\n";
}

// What is put into the bundle as the file "Plugin": nothing, a copy of a prebuilt library, or a
// shell script that exists but is no shared object.
enum class Executable { None, EmptyPlugin, Text };

// One row of the table. The text in what also becomes the test's name, so two rows must still
// differ once punctuation and spaces are replaced.
struct BrokenBundle {
    const char* what;
    std::string info;  // empty: no Info.plist
    Executable executable;
    // The path given to the loader, which need not be the folder that is built: that one is at
    // kBundlePath in all rows, so Missing.bundle names a neighbour that does not exist.
    const char* devicePath;
    // A part of the message, not the whole of it.
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenBundle.
void PrintTo(const BrokenBundle& broken, std::ostream* out)
{
    *out << broken.what;
}

}  // namespace

class SBPluginBundleLoaderErrors : public ::testing::TestWithParam<BrokenBundle> {};

TEST_P(SBPluginBundleLoaderErrors, GiveAClearErrorAndNoPlugin)
{
    const BrokenBundle& broken = GetParam();
    TemporaryDirectory root;
    // Declared after the directory and so destroyed before it: the guard ends while the folder
    // still exists.
    DeviceRootGuard device(root.path());
    // Without substr(1) the right-hand path would be absolute, and operator/ would drop the
    // temporary root and give the machine's own /Library folder.
    std::filesystem::path folder = root.path() / std::string(kBundlePath).substr(1);
    std::filesystem::create_directories(folder);
    // An empty text writes no file at all, which is a different case from an Info.plist with
    // nothing in it.
    if (!broken.info.empty())
        root.write(folder / "Info.plist", broken.info);
    if (broken.executable == Executable::EmptyPlugin)
        std::filesystem::copy_file(EMPTY_PLUGIN_PATH, folder / "Plugin");
    else if (broken.executable == Executable::Text)
        root.write(folder / "Plugin", "#!/bin/sh\necho not a shared object\n");

    SBPluginBundleLoader::Result result = SBPluginBundleLoader::loadBundle(broken.devicePath);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.plugin.has_value());
    // The path must appear just as it was passed in, so even "/../../Outside.bundle" is expected
    // unresolved.
    EXPECT_NE(result.error.find(broken.devicePath), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(broken.expected), std::string::npos) << result.error;
}

// A row is sound in all but the fault it names. "principal class not defined", for example, has a
// readable Info.plist, both keys and a real library, so only the absent class can account for the
// error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SBPluginBundleLoaderErrors,
    ::testing::Values(
        BrokenBundle{"missing folder", "", Executable::None, "/Library/LockScreen/Plugins/Missing.bundle",
                     "no such bundle folder"},
        BrokenBundle{"outside the device", "", Executable::None, "/../../Outside.bundle", "outside the device"},
        BrokenBundle{"no Info.plist", "", Executable::EmptyPlugin, kBundlePath, "has no Info.plist"},
        BrokenBundle{"truncated Info.plist", "<?xml version=\"1.0\"?><plist><dict><key>CFBundleExec",
                     Executable::EmptyPlugin, kBundlePath, "Info.plist cannot be read"},
        BrokenBundle{"Info.plist not a dictionary", "<plist version=\"1.0\"><array/></plist>", Executable::EmptyPlugin,
                     kBundlePath, "Info.plist cannot be read"},
        BrokenBundle{"no executable named", infoPlist(entry("NSPrincipalClass", "BrokenController")),
                     Executable::EmptyPlugin, kBundlePath, "names no executable (CFBundleExecutable)"},
        BrokenBundle{
            "executable outside the bundle",
            infoPlist(entry("CFBundleExecutable", "../Plugin") + entry("NSPrincipalClass", "BrokenController")),
            Executable::EmptyPlugin, kBundlePath, "is not a file of the bundle"},
        BrokenBundle{"no principal class named", infoPlist(entry("CFBundleExecutable", "Plugin")),
                     Executable::EmptyPlugin, kBundlePath, "names no principal class (NSPrincipalClass)"},
        BrokenBundle{"executable missing",
                     infoPlist(entry("CFBundleExecutable", "Plugin") + entry("NSPrincipalClass", "BrokenController")),
                     Executable::None, kBundlePath, "executable \"Plugin\" is missing"},
        BrokenBundle{"executable no shared object",
                     infoPlist(entry("CFBundleExecutable", "Plugin") + entry("NSPrincipalClass", "BrokenController")),
                     Executable::Text, kBundlePath, "executable \"Plugin\" cannot be opened"},
        BrokenBundle{"principal class not defined",
                     infoPlist(entry("CFBundleExecutable", "Plugin") + entry("NSPrincipalClass", "BrokenController")),
                     Executable::EmptyPlugin, kBundlePath, "defines no principal class \"BrokenController\""},
        BrokenBundle{"principal class of the host",
                     infoPlist(entry("CFBundleExecutable", "Plugin") + entry("NSPrincipalClass", "SBAwayView")),
                     Executable::EmptyPlugin, kBundlePath, "\"SBAwayView\" is defined by the host"}),
    [](const ::testing::TestParamInfo<BrokenBundle>& info) {
        // GoogleTest takes only letters, digits and underscores here: "no Info.plist" becomes
        // "no_Info_plist". The cast to unsigned char is needed because isalnum is undefined for
        // negative values.
        std::string name = info.param.what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The working fixture: loading runs its initialiser (which hooks the lock
// screen), finds its principal class and tells NSBundle about its classes.
TEST(SBPluginBundleLoader, LoadsAPluginWhoseInitialiserHooksTheLockScreen)
{
    TemporaryDirectory root;
    DeviceRootGuard device(root.path());
    const std::string devicePath = "/Library/LockScreen/Plugins/Fixture.bundle";
    // Comes after the guard, since the mount belongs to the device root that the guard sets up.
    DeviceRoot::mount(devicePath, FIXTURE_BUNDLE_DIR);

    // The trailing slash is deliberate: the checks below expect the image name and the bundle path
    // without it.
    SBPluginBundleLoader::Result result = SBPluginBundleLoader::loadBundle(devicePath + "/");
    // Stops the test on failure, because result.plugin is dereferenced right after.
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.error, "");
    Class principal = result.plugin->principalClass;
    EXPECT_EQ(principal, objc_getClass("FixtureController"));
    // The image name is the bundle's device path, neither the executable's path nor the fixture's
    // folder on the host.
    EXPECT_EQ(principal->imageName(), devicePath);
    EXPECT_EQ(result.plugin->bundle->bundlePath(), devicePath);
    // FixtureHelper is not the principal class, so this shows that the bundle is known for the
    // plug-in's other classes as well.
    for (const char* className : {"FixtureController", "FixtureHelper"}) {
        std::shared_ptr<NSBundle> bundle = NSBundle::bundleForClass(className);
        ASSERT_NE(bundle, nullptr) << className;
        EXPECT_EQ(bundle->bundlePath(), devicePath) << className;
    }

    auto awayView = std::make_shared<SBAwayView>();
    awayView->initWithFrame(CGRectMake(0, 0, 320, 480));
    std::shared_ptr<SBAwayViewPluginController> controller =
        SBAwayViewPluginController::rootViewControllerOfClass(principal);
    ASSERT_NE(controller, nullptr);
    SBAwayController lockScreen(awayView, controller);
    lockScreen.lock();
    // Looked at between lock() and unlock(), while the plug-in's view is expected to be in place.
    ASSERT_NE(awayView->pluginView(), nullptr);
    EXPECT_EQ(awayView->pluginView()->className(), "FixtureView");
    EXPECT_EQ(awayView->pluginView()->frame(), awayView->middleFrame());
    lockScreen.unlock();

    // A second load opens nothing again and finds the same class.
    SBPluginBundleLoader::Result again = SBPluginBundleLoader::loadBundle(devicePath);
    ASSERT_TRUE(again) << again.error;
    // Classes are compared by pointer, so a class registered anew under the same name would not
    // pass.
    EXPECT_EQ(again.plugin->principalClass, principal);
}
