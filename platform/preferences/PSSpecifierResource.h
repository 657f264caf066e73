#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <foundation/PlistValue.h>
#include <preferences/PSSpecifier.h>
#include <runtime/ObjcTypes.h>

class PSListController;

// Reads specifier resources: a property list whose root dictionary holds a
// "title" (text) and "items", an array of row dictionaries. A row has
//
//   "cell"         text, required: the kind (PSGroupCell, PSSwitchCell,
//                  PSLinkListCell, PSLinkCell, PSButtonCell, PSSliderCell,
//                  PSEditTextCell, PSTitleValueCell, PSStaticTextCell)
//   "label"        text: the name
//   "id"           text: the identifier (else the name)
//   "key", "defaults"  texts: the preferences key and its domain; a row with
//                  a key needs a domain
//   "default"      any value: shown while none is stored
//   "detail"       text: the pane class a link row opens (registered with the
//                  runtime as a PSListController)
//   "validValues", "validTitles"  arrays, in step: a list's values and titles
//   "set", "get", "action"  texts: selectors of the target's class
//   "min", "max"   numbers: a slider's range
//   "footerText"   text: a group's footer
//
// and any other keys, which the row keeps as properties like these. A row
// that cannot be used is left out with one log line naming the resource and
// the row: a row that is no dictionary, a missing or unknown cell kind, one
// of the keys above holding a value of another kind, values and titles out
// of step, a key without a domain, a detail class that is not a registered
// PSListController, and (when the target's class is given) a selector that
// class lacks under the signature its role needs. A resource that is
// missing, not a property list or not such a dictionary gives no rows and
// one log line.
class PSSpecifierResource {
public:
    struct Loaded {
        std::optional<std::string> title;
        PSSpecifierArray specifiers;
    };

    // The resource file at a device path (PropertyListFile's limits apply);
    // `resourceName` names it in log lines. The rows' target is `target`;
    // `targetClass` (none: not checked) is the class whose selectors the
    // rows may name.
    static Loaded specifiersFromFile(std::string_view devicePath, std::string_view resourceName, Class targetClass,
                                     const std::weak_ptr<PSListController>& target);
    // The same over a property list already read.
    static Loaded specifiersFromPropertyList(const PlistValue& resource, std::string_view resourceName,
                                             Class targetClass, const std::weak_ptr<PSListController>& target);
};
