#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <runtime/ObjcTypes.h>

class NSBundle;

// Loads the code of bundles: a folder (at a device path, "NAME.bundle")
// whose Info.plist names its executable (CFBundleExecutable: a shared object
// in the folder) and its principal class (NSPrincipalClass).
//
// Loading opens the executable (dlopen, RTLD_NOW | RTLD_LOCAL), which runs
// its load-time initialisers; the classes they register are recorded as the
// bundle's image, NSBundle::bundleForClass then names the bundle for each,
// and the principal class is looked up by name. An executable stays loaded
// for the life of the process, even when a later step fails: its
// initialisers may have changed the host already. Loading a bundle whose
// executable is already loaded opens nothing again.
//
// Any failure gives one line for the host to show (the error), never a
// crash: a missing folder, a missing or unreadable Info.plist, a missing
// key, an executable that is missing, not in the bundle or cannot be
// opened, and a principal class that the executable does not define.
// Main thread only.
class BundleLoader {
public:
    struct Loaded {
        std::shared_ptr<NSBundle> bundle;
        Class principalClass = nullptr;
    };
    struct Result {
        std::optional<Loaded> loaded;
        std::string error;  // "Cannot load the bundle at PATH: why", when loaded is none

        explicit operator bool() const { return loaded.has_value(); }
    };

    static Result loadBundle(std::string_view devicePath);
};
