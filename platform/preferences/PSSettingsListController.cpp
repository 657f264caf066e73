/*
 * Turns the Settings entries into link rows that carry their bundle's path as a property, and
 * reads that path back when a row is opened. Building the rows needs only the entries and their
 * icon files, while openEntry does the loading, makes the pane, ties it to the row and pushes it.
 * Its failures come back as text, which a tap writes to the log.
 */
#include <preferences/PSSettingsListController.h>

#include <foundation/BundleLoader.h>
#include <foundation/NSBundle.h>
#include <foundation/NSLog.h>
#include <preferences/PSTableCell.h>
#include <runtime/ObjcClass.h>
#include <runtime/ObjcClassRegistrar.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>

namespace {

const ObjcClassRegistrar registrar(PSSettingsListController::className, PSListController::className,
                                   [](ObjcClass& cls) { PSListController::addFactory<PSSettingsListController>(cls); });

const std::string kBundleKey = "bundle";

}  // namespace

const std::vector<PreferenceLoaderEntry>& PSSettingsListController::entries()
{
    // An empty result also fills the optional, so a device without entries is not searched again.
    if (!entries_)
        entries_ = PreferenceLoaderEntry::entriesOnDevice();
    return *entries_;
}

const PSSpecifierArray& PSSettingsListController::specifiers()
{
    if (_specifiers)
        return *_specifiers;
    // The unnamed group comes first, so three entries give four rows and the first entry stands at
    // index 1.
    PSSpecifierArray rows{PSSpecifier::emptyGroupSpecifier()};
    for (const PreferenceLoaderEntry& entry : entries()) {
        auto row = PSSpecifier::preferenceSpecifierNamed(entry.label, {}, {}, {}, {}, PSLinkCell);
        row->setProperty(entry.bundlePath(), kBundleKey);
        row->setProperty(entry.label, "label");
        if (entry.icon)
            row->setProperty(*entry.icon, "icon");
        rows.push_back(row);
        // The icon is a file of the bundle, read without loading its code.
        std::shared_ptr<NSBundle> bundle = entry.icon ? NSBundle::bundleWithPath(entry.bundlePath()) : nullptr;
        std::optional<std::string> icon;
        if (bundle) {
            std::string_view file = *entry.icon;
            // Splits at the last dot: "my.icon.png" becomes the name "my.icon" and the type "png",
            // and a name without a dot is looked up with an empty type.
            std::size_t dot = file.rfind('.');
            icon = dot == std::string_view::npos ? bundle->pathForResource(file, "")
                                                 : bundle->pathForResource(file.substr(0, dot), file.substr(dot + 1));
        }
        if (icon) {
            // An icon that can't be read leaves the row in the list, just without an image.
            if (std::shared_ptr<UIImage> image = UIImage::imageWithContentsOfFile(*icon))
                cellForSpecifier(row)->imageView()->setImage(image);
        }
    }
    _specifiers = std::move(rows);
    return *_specifiers;
}

void PSSettingsListController::didSelectSpecifier(const std::shared_ptr<PSSpecifier>& specifier)
{
    Opened opened = openEntry(specifier);
    if (!opened.pane)
        NSLog("Settings: %s", opened.error);
}

PSSettingsListController::Opened PSSettingsListController::openEntry(const std::shared_ptr<PSSpecifier>& specifier)
{
    // A missing row, or one without a path such as the group row, ends here before anything is
    // loaded.
    const std::string* bundlePath = specifier ? specifier->propertyForKey(kBundleKey).text() : nullptr;
    if (!bundlePath)
        return {nullptr, "that row is no Settings entry"};
    BundleLoader::Result loaded = BundleLoader::loadBundle(*bundlePath);
    if (!loaded)
        return {nullptr, loaded.error};
    Class principal = loaded.loaded->principalClass;
    std::shared_ptr<PSListController> pane = controllerOfClass(principal);
    // The result of init replaces the pane, as init may return another object or none. The check
    // below thus covers both a class that yields no pane and an init that fails.
    if (pane)
        pane = pane->init();
    if (!pane)
        return {nullptr, "the principal class \"" + principal->name() + "\" of " + *bundlePath +
                             " is no settings pane (a PSListController with a factory)"};
    // Set before the push, because the root controller passes the pane's specifier to
    // viewWillBecomeVisible while pushing.
    pane->setSpecifier(specifier);
    pushController(pane);
    return {pane, {}};
}
