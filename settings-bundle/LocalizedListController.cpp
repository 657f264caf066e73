/*
 * Puts a translation step between the loading of rows and their display. Rows arrive through
 * specifiers(), which takes the host's array, or through keepLocalized(), for a pane that loads
 * its own; both put them in _specifiers and translate them in place. Once that is set,
 * specifiers() returns it as it is, so translated titles are not used as lookup keys again.
 */
#include "settings-bundle/LocalizedListController.h"

#include <foundation/NSBundle.h>
#include <foundation/NSString.h>
#include <runtime/ObjcClassRegistrar.h>

#include "shared/DayvaneVersion.h"
#include "shared/PreferenceRanges.h"

namespace dayvane {

namespace {

const ObjcClassRegistrar registrar(LocalizedListController::className, PSListController::className);

}  // namespace

std::string LocalizedListController::localizedString(const std::string& text) const
{
    std::shared_ptr<NSBundle> strings = bundle();
    if (!strings)
        return text;
    return strings->localizedStringForKey(text, text, "");
}

PSSpecifierArray& LocalizedListController::localizedSpecifiersForSpecifiers(PSSpecifierArray& specifiers) const
{
    for (const std::shared_ptr<PSSpecifier>& specifier : specifiers) {
        if (!specifier)
            continue;
        if (specifier->identifier() == kVersionSpecifierID)
            specifier->setProperty(NSString::stringWithFormat(kVersionFooterFormat, kDayvaneVersion), kFooterTextKey);
        if (const std::optional<std::string>& name = specifier->name())
            specifier->setName(localizedString(*name));
        if (const std::optional<PSTitleDictionary>& titles = specifier->titleDictionary()) {
            // The translations go into a fresh dictionary, because the old one is still being
            // walked; it replaces the old one after the loop.
            PSTitleDictionary translated;
            for (const auto& [value, title] : titles->entries())
                translated.setTitle(value, localizedString(title));
            specifier->setTitleDictionary(std::move(translated));
        }
    }
    return specifiers;
}

const PSSpecifierArray& LocalizedListController::specifiers()
{
    if (_specifiers)
        return *_specifiers;
    const PSSpecifierArray& loaded = PSListController::specifiers();
    // The host's call may have filled _specifiers itself, and `loaded` may then refer to that very
    // array; it is copied only when nothing is there yet.
    if (!_specifiers)
        _specifiers = loaded;
    return localizedSpecifiersForSpecifiers(*_specifiers);
}

const PSSpecifierArray& LocalizedListController::keepLocalized(PSSpecifierArray loaded)
{
    _specifiers = std::move(loaded);
    return localizedSpecifiersForSpecifiers(*_specifiers);
}

PlistValue LocalizedListController::readPreferenceValue(const std::shared_ptr<PSSpecifier>& specifier)
{
    PlistValue value = PSListController::readPreferenceValue(specifier);
    // Without a specifier the reference merely needs something to bind to; the test below then
    // fails at once and the value goes back as read.
    const PlistValue& key = specifier ? specifier->propertyForKey("key") : value;
    if (specifier && key.text() && !PreferenceRanges::isSettable(*key.text(), value))
        return specifier->propertyForKey("default");
    return value;
}

std::string LocalizedListController::title() const
{
    return localizedString(PSListController::title());
}

void LocalizedListController::viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source)
{
    PSListController::viewWillBecomeVisible(source);
}

}  // namespace dayvane
