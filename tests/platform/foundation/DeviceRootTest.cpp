/*
 * Checks how device paths become real paths beneath a root folder, how mounts redirect some of
 * them, and which paths are refused with nullopt. Root and mounts are state shared by the whole
 * process, so each test runs inside a guard that points the root at a fresh temporary folder and
 * puts the earlier state back afterwards. A second temporary folder stands for the world outside:
 * links into it must be refused unless a mount leads there. The tests go from plain path
 * arithmetic through links and mounts to a thread that resolves while the root changes.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/DeviceRoot.h>

#include "support/TemporaryDirectory.h"

namespace fs = std::filesystem;

namespace {

class DeviceRootTest : public testing::Test {
protected:
    TemporaryDirectory outside;
    TemporaryDirectory device;
    // Declared after device because members are built in order: the guard needs the folder's path,
    // and it is destroyed first, while that folder still exists.
    DeviceRootGuard guard{device.path()};
};

TEST_F(DeviceRootTest, DevicePathsResolveUnderTheRoot)
{
    const fs::path root = device.path();
    const struct {
        const char* devicePath;
        std::optional<fs::path> expected;
    } cases[] = {
        {"/User/Library/Preferences/com.brindlework.Dayvane.plist",
         root / "User/Library/Preferences/com.brindlework.Dayvane.plist"},
        {"User/Library", root / "User/Library"},  // relative: from the device's "/"
        {"/User//Library/./Calendars/", root / "User/Library/Calendars"},
        {"/User/Library/../Media", root / "User/Media"},
        {"/", root},
        {"", root},
        {"/..", std::nullopt},
        {"/User/../../etc/passwd", std::nullopt},
        {"../x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devicePath);
        EXPECT_EQ(DeviceRoot::resolve(c.devicePath), c.expected);
    }
}

TEST_F(DeviceRootTest, LinksPointingOutsideAreRefusedAndLinksInsideAllowed)
{
    const fs::path root = device.path();
    fs::create_directories(root / "User/Library");
    fs::create_directories(root / "System");
    outside.write("secret.plist", "x");
    fs::create_directory_symlink(outside.path(), root / "User/Escape");
    fs::create_symlink(outside.path() / "secret.plist", root / "User/Library/Link.plist");
    // Read from User/Library, the three steps lead to User, to the root and then to the root's
    // parent, so a relative target leaves the root as surely as an absolute one.
    fs::create_symlink("../../../" + outside.path().filename().string(), root / "User/Library/Relative");
    fs::create_symlink(outside.path() / "not-yet-there.plist", root / "User/Dangling.plist");
    fs::create_directory_symlink("../System", root / "User/SystemLink");
    // The link names itself, so following it never ends; resolve has to give up with nullopt
    // instead of hanging or throwing.
    fs::create_symlink("Loop", root / "User/Loop");

    EXPECT_EQ(DeviceRoot::resolve("/User/Escape/secret.plist"), std::nullopt);
    EXPECT_EQ(DeviceRoot::resolve("/User/Escape"), std::nullopt);
    EXPECT_EQ(DeviceRoot::resolve("/User/Library/Link.plist"), std::nullopt);
    EXPECT_EQ(DeviceRoot::resolve("/User/Dangling.plist"), std::nullopt);  // writing there would leave the root
    EXPECT_EQ(DeviceRoot::resolve("/User/Loop/x"), std::nullopt);
    // Not under the root either way, though ".." climbs inside the link only.
    EXPECT_EQ(DeviceRoot::resolve("/User/Library/Relative/secret.plist"), std::nullopt);
    // The answer keeps the link's name in the path and does not expand it to root/System. Library
    // does not exist there, which is no obstacle to resolving.
    EXPECT_EQ(DeviceRoot::resolve("/User/SystemLink/Library"), root / "User/SystemLink/Library");
}

TEST_F(DeviceRootTest, MountsShowARealFolderAtADevicePath)
{
    const fs::path bundle = outside.path() / "Dayvane.bundle";
    fs::create_directories(bundle);
    DeviceRoot::mount("/System/Library/Frameworks/../SpringBoard/Dayvane.bundle", bundle);
    // This mount lies inside the first one and the deeper one wins: lproj/x goes to
    // outside/lproj/x, not to bundle/lproj/x. The folder lproj is never created, so a mount does
    // not need an existing target.
    DeviceRoot::mount("/System/Library/SpringBoard/Dayvane.bundle/lproj", outside.path() / "lproj");

    EXPECT_EQ(DeviceRoot::resolve("/System/Library/SpringBoard/Dayvane.bundle/Info.plist"), bundle / "Info.plist");
    EXPECT_EQ(DeviceRoot::resolve("/System/Library/SpringBoard/Dayvane.bundle"), bundle);
    EXPECT_EQ(DeviceRoot::resolve("/System/Library/SpringBoard/Dayvane.bundle/lproj/x"), outside.path() / "lproj/x");
    // Only whole components match a mount.
    EXPECT_EQ(DeviceRoot::resolve("/System/Library/SpringBoard/Dayvane.bundleX"),
              device.path() / "System/Library/SpringBoard/Dayvane.bundleX");
    // ".." is taken out on the device path first, so it cannot climb out of the mount's folder.
    EXPECT_EQ(DeviceRoot::resolve("/System/Library/SpringBoard/Dayvane.bundle/../Other"),
              device.path() / "System/Library/SpringBoard/Other");
    // A link inside the mounted folder may not leave it.
    fs::create_directory_symlink(outside.path(), bundle / "Up");
    // Up/lproj would land on the very folder the second mount shows, yet it is refused: what
    // counts is the mount the path came through.
    EXPECT_EQ(DeviceRoot::resolve("/System/Library/SpringBoard/Dayvane.bundle/Up/lproj"), std::nullopt);

    const std::vector<DeviceRoot::Mount> mounts = DeviceRoot::mounts();
    ASSERT_EQ(mounts.size(), 2u);
    // The path was mounted with "Frameworks/.." in it and is kept in its normalised form, which is
    // what lets lookups match it.
    EXPECT_EQ(mounts[0].devicePath, "/System/Library/SpringBoard/Dayvane.bundle");

    // A later mount of the same path replaces the earlier one.
    DeviceRoot::mount("/System/Library/SpringBoard/Dayvane.bundle/", outside.path());
    // The trailing slash is normalised away, so this is the same mount point and the count stays
    // at 2.
    EXPECT_EQ(DeviceRoot::mounts().size(), 2u);
    EXPECT_EQ(DeviceRoot::resolve("/System/Library/SpringBoard/Dayvane.bundle/a"), outside.path() / "a");
}

TEST_F(DeviceRootTest, TheGuardRestoresTheRootAndTheMounts)
{
    DeviceRoot::mount("/Mounted", outside.path());
    {
        TemporaryDirectory other;
        DeviceRootGuard inner(other.path());
        EXPECT_EQ(DeviceRoot::root(), other.path());
        // A new guard starts without mounts, so /Mounted/x is an ordinary path beneath the inner
        // root until the block ends.
        EXPECT_TRUE(DeviceRoot::mounts().empty());
        EXPECT_EQ(DeviceRoot::resolve("/Mounted/x"), other.path() / "Mounted/x");
    }
    EXPECT_EQ(DeviceRoot::root(), device.path());
    EXPECT_EQ(DeviceRoot::resolve("/Mounted/x"), outside.path() / "x");
}

TEST_F(DeviceRootTest, WithoutARootDevicePathsAreTheMachinesOwn)
{
    // An empty root switches the mapping off. Paths then come back unchanged, but climbing above
    // "/" is still refused.
    DeviceRoot::setRoot({});
    EXPECT_EQ(DeviceRoot::resolve("/etc/hostname"), fs::path("/etc/hostname"));
    EXPECT_EQ(DeviceRoot::resolve("/.."), std::nullopt);
}

TEST_F(DeviceRootTest, NormalisedPaths)
{
    // Step by step: a, then a/b, "." changes nothing, ".." drops b, and c gives /a/c. In the last
    // case below, the second ".." has nothing left to drop.
    EXPECT_EQ(DeviceRoot::normalizedPath("a//b/./../c/"), "/a/c");
    EXPECT_EQ(DeviceRoot::normalizedPath(""), "/");
    EXPECT_EQ(DeviceRoot::normalizedPath("/a/../.."), std::nullopt);
}

TEST_F(DeviceRootTest, ResolvingWhileTheRootChangesIsSafe)
{
    TemporaryDirectory other;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const auto path = DeviceRoot::resolve("/User/x");
            ASSERT_TRUE(path);
            // Either root is a right answer at any moment; a mixture of the two or an empty path
            // is not. A failed assertion returns from the lambda only, so the join below still
            // works.
            ASSERT_TRUE(*path == device.path() / "User/x" || *path == other.path() / "User/x");
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Even rounds set other and odd ones device, so the last round, 1999, leaves the fixture's
        // own root in place.
        DeviceRoot::setRoot(i % 2 ? device.path() : other.path());
        DeviceRoot::mount("/Mounted", outside.path());
        DeviceRoot::unmountAll();
    }
    // The reader loops until it sees this, so it must be set before the join. The join in turn
    // must come before the folders the lambda refers to are destroyed.
    done = true;
    reader.join();
}

}  // namespace
