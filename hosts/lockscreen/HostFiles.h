#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The files the host brings along, found from where its executable is, so
// that it runs from any working folder; and the user's default device folder.
class HostFiles {
public:
    // Dayvane.bundle in the build tree; none when it is not there.
    static std::optional<std::filesystem::path> pluginBundle();
    // The sample device that a new default device is made from; none when missing.
    static std::optional<std::filesystem::path> sampleDevice();
    // $XDG_DATA_HOME/dayvane/device, else ~/.local/share/dayvane/device;
    // none when neither variable gives an absolute folder.
    static std::optional<std::filesystem::path> defaultDeviceRoot();

    // Makes `root` ready to be the device: an existing folder is taken as it
    // is; a missing one is made, as a whole copy of `sample` when given (so a
    // run that fails half way leaves no half device), else empty. The error
    // line when it cannot be made.
    static std::optional<std::string> prepareDeviceRoot(const std::filesystem::path& root,
                                                        const std::optional<std::filesystem::path>& sample);

private:
    static std::filesystem::path executableFolder();
};
