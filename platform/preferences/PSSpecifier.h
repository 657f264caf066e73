#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <foundation/PlistValue.h>
#include <runtime/NSObject.h>

class PSListController;
class PSSpecifier;

using PSSpecifierArray = std::vector<std::shared_ptr<PSSpecifier>>;

// The kinds of rows, as a specifier resource names them under "cell".
enum PSCellType : int {
    PSGroupCell,  // starts a group: its name is the header, its "footerText" the footer
    PSLinkCell,  // opens the pane whose class "detail" names
    PSLinkListCell,  // opens the list of its titles, the stored value checked
    PSListItemCell,  // one title of such a list (made by the host)
    PSSwitchCell,  // on and off
    PSSliderCell,  // a real from "min" to "max"
    PSEditTextCell,  // a text
    PSTitleValueCell,  // a name and a value to read
    PSButtonCell,  // sends its "action" to the pane
    PSStaticTextCell,  // a name alone
};

// Stored value -> shown title, in the order the values were given. Values
// compare as property-list values do (16 equals 16.0 and true equals 1).
class PSTitleDictionary {
public:
    using Entry = std::pair<PlistValue, std::string>;

    PSTitleDictionary() = default;
    // Replaces the title of an equal value, else adds the pair at the end.
    void setTitle(PlistValue value, std::string title);
    // None when no value is equal.
    std::optional<std::string> titleForValue(const PlistValue& value) const;
    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

    friend bool operator==(const PSTitleDictionary&, const PSTitleDictionary&) = default;

private:
    std::vector<Entry> entries_;
};

// One row of a settings pane. A row loaded from a specifier resource keeps
// every key of its resource dictionary as a property ("label", "key",
// "defaults", "default", "min", "max", "footerText"...); the host reads the
// binding from them: "defaults" is the preferences domain, "key" the key,
// "default" the value shown while none is stored.
//
// The target (the pane that receives the row's setter, getter and action)
// is held weakly. Rows are shared: a pane keeps references to its own rows
// while they are hidden. Main thread only.
class PSSpecifier : public NSObject, public std::enable_shared_from_this<PSSpecifier> {
public:
    PSSpecifier() = default;

    // A row made in code, as a resource row would be: the selectors may be
    // empty (none); the identifier is the name until one is set.
    static std::shared_ptr<PSSpecifier> preferenceSpecifierNamed(std::optional<std::string> name,
                                                                 std::weak_ptr<PSListController> target,
                                                                 std::string setter, std::string getter,
                                                                 std::string detail, PSCellType cell);
    static std::shared_ptr<PSSpecifier> groupSpecifierWithName(std::optional<std::string> name);
    static std::shared_ptr<PSSpecifier> emptyGroupSpecifier() { return groupSpecifierWithName(std::nullopt); }

    // The kind of a "cell" name ("PSSwitchCell"); none for any other text.
    static std::optional<PSCellType> cellTypeFromString(std::string_view name);
    static std::string_view stringFromCellType(PSCellType type);

    PSCellType cellType() const { return cellType_; }
    void setCellType(PSCellType type) { cellType_ = type; }

    // The row's identifier, by which panes and steps find it; the name when
    // none was set (empty when there is neither).
    const std::string& identifier() const { return identifier_ ? *identifier_ : name_ ? *name_ : empty_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    // The shown name; none: the row has no name.
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }

    // For lists: stored value -> shown title; none until titles are given.
    const std::optional<PSTitleDictionary>& titleDictionary() const { return titleDictionary_; }
    void setTitleDictionary(PSTitleDictionary titles) { titleDictionary_ = std::move(titles); }
    // The values a list offers, in order.
    const NSArray& values() const { return values_; }
    // The values and their titles, in step: the title dictionary becomes
    // the pairs (a value without a title is shown by its own text).
    void setValues(NSArray values, const std::vector<std::string>& titles);

    // None for a missing key.
    const PlistValue& propertyForKey(const std::string& key) const;
    // A none value removes the key.
    void setProperty(PlistValue value, const std::string& key);
    const NSDictionary& properties() const { return properties_; }

    std::shared_ptr<PSListController> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<PSListController> target) { target_ = std::move(target); }

    // Selector names sent to the target; empty: none. The setter gets the new
    // value and the row; without one the target's setPreferenceValue stores
    // it. The getter gets the row and gives the shown value; without one the
    // target's readPreferenceValue gives it. The action gets the row.
    const std::string& setter() const { return setter_; }
    void setSetter(std::string selector) { setter_ = std::move(selector); }
    const std::string& getter() const { return getter_; }
    void setGetter(std::string selector) { getter_ = std::move(selector); }
    const std::string& action() const { return action_; }
    void setAction(std::string selector) { action_ = std::move(selector); }
    // The class name of the pane a link row opens; empty: none.
    const std::string& detailControllerClass() const { return detail_; }
    void setDetailControllerClass(std::string className) { detail_ = std::move(className); }

    // Through the target's runtime class (see PSListController's bound
    // operations): the shown value, storing a value, the action. Each does
    // nothing (or gives none) while the target is gone; a selector the
    // target's class lacks is logged once a call and does nothing.
    PlistValue performGetter();
    void performSetterWithValue(const PlistValue& value);
    void performButtonAction();

private:
    PSCellType cellType_ = PSStaticTextCell;
    std::optional<std::string> identifier_;
    std::optional<std::string> name_;
    std::optional<PSTitleDictionary> titleDictionary_;
    NSArray values_;
    NSDictionary properties_;
    std::weak_ptr<PSListController> target_;
    std::string setter_;
    std::string getter_;
    std::string action_;
    std::string detail_;
    static inline const std::string empty_;
};
