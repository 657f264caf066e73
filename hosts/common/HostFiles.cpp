/*
 * Finds the bundles and the sample device from the executable's place, and builds the device
 * folder. Lookups try the installed layout first, then the build or source tree.
 * prepareDeviceRoot() has makeRoot() create the root, by way of a temporary copy when there is a
 * sample, and adds the standard folders only once the root is there. The filesystem calls report
 * through error codes, so a failure becomes an empty result, a fallback or an error line, or is
 * ignored on purpose.
 */
#include "common/HostFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace {

// Where cmake --install puts them, from the programs' bin/.
constexpr const char* kInstalledBundles = "../" DAYVANE_INSTALL_LIBDIR "/dayvane/bundles";
constexpr const char* kInstalledSampleDevice = "../" DAYVANE_INSTALL_DATADIR "/dayvane/device";

// The result has its links and ".." parts resolved. If the folder exists but resolving it fails,
// the path is returned as it came.
std::optional<std::filesystem::path> existingFolder(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        return std::nullopt;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical;
}

std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute())
        return std::nullopt;  // the XDG rules say to ignore a relative one
    return path;
}

std::string describe(const std::error_code& error)
{
    return error.message();
}

}  // namespace

std::filesystem::path HostFiles::executableFolder()
{
    std::error_code error;
    // On Linux this link names the running program, so neither the way it was started nor the
    // working folder matters. The working folder is only the fallback when the link cannot be
    // read.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error);
    return self.parent_path();
}

std::optional<std::filesystem::path> HostFiles::builtBundle(std::string_view name)
{
    const std::filesystem::path folder = executableFolder();
    if (std::optional<std::filesystem::path> installed = existingFolder(folder / kInstalledBundles / name))
        return installed;
    return existingFolder(folder / DAYVANE_BUNDLES_RELATIVE_PATH / name);
}

std::optional<std::filesystem::path> HostFiles::sampleDevice()
{
    if (std::optional<std::filesystem::path> installed = existingFolder(executableFolder() / kInstalledSampleDevice))
        return installed;
    return existingFolder(std::filesystem::path(DAYVANE_SOURCE_DIR) / "examples/device");
}

std::optional<std::filesystem::path> HostFiles::defaultDeviceRoot()
{
    // An empty or relative XDG_DATA_HOME counts as not set, and HOME is tried next.
    if (std::optional<std::filesystem::path> data = absoluteFromEnvironment("XDG_DATA_HOME"))
        return *data / "dayvane/device";
    if (std::optional<std::filesystem::path> home = absoluteFromEnvironment("HOME"))
        return *home / ".local/share/dayvane/device";
    return std::nullopt;
}

const std::vector<std::filesystem::path>& HostFiles::standardFolders()
{
    static const std::vector<std::filesystem::path> folders = {"User/Library/Preferences", "User/Library/Calendars",
                                                               "Library/PreferenceLoader/Preferences"};
    return folders;
}

std::optional<std::string> HostFiles::prepareDeviceRoot(const std::filesystem::path& root,
                                                        const std::optional<std::filesystem::path>& sample)
{
    std::optional<std::string> problem = makeRoot(root, sample);
    if (!problem) {
        std::error_code ignored;
        // A folder that already exists is left as it is, so this can run at every start. One that
        // fails does not keep the others from being made.
        for (const std::filesystem::path& folder : standardFolders())
            std::filesystem::create_directories(root / folder, ignored);
    }
    return problem;
}

std::optional<std::string> HostFiles::makeRoot(const std::filesystem::path& root,
                                               const std::optional<std::filesystem::path>& sample)
{
    std::error_code error;
    // status() follows links, so a link to a folder serves as a root. If the status cannot be
    // read, neither test below holds, and making the folder reports the error.
    std::filesystem::file_status status = std::filesystem::status(root, error);
    if (std::filesystem::is_directory(status))
        return std::nullopt;
    if (std::filesystem::exists(status))
        return "the device root " + root.string() + " is not a folder";

    if (!sample) {
        std::filesystem::create_directories(root, error);
        if (error)
            return "cannot make the device root " + root.string() + ": " + describe(error);
        return std::nullopt;
    }

    std::filesystem::path parent = root.parent_path();
    std::filesystem::create_directories(parent, error);
    if (error)
        return "cannot make the device root " + root.string() + ": " + describe(error);
    // The copy is built beside the root, under a name of this process's own: for "dayvane/device"
    // and process 42 it is "dayvane/.device.partial-42". Two runs starting together therefore do
    // not write into the same copy.
    std::filesystem::path partial = parent / ("." + root.filename().string() + ".partial-" + std::to_string(getpid()));
    // Files left by a broken-off run that had the same process id would make the copy fail, as it
    // does not overwrite.
    std::filesystem::remove_all(partial, error);
    std::filesystem::copy(*sample, partial, std::filesystem::copy_options::recursive, error);
    // The root appears under its real name only when the copy is complete. Renaming onto a folder
    // that has something in it fails, which is how a run that lost the race gets to the branch
    // below.
    if (!error)
        std::filesystem::rename(partial, root, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove_all(partial, ignored);
        if (std::filesystem::is_directory(root, ignored))
            return std::nullopt;  // another run made it meanwhile
        return "cannot make the device root " + root.string() + " from " + sample->string() + ": " + describe(error);
    }
    return std::nullopt;
}
