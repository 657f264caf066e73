/*
 * Finds the entries that installed settings bundles add to the Settings list. Manifest names are
 * gathered from one device folder, sorted, and each file is read and checked on its own. A
 * manifest that fails is logged and skipped, so it cannot keep the others from appearing. The
 * checks only look at the manifest: whether the bundle or its icon exists is not tested here.
 */
#include <preferences/PreferenceLoaderEntry.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>

namespace {

// Bounds how many manifest names one scan collects, and so how many files it reads.
constexpr std::size_t kMostManifests = 1000;

// Bundle names become part of a path, so a slash, a NUL or a leading dot is refused; the last also
// rules out "..". The length limit counts bytes, not characters.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name.size() <= 200 && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void passOver(std::string_view manifest, std::string_view why)
{
    NSLog("PreferenceLoader: the manifest %s %s; it is passed over", manifest, why);
}

}  // namespace

std::string PreferenceLoaderEntry::bundlePath() const
{
    return std::string(bundleFolder) + "/" + bundleName + ".bundle";
}

// Checks run from the required keys to the optional ones and stop at the first failure, so a
// manifest gets one log line. The entry is filled in only after all of them pass.
std::optional<PreferenceLoaderEntry> PreferenceLoaderEntry::entryFromManifest(const PlistValue& manifest,
                                                                              std::string_view manifestName)
{
    const NSDictionary* entry = manifest.objectForKey("entry").dictionary();
    if (!entry) {
        passOver(manifestName, "has no \"entry\" dictionary");
        return std::nullopt;
    }
    const std::string* bundle = objectForKey(*entry, "bundle").text();
    const std::string* label = objectForKey(*entry, "label").text();
    const PlistValue& icon = objectForKey(*entry, "icon");
    const PlistValue& cell = objectForKey(*entry, "cell");
    const PlistValue& isController = objectForKey(*entry, "isController");
    if (!bundle || !label) {
        passOver(manifestName, "names no \"bundle\" and \"label\" as texts");
        return std::nullopt;
    }
    if (!isPlainName(*bundle)) {
        passOver(manifestName, "names a bundle \"" + *bundle + "\" that is not a plain name");
        return std::nullopt;
    }
    // The icon is optional, but a bad one refuses the whole manifest instead of being dropped. The
    // kind is tested first because text() is dereferenced right after.
    if (!icon.isNone() && (!icon.isText() || !isPlainName(*icon.text()))) {
        passOver(manifestName, "names an icon that is not the name of a file of the bundle");
        return std::nullopt;
    }
    if (!cell.isNone() && cell != PlistValue("PSLinkCell")) {
        passOver(manifestName, "asks for a cell other than \"PSLinkCell\"");
        return std::nullopt;
    }
    // An absent key passes, and so do true and a non-zero number. False, 0 and a text such as
    // "true" are refused.
    if (!isController.isNone() && (!isController.isNumber() || !isController.boolValue())) {
        passOver(manifestName, "says its bundle holds no pane (\"isController\")");
        return std::nullopt;
    }
    PreferenceLoaderEntry found;
    found.manifestName = std::string(manifestName);
    found.bundleName = *bundle;
    found.label = *label;
    if (icon.isText())
        found.icon = *icon.text();
    return found;
}

std::vector<PreferenceLoaderEntry> PreferenceLoaderEntry::entriesOnDevice()
{
    std::vector<PreferenceLoaderEntry> entries;
    std::optional<std::filesystem::path> folder = DeviceRoot::resolve(manifestFolder);
    if (!folder)
        return entries;
    std::vector<std::string> names;
    std::error_code error;
    // The error-code forms do not throw. A missing folder sets the error at once and gives an
    // empty list; a failure partway ends the scan and keeps the names found so far.
    for (std::filesystem::directory_iterator entry(*folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        // ".plist" has six characters, so a longer name has something before the ending; "a.plist"
        // passes. Hidden files are skipped.
        if (name.size() > 6 && name.ends_with(".plist") && name.front() != '.')
            names.push_back(std::move(name));
        if (names.size() >= kMostManifests)
            break;
    }
    // Directory order is unspecified, so sorting makes the list the same on each run. The order is
    // by bytes: "B.plist" comes before "a.plist".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string devicePath = std::string(manifestFolder) + "/" + name;
        std::optional<PlistValue> manifest = PropertyListFile::propertyListWithContentsOfFile(devicePath);
        if (!manifest) {
            passOver(name, "cannot be read");
            continue;
        }
        // A refused manifest has already been logged by the call, so nothing is said here.
        if (std::optional<PreferenceLoaderEntry> entry = entryFromManifest(*manifest, name))
            entries.push_back(std::move(*entry));
    }
    return entries;
}
