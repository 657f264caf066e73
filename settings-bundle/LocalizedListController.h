#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <preferences/PSListController.h>
#include <preferences/PSSpecifier.h>

namespace dayvane {

// The base of every pane of the settings bundle. Shows what the specifier
// resources say in the user's language: row names, list titles and the pane
// title are looked up as keys of the bundle's default string table, and a
// text without a translation stays as it is. The row "version" gets the
// version footer. The rows are loaded and translated once per pane; rows
// shown and hidden later are the same objects. Main thread only.
class LocalizedListController : public PSListController {
public:
    static constexpr std::string_view className = "LocalizedListController";
    // Not translated: the same in every language.
    static constexpr std::string_view kVersionFooterFormat = "Dayvane Version %s";
    static constexpr std::string_view kVersionSpecifierID = "version";
    static constexpr const char* kFooterTextKey = "footerText";

    // Translates each row in place and hands back the same array: the
    // stored values of a list stay, only the shown titles change.
    PSSpecifierArray& localizedSpecifiersForSpecifiers(PSSpecifierArray& specifiers) const;

    // The host's loading of the pane's resource, translated on the first call.
    const PSSpecifierArray& specifiers() override;
    std::string title() const override;
    bool canBeShownFromSuspendedState() const override { return false; }
    void viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source) override;
    // The stored value, or the row's default where the file holds one that
    // no pane could have stored (PreferenceRanges), as the lock screen does.
    PlistValue readPreferenceValue(const std::shared_ptr<PSSpecifier>& specifier) override;

protected:
    // The text in the user's language, or the text itself.
    std::string localizedString(const std::string& text) const;
    // Keeps the rows of `loaded` in _specifiers after translating them, for
    // a pane that loads its own resource.
    const PSSpecifierArray& keepLocalized(PSSpecifierArray loaded);
};

}  // namespace dayvane
