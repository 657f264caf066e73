#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every device path ("/User/Library/Preferences/...") names a file under one
// root folder that the host sets once at start. A host may also mount a real
// folder at a device path (a bundle from the build tree, a user's calendar
// folder). Set it before anything reads files; resolving may happen on any
// thread, also while a host or test changes the root.
class DeviceRoot {
public:
    struct Mount {
        std::string devicePath;  // normalised: "/System/Library/Frameworks/X.framework"
        std::filesystem::path realFolder;
    };

    // An empty root means the device paths are the machine's own paths.
    static void setRoot(const std::filesystem::path& root);
    static std::filesystem::path root();

    // Makes the real folder `realFolder` appear at `devicePath`. A later mount
    // of the same device path replaces it.
    static void mount(std::string_view devicePath, const std::filesystem::path& realFolder);
    static void unmountAll();
    static std::vector<Mount> mounts();

    // The real path of a device path, or none when, after normalisation of
    // "." and "..", it would leave the root (or the mount it falls in), or
    // when an existing link inside it points outside. Relative paths are
    // taken from the device's "/". Links are checked, not followed: the
    // result is the root (or mount folder) joined with the normalised path.
    static std::optional<std::filesystem::path> resolve(std::string_view devicePath);

    // The file a device path stands for on the machine, for messages a
    // person acts on: the resolved path; where a link leads out of the root
    // (one the person put in the calendar folder), where it leads; the root
    // joined with the path when that cannot be told either.
    static std::string realPathText(std::string_view devicePath);
    // How log lines name a device file: by its device path, or, once a host
    // asks (the programs a person runs do), by realPathText.
    static void setMessagesNameRealPaths(bool realPaths);
    static std::string pathForMessages(std::string_view devicePath);

    // The device path with "." and ".." taken out and the separators made
    // single ("a//b/../c" gives "/a/c"); none when ".." climbs above "/".
    static std::optional<std::string> normalizedPath(std::string_view devicePath);
};

// Sets a root (and drops mounts) for a scope; restores the previous ones after.
class DeviceRootGuard {
public:
    explicit DeviceRootGuard(const std::filesystem::path& root);
    ~DeviceRootGuard();
    DeviceRootGuard(const DeviceRootGuard&) = delete;
    DeviceRootGuard& operator=(const DeviceRootGuard&) = delete;

private:
    std::filesystem::path previous_;
    std::vector<DeviceRoot::Mount> previousMounts_;
};
