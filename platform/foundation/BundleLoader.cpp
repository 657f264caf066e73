/*
 * Turns the device path of a bundle folder into an NSBundle and its principal class. loadBundle
 * first checks the folder, Info.plist and the executable's path, and calls dlopen after those
 * checks have passed, because opening runs initialisers whose effects stay. From there on it holds
 * the lock of one process-wide table that maps an executable's real path to an image name. Classes
 * registered during dlopen land under that name, and the later steps find them and check their
 * owner by it. A step that fails returns at once through failure().
 */
#include <foundation/BundleLoader.h>

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

#include <foundation/DeviceRoot.h>
#include <foundation/NSBundle.h>
#include <foundation/PropertyListFile.h>
#include <runtime/ObjcClass.h>
#include <runtime/ObjcImageScope.h>
#include <runtime/ObjcRuntime.h>

namespace {

struct LoadedExecutables {
    // Initialisers may load further bundles, on this same thread.
    std::recursive_mutex mutex;
    // Real path of an executable -> the image name its classes were
    // registered under (the device path of the first bundle that opened it).
    std::map<std::filesystem::path, std::string> images;
};

LoadedExecutables& loadedExecutables()
{
    // Built on the first call and never deleted, so the table and its mutex stay usable while
    // static objects are destroyed at exit.
    static LoadedExecutables* shared = new LoadedExecutables;
    return *shared;
}

BundleLoader::Result failure(std::string_view devicePath, std::string_view reason)
{
    BundleLoader::Result result;
    result.error = "Cannot load the bundle at " + std::string(devicePath) + ": " + std::string(reason);
    return result;
}

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// The text under `key`, or none when it is missing, no text or empty.
std::optional<std::string> textForKey(const NSDictionary& info, const std::string& key)
{
    const std::string* text = objectForKey(info, key).text();
    if (!text || text->empty())
        return std::nullopt;
    return *text;
}

// The name is appended to the bundle's path, so "../B.bundle/x" would reach another folder. A NUL
// would cut the path short once it is passed on as a C string. An empty name passes here;
// textForKey has already turned that into none.
bool isPlainFileName(std::string_view name)
{
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos && name != "." &&
           name != "..";
}

}  // namespace

BundleLoader::Result BundleLoader::loadBundle(std::string_view devicePath)
{
    std::string bundlePath(devicePath);
    // "/A.bundle//" becomes "/A.bundle", while a lone "/" stays. The path can become the image
    // name, so one folder should not appear under several spellings.
    while (bundlePath.size() > 1 && bundlePath.back() == '/')
        bundlePath.pop_back();

    std::optional<std::filesystem::path> folder = DeviceRoot::resolve(bundlePath);
    if (!folder)
        return failure(bundlePath, "the path is outside the device");
    // Passing an error code keeps these calls from throwing; a folder that cannot be examined
    // counts as missing.
    std::error_code error;
    if (!std::filesystem::is_directory(*folder, error))
        return failure(bundlePath, "there is no such bundle folder");

    std::string infoPath = bundlePath + "/Info.plist";
    std::optional<std::filesystem::path> infoFile = DeviceRoot::resolve(infoPath);
    if (!infoFile || !std::filesystem::is_regular_file(*infoFile, error))
        return failure(bundlePath, "it has no Info.plist");
    std::optional<NSDictionary> info = PropertyListFile::dictionaryWithContentsOfFile(infoPath);
    if (!info)
        return failure(bundlePath, "its Info.plist cannot be read");
    std::optional<std::string> executableName = textForKey(*info, "CFBundleExecutable");
    if (!executableName)
        return failure(bundlePath, "its Info.plist names no executable (CFBundleExecutable)");
    if (!isPlainFileName(*executableName))
        return failure(bundlePath, "its executable " + inQuotes(*executableName) + " is not a file of the bundle");
    // Read before anything is opened, so a bundle without this key fails with no code loaded.
    std::optional<std::string> principalName = textForKey(*info, "NSPrincipalClass");
    if (!principalName)
        return failure(bundlePath, "its Info.plist names no principal class (NSPrincipalClass)");

    std::optional<std::filesystem::path> executable = DeviceRoot::resolve(bundlePath + "/" + *executableName);
    if (!executable || !std::filesystem::is_regular_file(*executable, error))
        return failure(bundlePath, "its executable " + inQuotes(*executableName) + " is missing or is no file");
    // The real path is the table's key, so two device paths that lead to one file share an entry.
    // That matches dlopen, which does not run the initialisers of an already loaded object again.
    std::filesystem::path realExecutable = std::filesystem::weakly_canonical(*executable, error);
    if (error)
        realExecutable = *executable;

    std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(bundlePath);
    if (!bundle)
        return failure(bundlePath, "there is no such bundle folder");

    LoadedExecutables& loaded = loadedExecutables();
    std::lock_guard lock(loaded.mutex);
    auto known = loaded.images.find(realExecutable);
    // If "/A.bundle" opened the file first and "/B.bundle" links to the same folder, the name here
    // is "/A.bundle", the one its classes were registered under.
    std::string imageName = known != loaded.images.end() ? known->second : bundlePath;
    if (known == loaded.images.end()) {
        // Must live across dlopen: the initialisers register their classes while it is in force.
        ObjcImageScope scope(imageName);
        // Clears any older error, so the text read after a failure belongs to this dlopen.
        dlerror();
        void* handle = dlopen(realExecutable.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            return failure(bundlePath, "its executable " + inQuotes(*executableName) +
                                           " cannot be opened: " + (reason ? reason : "unknown reason"));
        }
        // Never closed: see the header.
        loaded.images.emplace(realExecutable, imageName);
    }

    // Also runs when the executable was loaded before, then with the bundle of this call.
    for (const std::string& className : objc_copyClassNamesForImage(imageName))
        NSBundle::setBundleForClass(className, bundle);

    Class principal = objc_getClass(*principalName);
    if (!principal)
        return failure(bundlePath, "its executable defines no principal class " + inQuotes(*principalName));
    // The lookup by name covers the whole process, so it may find a class of the host or of
    // another bundle. A failure here leaves the executable in the table, and a second try does not
    // open it again.
    if (principal->imageName() != imageName) {
        std::string owner = principal->imageName().empty() ? "the host" : principal->imageName();
        return failure(bundlePath, "its principal class " + inQuotes(*principalName) + " is defined by " + owner +
                                       ", not by this bundle");
    }

    Result result;
    result.loaded = Loaded{bundle, principal};
    return result;
}
