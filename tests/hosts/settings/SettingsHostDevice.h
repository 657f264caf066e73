#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <foundation/PlistValue.h>

#include "HostProgram.h"
#include "JsonValue.h"
#include "ViewDumpSearch.h"
#include "support/TemporaryDirectory.h"

// A device for dayvane-settings: a temporary root with its preferences
// folder and nothing else (the host installs the Settings entry), read and
// written here through this process's own device root.
class SettingsHostDevice {
public:
    SettingsHostDevice();

    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path preferencesFile() const;
    // The preferences file, from the <dict> body of an XML property list.
    void writePreferences(const std::string& dictionaryBody) const;
    // Marked as welcomed already, so no alert stands in the way.
    void writeWelcomedPreferences(const std::string& moreBody = "") const;
    // None when there is no file or it is no dictionary.
    std::optional<NSDictionary> preferences() const;
    // The file's bytes; empty when there is none.
    std::string preferencesBytes() const;

    // --root, the zone UTC, the locale en_US, then one --do a step.
    std::vector<std::string> arguments(const std::vector<std::string>& steps = {}) const;
    HostRun run(const std::vector<std::string>& steps, const std::vector<std::string>& more = {}) const;

private:
    TemporaryDirectory folder_;
};

// The value of a key, none when the file or the key is missing.
PlistValue storedValue(const std::optional<NSDictionary>& preferences, const std::string& key);
