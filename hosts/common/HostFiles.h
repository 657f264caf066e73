#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The files a host program brings along, found from where its executable
// is, so that it runs from any working folder; and the user's default
// device folder. Installed, a program stands in PREFIX/bin with the bundles
// in PREFIX/lib/dayvane/bundles and the sample device in
// PREFIX/share/dayvane/device; in the build tree it stands one folder below
// hosts/ (build/hosts/NAME/program), beside bundles/, and the sample device
// is the source tree's.
class HostFiles {
public:
    // The installed bundle NAME, else the build tree's; none when neither is there.
    static std::optional<std::filesystem::path> builtBundle(std::string_view name);
    // The sample device that a new default device is made from; none when missing.
    static std::optional<std::filesystem::path> sampleDevice();
    // $XDG_DATA_HOME/dayvane/device, else ~/.local/share/dayvane/device;
    // none when neither variable gives an absolute folder.
    static std::optional<std::filesystem::path> defaultDeviceRoot();

    // The folders every device has, relative to its root: the preferences,
    // the calendars, the Settings entries.
    static const std::vector<std::filesystem::path>& standardFolders();

    // Makes `root` ready to be the device: a missing one is made, as a whole
    // copy of `sample` when given (so a run that fails half way leaves no
    // half device), else empty; then the standard folders it lacks are made
    // (nothing in it is changed or removed). The error line when the root
    // cannot be made; a standard folder that cannot be made in an existing
    // root is left for the first write to report.
    static std::optional<std::string> prepareDeviceRoot(const std::filesystem::path& root,
                                                        const std::optional<std::filesystem::path>& sample);

private:
    static std::filesystem::path executableFolder();
    static std::optional<std::string> makeRoot(const std::filesystem::path& root,
                                               const std::optional<std::filesystem::path>& sample);
};
