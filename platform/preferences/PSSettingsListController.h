#pragma once

#include <memory>
#include <string>
#include <vector>

#include <preferences/PSListController.h>
#include <preferences/PreferenceLoaderEntry.h>

// The first pane of the Settings application: one link row a Settings entry
// (PreferenceLoaderEntry), each naming its entry's label, identified by it.
// Opening an entry loads its bundle's code (BundleLoader) only then, makes
// the bundle's principal class's pane through the runtime with init (as
// the platform's host does), gives it the entry's row as its specifier and
// pushes it. Main thread only.
class PSSettingsListController : public PSListController {
public:
    static constexpr std::string_view className = "PSSettingsListController";

    // The entries found on the device when the rows are first loaded.
    const std::vector<PreferenceLoaderEntry>& entries();

    const PSSpecifierArray& specifiers() override;
    std::string title() const override { return "Settings"; }
    void didSelectSpecifier(const std::shared_ptr<PSSpecifier>& specifier) override;

    struct Opened {
        std::shared_ptr<PSListController> pane;  // pushed; none on a failure
        std::string error;  // one line, when pane is none
    };
    // Opens the entry of this row (one of this pane's rows).
    Opened openEntry(const std::shared_ptr<PSSpecifier>& specifier);

private:
    std::optional<std::vector<PreferenceLoaderEntry>> entries_;
};
