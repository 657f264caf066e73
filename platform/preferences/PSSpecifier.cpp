/*
 * Holds what a row is made of and carries out its getter, setter and button action on the target
 * pane. Setter, getter and action are kept as selector strings and looked up in the target's class
 * at each call, so a wrong name shows up only when the row is used, as a log line. The target is
 * handed over as a weak pointer and fetched again for each operation; once it is gone, reads give
 * no value and writes and actions do nothing.
 */
#include <preferences/PSSpecifier.h>

#include <array>

#include <foundation/NSLog.h>
#include <preferences/PSListController.h>
#include <runtime/ObjcClass.h>
#include <runtime/ObjcRuntime.h>

namespace {

struct CellName {
    PSCellType type;
    std::string_view name;
};

// Searched both by name and by type, first match first, so neither may occur twice. The size must
// equal the number of entries: a spare element would be zero-filled, and its empty name would make
// cellTypeFromString accept an empty string.
constexpr std::array<CellName, 10> kCellNames = {{
    {PSGroupCell, "PSGroupCell"},
    {PSLinkCell, "PSLinkCell"},
    {PSLinkListCell, "PSLinkListCell"},
    {PSListItemCell, "PSListItemCell"},
    {PSSwitchCell, "PSSwitchCell"},
    {PSSliderCell, "PSSliderCell"},
    {PSEditTextCell, "PSEditTextCell"},
    {PSTitleValueCell, "PSTitleValueCell"},
    {PSButtonCell, "PSButtonCell"},
    {PSStaticTextCell, "PSStaticTextCell"},
}};

// The implementation of a selector in the target's class under `Signature`;
// empty (logged) when it has none.
template <typename Signature>
IMP<Signature> boundOperation(const PSListController& target, const std::string& selector, const PSSpecifier& row,
                              const char* what)
{
    // A pane without a runtime class is treated like one that lacks the method: the result is
    // empty and the log says "its pane" in place of a class name.
    Class cls = target.objcClass();
    IMP<Signature> implementation = cls ? cls->methodImplementation<Signature>(selector) : IMP<Signature>();
    if (!implementation)
        NSLog("PSSpecifier: the row \"%s\" names the %s %s, which %s does not have", row.identifier(), what, selector,
              cls ? cls->name() : std::string("its pane"));
    return implementation;
}

}  // namespace

// Values are compared one by one with ==. Setting a title for a value already present replaces the
// title and keeps the entry's place, so each value has at most one title.
void PSTitleDictionary::setTitle(PlistValue value, std::string title)
{
    for (Entry& entry : entries_) {
        if (entry.first == value) {
            entry.second = std::move(title);
            return;
        }
    }
    entries_.emplace_back(std::move(value), std::move(title));
}

std::optional<std::string> PSTitleDictionary::titleForValue(const PlistValue& value) const
{
    for (const Entry& entry : entries_) {
        if (entry.first == value)
            return entry.second;
    }
    return std::nullopt;
}

std::shared_ptr<PSSpecifier> PSSpecifier::preferenceSpecifierNamed(std::optional<std::string> name,
                                                                   std::weak_ptr<PSListController> target,
                                                                   std::string setter, std::string getter,
                                                                   std::string detail, PSCellType cell)
{
    // The row must be owned by a shared_ptr, because the operations below call shared_from_this,
    // which throws std::bad_weak_ptr otherwise.
    auto specifier = std::make_shared<PSSpecifier>();
    specifier->setName(std::move(name));
    specifier->setTarget(std::move(target));
    specifier->setSetter(std::move(setter));
    specifier->setGetter(std::move(getter));
    specifier->setDetailControllerClass(std::move(detail));
    specifier->setCellType(cell);
    return specifier;
}

std::shared_ptr<PSSpecifier> PSSpecifier::groupSpecifierWithName(std::optional<std::string> name)
{
    return preferenceSpecifierNamed(std::move(name), {}, {}, {}, {}, PSGroupCell);
}

std::optional<PSCellType> PSSpecifier::cellTypeFromString(std::string_view name)
{
    for (const CellName& cell : kCellNames) {
        if (cell.name == name)
            return cell.type;
    }
    return std::nullopt;
}

std::string_view PSSpecifier::stringFromCellType(PSCellType type)
{
    for (const CellName& cell : kCellNames) {
        if (cell.type == type)
            return cell.name;
    }
    // A type outside the table reads as static text, so turning the name back into a type need not
    // give the original one.
    return "PSStaticTextCell";
}

void PSSpecifier::setValues(NSArray values, const std::vector<std::string>& titles)
{
    PSTitleDictionary dictionary;
    for (std::size_t index = 0; index < values.size(); ++index) {
        // Titles belong to values by index. Values 1, 2, 3 with the titles "Low" and "High" leave
        // 3 without a title, and surplus titles are ignored. If a value occurs twice, its later
        // title wins.
        if (index < titles.size())
            dictionary.setTitle(values[index], titles[index]);
    }
    // Moved only after the loop, which still reads the values. Both members are replaced whole, so
    // no title of an earlier list remains.
    values_ = std::move(values);
    titleDictionary_ = std::move(dictionary);
}

const PlistValue& PSSpecifier::propertyForKey(const std::string& key) const
{
    return objectForKey(properties_, key);
}

void PSSpecifier::setProperty(PlistValue value, const std::string& key)
{
    // Setting no value removes the key, so an entry written here never holds none.
    if (value.isNone())
        properties_.erase(key);
    else
        properties_[key] = std::move(value);
}

PlistValue PSSpecifier::performGetter()
{
    // The shared pointer is held until the call returns, so the pane can't be destroyed while its
    // own method runs.
    std::shared_ptr<PSListController> pane = target();
    if (!pane)
        return {};
    std::shared_ptr<PSSpecifier> self = shared_from_this();
    // Only an empty getter name uses the pane's general read. A getter that is named but not found
    // gives no value and does not fall back to it.
    if (getter_.empty())
        return pane->readPreferenceValue(self);
    if (auto getter = boundOperation<PSListController::GetterMethod>(*pane, getter_, *this, "getter"))
        return getter(*pane, self);
    return {};
}

void PSSpecifier::performSetterWithValue(const PlistValue& value)
{
    std::shared_ptr<PSListController> pane = target();
    if (!pane)
        return;
    std::shared_ptr<PSSpecifier> self = shared_from_this();
    // The same rule as for reading: a named setter that is not found stores nothing, and
    // setPreferenceValue is not tried in its place.
    if (setter_.empty()) {
        pane->setPreferenceValue(value, self);
        return;
    }
    if (auto setter = boundOperation<PSListController::SetterMethod>(*pane, setter_, *this, "setter"))
        setter(*pane, value, self);
}

void PSSpecifier::performButtonAction()
{
    std::shared_ptr<PSListController> pane = target();
    // An action has no default on the pane, so a row without one is left alone and nothing is
    // logged.
    if (!pane || action_.empty())
        return;
    if (auto action = boundOperation<PSListController::ActionMethod>(*pane, action_, *this, "action"))
        action(*pane, shared_from_this());
}
