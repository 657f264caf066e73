/*
 * Opens the drawing module, a shared library expected beside the one that holds this code, and
 * asks its entry function for the module object. The entry receives a listener that passes the
 * files the engine depends on to the text metrics cache. This happens on the first call of
 * module(); later calls return the same result.
 */
#include <uikit/private/DrawingModuleLoader.h>

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include <foundation/NSLog.h>
#include <uikit/private/TextMetricsCache.h>

namespace {

// Does nothing; its address lets dladdr find the library that this code was linked into.
void libraryAnchor() {}

// The engine's dependencies go to the text metrics cache.
class CacheListener final : public drawing::Listener {
public:
    void engineStarted(const std::vector<std::string>& paths) override
    {
        std::vector<TextMetricsCacheFile::FileIdentity> files;
        files.reserve(paths.size());
        for (const std::string& path : paths)
            files.push_back(TextMetricsCacheFile::identityOf(path));
        TextMetricsCache::shared().engineStarted(std::move(files));
    }
    void engineUsedFile(const std::string& path) override { TextMetricsCache::shared().engineUsedFile(path); }
};

std::filesystem::path modulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryAnchor), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path() / drawing::kModuleFileName;
    // Without a folder, dlopen looks for the bare name along the system's library search path.
    return drawing::kModuleFileName;
}

drawing::Module* open()
{
    const std::filesystem::path path = modulePath();
    // Never closed: fonts, layouts and surfaces live until the process ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        NSLog("UIKit: the drawing module %s cannot be opened: %s", path.string(), error ? error : "");
        return nullptr;
    }
    auto entry = reinterpret_cast<drawing::ModuleEntry>(dlsym(handle, drawing::kModuleEntryName));
    if (!entry) {
        NSLog("UIKit: the drawing module %s has no entry", path.string());
        return nullptr;
    }
    // Static, so that the pointer given to the module stays valid after this function returns.
    static CacheListener listener;
    return entry(&listener);
}

}  // namespace

drawing::Module* DrawingModuleLoader::module()
{
    // Initialised once, even when several threads arrive together. A failure is kept too: later
    // calls return null without trying again.
    static drawing::Module* const opened = open();
    return opened;
}
