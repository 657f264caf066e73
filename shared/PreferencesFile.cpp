/*
 * Reads and changes the dictionary at one device path, leaving parsing, locking and replacement to
 * the platform's file classes. updateKeys turns the platform's result into a plain bool and logs a
 * failure that was not observed elsewhere.
 */
#include "shared/PreferencesFile.h"

#include <foundation/DeviceRoot.h>
#include <foundation/LockedDictionaryFile.h>
#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>

namespace dayvane {

std::optional<NSDictionary> PreferencesFile::read() const
{
    return PropertyListFile::dictionaryWithContentsOfFile(devicePath_);
}

bool PreferencesFile::updateKeys(const NSDictionary& changes, WhenMissing whenMissing) const
{
    LockedDictionaryFile::Result result = LockedDictionaryFile::updateKeys(
        devicePath_, changes,
        whenMissing == WhenMissing::Create ? LockedDictionaryFile::WhenMissing::Create
                                           : LockedDictionaryFile::WhenMissing::WriteNothing);
    // Only an outcome of Failed is logged; a false return for another outcome stays silent.
    if (result.outcome == LockedDictionaryFile::Result::Outcome::Failed && !result.observed)
        NSLog("Dayvane: Couldn't write %s (%s); the file is left as it was", DeviceRoot::pathForMessages(devicePath_),
              result.reason);
    return static_cast<bool>(result);
}

}  // namespace dayvane
