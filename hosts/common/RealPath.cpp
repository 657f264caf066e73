/*
 * Gives the real path behind a device path, joined to the root by hand when it does not resolve.
 */
#include "RealPath.h"

#include <filesystem>
#include <optional>

#include <foundation/DeviceRoot.h>

std::string realPathText(std::string_view devicePath)
{
    if (std::optional<std::filesystem::path> resolved = DeviceRoot::resolve(devicePath))
        return resolved->string();
    std::filesystem::path root = DeviceRoot::root();
    std::string_view relative = devicePath;
    // Joining an absolute path would replace the root, so leading slashes go first.
    while (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    return root.empty() ? std::string(devicePath) : (root / relative).string();
}
