#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <foundation/PlistValue.h>

namespace dayvane {

// The preferences file that both bundles share. Each side may write it while
// the other has it open, so every write of our own goes through here, that
// is through the platform's LockedDictionaryFile: under the lock the settings
// host's own writes take too, the file is read afresh, only the given keys
// change, and the result replaces the file whole. A reader therefore sees the
// old file or the new one, never a part, and keys the other side wrote since
// we read the file survive.
class PreferencesFile {
public:
    static constexpr std::string_view kPath = "/User/Library/Preferences/com.brindlework.Dayvane.plist";

    enum class WhenMissing {
        Create,  // a missing file is made, holding only the changed keys
        WriteNothing,  // a missing file stays missing
    };

    explicit PreferencesFile(std::string devicePath = std::string(kPath)) : devicePath_(std::move(devicePath)) {}

    const std::string& devicePath() const { return devicePath_; }

    // The file's dictionary; none when it is missing, unreadable or its root
    // is no dictionary.
    std::optional<NSDictionary> read() const;

    // Sets every key of `changes` in the file (a none value removes the key)
    // and keeps all others. True when the new file is in place. False when
    // `WhenMissing::WriteNothing` found no file, and on any failure, which is
    // logged in one line and leaves the old file as it was; an existing file
    // that does not read as a dictionary is never replaced (the log line is
    // left to the platform's failure observer where one is set). Waits a few
    // seconds at most while another process holds the lock (then fails).
    bool updateKeys(const NSDictionary& changes, WhenMissing whenMissing) const;

private:
    std::string devicePath_;
};

}  // namespace dayvane
