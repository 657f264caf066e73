/*
 * Finds bundles by folder or by class name, and looks up resources and localized texts inside
 * them. The static methods share process-wide maps under registryMutex: bundleWithPath creates and
 * caches a bundle, and mainBundle and the fallback of bundleForClass end up there. Each bundle
 * reads its Info.plist once when built and answers from that copy. Resources and string tables
 * walk the same list of language folders, which is worked out anew at each call so that a changed
 * language preference takes effect. Paths handed out are device paths; they are resolved to real
 * ones only to test what exists.
 */
#include <foundation/NSBundle.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLocale.h>
#include <foundation/PropertyListFile.h>
#include <foundation/StringTable.h>

namespace {

// Not recursive: release it before calling bundleWithPath, which takes it too.
std::mutex registryMutex;
std::map<std::string, std::shared_ptr<NSBundle>> bundlesByRealPath;  // guarded by registryMutex
std::map<std::string, std::shared_ptr<NSBundle>> bundlesByClass;  // guarded by registryMutex
std::string mainBundleDevicePath = "/";  // guarded by registryMutex

const std::string kDefaultTable = "Localizable";

// Older bundles name their localized folders after the language in English.
std::string_view englishLanguageName(std::string_view code)
{
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"en", "English"},  {"de", "German"},    {"fr", "French"},     {"es", "Spanish"}, {"it", "Italian"},
        {"ja", "Japanese"}, {"nl", "Dutch"},     {"pt", "Portuguese"}, {"sv", "Swedish"}, {"da", "Danish"},
        {"fi", "Finnish"},  {"no", "Norwegian"}, {"ru", "Russian"},    {"pl", "Polish"},  {"ko", "Korean"},
    };
    // Matches the whole code only, so one with a region, such as "en-GB", finds no English name.
    for (const auto& [language, name] : names) {
        if (language == code)
            return name;
    }
    return {};
}

// The folders a resource may lie in, most wanted first: the device's
// languages' "xx.lproj", then the bundle's top folder ("").
std::vector<std::string> resourceFolders()
{
    std::vector<std::string> folders;
    // For the languages de and en this gives "de.lproj", "German.lproj", "en.lproj",
    // "English.lproj" and "".
    for (const std::string& language : NSLocale::preferredLanguages()) {
        folders.push_back(language + ".lproj");
        const std::string_view name = englishLanguageName(language);
        if (!name.empty())
            folders.push_back(std::string(name) + ".lproj");
    }
    folders.emplace_back();
    return folders;
}

bool isDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool resourceExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// A resource name stays inside its bundle.
bool isSafeResourceName(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    std::size_t pos = 0;
    // Checks each part between slashes: "a/../b" is refused, while "a..b" passes because no whole
    // part is "..". The <= lets the empty part after a trailing slash be looked at, and then pos
    // passes the end and stops the loop.
    while (pos <= name.size()) {
        std::size_t end = name.find('/', pos);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(pos, end - pos) == "..")
            return false;
        pos = end + 1;
    }
    return true;
}

std::string joined(const std::string& folder, std::string_view name)
{
    // The root already ends in a slash; without this case "/" and "Info.plist" would give
    // "//Info.plist".
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

}  // namespace

NSBundle::NSBundle(const std::string& devicePath) : path_(DeviceRoot::normalizedPath(devicePath).value_or(devicePath))
{
    // Without a readable Info.plist the dictionary stays empty, and the lookups in it then find no
    // names.
    if (auto info = PropertyListFile::dictionaryWithContentsOfFile(joined(path_, "Info.plist")))
        info_ = std::move(*info);
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(std::string_view devicePath)
{
    const auto normalized = DeviceRoot::normalizedPath(devicePath);
    if (!normalized)
        return nullptr;
    const auto real = DeviceRoot::resolve(*normalized);
    if (!real || !isDirectory(*real))
        return nullptr;
    // Keyed by the real folder, so that a new device root is a new bundle.
    const std::string key = real->string();
    {
        std::lock_guard lock(registryMutex);
        const auto found = bundlesByRealPath.find(key);
        if (found != bundlesByRealPath.end())
            return found->second;
    }
    // Built outside the lock, because the constructor reads a file. Two threads may both build
    // one; emplace keeps the first, and both callers get that same bundle.
    auto bundle = std::make_shared<NSBundle>(*normalized);
    std::lock_guard lock(registryMutex);
    return bundlesByRealPath.emplace(key, std::move(bundle)).first->second;
}

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    std::string path;
    {
        std::lock_guard lock(registryMutex);
        // Copied out so that the lock is free again when bundleWithPath takes it.
        path = mainBundleDevicePath;
    }
    return bundleWithPath(path);
}

void NSBundle::setMainBundlePath(std::string_view devicePath)
{
    std::lock_guard lock(registryMutex);
    mainBundleDevicePath = devicePath.empty() ? "/" : std::string(devicePath);
}

std::shared_ptr<NSBundle> NSBundle::bundleForClass(std::string_view className)
{
    {
        std::lock_guard lock(registryMutex);
        const auto found = bundlesByClass.find(std::string(className));
        if (found != bundlesByClass.end())
            return found->second;
    }
    return mainBundle();
}

void NSBundle::setBundleForClass(std::string_view className, std::shared_ptr<NSBundle> bundle)
{
    std::lock_guard lock(registryMutex);
    // A null bundle takes the class's entry away, after which bundleForClass answers with the main
    // bundle.
    if (bundle)
        bundlesByClass.insert_or_assign(std::string(className), std::move(bundle));
    else
        bundlesByClass.erase(std::string(className));
}

std::optional<std::string> NSBundle::principalClassName() const
{
    const std::string* name = objectForKey(info_, "NSPrincipalClass").text();
    if (!name || name->empty())
        return std::nullopt;
    return *name;
}

std::optional<std::string> NSBundle::executablePath() const
{
    const std::string* name = objectForKey(info_, "CFBundleExecutable").text();
    // The name comes from the bundle's own file, so it is held to the same rule as a resource
    // name. Whether the executable exists is not checked.
    if (!name || !isSafeResourceName(*name))
        return std::nullopt;
    return joined(path_, *name);
}

std::optional<std::string> NSBundle::pathForResource(std::string_view name, std::string_view type) const
{
    std::string fileName(name);
    // The type may come with or without its dot: "icon" with "png" or ".png" both give "icon.png".
    // An empty type leaves the name as it is.
    if (!type.empty())
        fileName += (type.front() == '.' ? "" : ".") + std::string(type);
    if (!isSafeResourceName(fileName))
        return std::nullopt;
    for (const std::string& folder : resourceFolders()) {
        const std::string devicePath =
            folder.empty() ? joined(path_, fileName) : joined(joined(path_, folder), fileName);
        const auto real = DeviceRoot::resolve(devicePath);
        // The first folder that has the file wins, so a localized copy hides the one in the top
        // folder.
        if (real && resourceExists(*real))
            return devicePath;
    }
    return std::nullopt;
}

std::string NSBundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const
{
    // The reference stays good after tableNamed lets go of its lock: entries are added to tables_
    // but not removed or changed, and a map does not move its elements.
    const auto& strings = tableNamed(table.empty() ? kDefaultTable : std::string(table));
    const auto found = strings.find(std::string(key));
    if (found != strings.end())
        return found->second;
    return value.empty() ? std::string(key) : std::string(value);
}

// One table merged over the device's languages, the first language winning
// for a key; kept per table and list of languages.
const std::map<std::string, std::string>& NSBundle::tableNamed(const std::string& table) const
{
    const std::vector<std::string> folders = resourceFolders();
    // The folders are part of the key, so another list of languages gets its own table. For German
    // alone it is "Localizable\nde.lproj\nGerman.lproj\n", the last break coming from the empty
    // top folder.
    std::string cacheKey = table;
    for (const std::string& folder : folders)
        cacheKey += "\n" + folder;
    {
        std::lock_guard lock(tablesMutex_);
        const auto found = tables_.find(cacheKey);
        if (found != tables_.end())
            return found->second;
    }
    std::map<std::string, std::string> merged;
    const std::string fileName = table + ".strings";
    // A refused name still goes on to be cached, as an empty table, so its lookups fall back to
    // the value or the key.
    if (isSafeResourceName(fileName)) {
        for (const std::string& folder : folders) {
            const std::string devicePath =
                folder.empty() ? joined(path_, fileName) : joined(joined(path_, folder), fileName);
            // merge adds only keys not yet present, which is what lets earlier folders win. If
            // German has "OK" and English has "OK" and "Cancel", the result is the German "OK" and
            // the English "Cancel".
            if (auto strings = StringTable::loadFile(devicePath))
                merged.merge(*strings);
        }
    }
    std::lock_guard lock(tablesMutex_);
    // If another thread stored this table meanwhile, emplace keeps that one and the copy made here
    // is dropped, so references already given out stay valid.
    return tables_.emplace(cacheKey, std::move(merged)).first->second;
}
