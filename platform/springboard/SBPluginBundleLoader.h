#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <runtime/ObjcTypes.h>

class NSBundle;

// A loaded plug-in bundle: the bundle, and its principal class.
struct SBPluginBundle {
    std::shared_ptr<NSBundle> bundle;
    Class principalClass = nullptr;
};

// Loads plug-in bundles, as foundation's BundleLoader loads any bundle's
// code (see there): a folder (at a device path, "NAME.bundle") whose
// Info.plist names its executable and its principal class. The executable's
// initialisers may hook the host; it stays loaded for the life of the
// process. Any failure gives one line for the host to show (the error),
// never a crash. Main thread only.
class SBPluginBundleLoader {
public:
    struct Result {
        std::optional<SBPluginBundle> plugin;
        std::string error;  // set when plugin is none

        explicit operator bool() const { return plugin.has_value(); }
    };

    static Result loadBundle(std::string_view devicePath);
};
