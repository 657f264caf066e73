#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <foundation/PlistValue.h>

// One entry of the Settings application's list, from a manifest: a property
// list file "*.plist" in the device's "/Library/PreferenceLoader/Preferences/"
// whose root dictionary holds, under "entry", a dictionary of
//
//   "bundle"        text, required: the settings bundle's name NAME; the
//                   bundle is "/Library/PreferenceBundles/NAME.bundle" and its
//                   principal class (a PSListController) is the entry's pane
//   "label"         text, required: the entry's name in the list
//   "icon"          text: a file of the bundle shown beside the label
//   "cell"          text: "PSLinkCell" when given, the only kind of entry
//   "isController"  boolean: true when given (the bundle holds the pane)
//
// for example
//
//   <dict><key>entry</key><dict>
//     <key>bundle</key><string>MySettings</string>
//     <key>cell</key><string>PSLinkCell</string>
//     <key>icon</key><string>icon.png</string>
//     <key>isController</key><true/>
//     <key>label</key><string>My Settings</string>
//   </dict></dict>
//
// Other keys are kept aside. A manifest that cannot be used (not a property
// list, no entry, a required key missing or not a text, a bundle name that
// is not a plain name, another cell kind) is passed over with one log line.
struct PreferenceLoaderEntry {
    static constexpr const char* manifestFolder = "/Library/PreferenceLoader/Preferences";
    static constexpr const char* bundleFolder = "/Library/PreferenceBundles";

    std::string manifestName;  // the manifest's file name, for log lines
    std::string bundleName;
    std::string label;
    std::optional<std::string> icon;

    // "/Library/PreferenceBundles/NAME.bundle"
    std::string bundlePath() const;

    // Every usable entry on the device, in the order of the manifests' names.
    static std::vector<PreferenceLoaderEntry> entriesOnDevice();
    // One manifest's entry; none (logged) when it cannot be used.
    static std::optional<PreferenceLoaderEntry> entryFromManifest(const PlistValue& manifest,
                                                                  std::string_view manifestName);
};
