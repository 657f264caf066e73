/*
 * Passes a device path to foundation's BundleLoader and repacks the outcome as either the bundle
 * with its principal class or the error text.
 */
#include <springboard/SBPluginBundleLoader.h>

#include <foundation/BundleLoader.h>

SBPluginBundleLoader::Result SBPluginBundleLoader::loadBundle(std::string_view devicePath)
{
    BundleLoader::Result loaded = BundleLoader::loadBundle(devicePath);
    Result result;
    if (loaded)
        result.plugin = SBPluginBundle{loaded.loaded->bundle, loaded.loaded->principalClass};
    else
        result.error = std::move(loaded.error);
    return result;
}
