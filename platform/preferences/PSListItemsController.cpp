/*
 * Rows are built from the list row's values, and each keeps its value as a property. The check
 * mark is found by comparing those properties with what the list row's getter returns. Showing the
 * pane and tapping a row both end in that same read-back, so the mark follows what is stored and
 * not what was tapped.
 */
#include <preferences/PSListItemsController.h>

#include <preferences/PSTableCell.h>
#include <runtime/ObjcClassRegistrar.h>

namespace {

const ObjcClassRegistrar registrar(PSListItemsController::className, PSListController::className,
                                   [](ObjcClass& cls) { PSListController::addFactory<PSListItemsController>(cls); });

const std::string kValueKey = "value";

}  // namespace

const PSSpecifierArray& PSListItemsController::specifiers()
{
    if (_specifiers)
        return *_specifiers;
    PSSpecifierArray choices;
    // Without a list row the pane still caches an array, an empty one, so later calls return at
    // the top.
    if (const std::shared_ptr<PSSpecifier>& list = specifier()) {
        for (const PlistValue& value : list->values()) {
            std::string title = PSTableCell::displayText(*list, value);
            auto choice = PSSpecifier::preferenceSpecifierNamed(title, {}, {}, {}, {}, PSListItemCell);
            choice->setProperty(value, kValueKey);
            choices.push_back(std::move(choice));
        }
    }
    _specifiers = std::move(choices);
    return *_specifiers;
}

void PSListItemsController::viewWillAppear(bool animated)
{
    PSListController::viewWillAppear(animated);
    checkStoredValue();
}

void PSListItemsController::checkStoredValue()
{
    const std::shared_ptr<PSSpecifier>& list = specifier();
    std::shared_ptr<PSSpecifier> found;
    if (list) {
        PlistValue stored = list->performGetter();
        for (const auto& choice : specifiers()) {
            // With the values 1, 2, 2 and 2 stored, the second row is taken: the first match ends
            // the search. An unset value matches no row.
            if (!stored.isNone() && choice->propertyForKey(kValueKey) == stored) {
                found = choice;
                break;
            }
        }
    }
    setChecked(found);
}

void PSListItemsController::setChecked(const std::shared_ptr<PSSpecifier>& choice)
{
    // A null choice only clears the old mark. An unchanged choice skips the clearing, but its cell
    // is checked again below.
    if (checked_ && checked_ != choice)
        cellForSpecifier(checked_)->setChecked(false);
    checked_ = choice;
    if (checked_)
        cellForSpecifier(checked_)->setChecked(true);
}

void PSListItemsController::didSelectSpecifier(const std::shared_ptr<PSSpecifier>& choice)
{
    const std::shared_ptr<PSSpecifier>& list = specifier();
    if (!choice || !list)
        return;
    list->performSetterWithValue(choice->propertyForKey(kValueKey));
    // The setter may have stored another value than the one tapped.
    checkStoredValue();
    if (std::shared_ptr<PSListController> below = parentController())
        below->reloadSpecifier(list);
}
