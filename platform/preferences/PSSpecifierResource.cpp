/*
 * Turns a settings pane's property list into the specifiers its rows are shown from. A file is
 * read and handed on as a property list. Its root gives the pane's title and an array, and each
 * dictionary in that array passes through its own short-lived RowReader. The reader checks the
 * whole row before it builds anything, so a specifier is either complete or not made at all. A
 * refused row is logged and dropped while the rows after it are still read, and a refused resource
 * gives an empty result.
 */
#include <preferences/PSSpecifierResource.h>

#include <array>
#include <filesystem>
#include <system_error>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>
#include <preferences/PSListController.h>
#include <runtime/ObjcClass.h>
#include <runtime/ObjcRuntime.h>

namespace {

using Loaded = PSSpecifierResource::Loaded;

// The keys whose value must be a text when present. check() goes through them first, so from then
// on a null from text() means that the key is absent, not that it holds another kind of value.
constexpr std::array<const char*, 10> kTextKeys = {"label", "id",  "key",    "defaults",   "detail",
                                                   "set",   "get", "action", "footerText", "cell"};

// Why a row cannot be used; none when it can.
using Problem = std::optional<std::string>;

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Reads one row. It keeps a reference to the dictionary and a view of the resource name, so both
// must outlive it; the loader makes one as a temporary for a single read().
class RowReader {
public:
    RowReader(std::string_view resource, std::size_t index, const NSDictionary& row, Class targetClass)
        : resource_(resource), index_(index), row_(row), targetClass_(targetClass)
    {
    }

    // Gives null for a row that check() refuses. The unguarded dereferences below rest on that
    // check, so a rule removed from it must be replaced by a test here.
    std::shared_ptr<PSSpecifier> read(const std::weak_ptr<PSListController>& target)
    {
        Problem problem = check();
        if (problem) {
            NSLog("PSListController: %s row %d%s: %s; the row is left out", inQuotes(resource_),
                  static_cast<int>(index_ + 1), rowName(), *problem);
            return nullptr;
        }
        auto specifier = std::make_shared<PSSpecifier>();
        // Every key is kept as a property, including those also copied into fields below, because
        // other code looks some of them up by name: the table cell reads "min", "max" and "key"
        // this way.
        for (const auto& [key, value] : row_)
            specifier->setProperty(value, key);
        // Both dereferences hold because check() has refused rows without a "cell" text and rows
        // whose text names no kind.
        specifier->setCellType(*PSSpecifier::cellTypeFromString(*text("cell")));
        if (const std::string* label = text("label"))
            specifier->setName(*label);
        if (const std::string* identifier = text("id"))
            specifier->setIdentifier(*identifier);
        if (const std::string* detail = text("detail"))
            specifier->setDetailControllerClass(*detail);
        if (const std::string* setter = text("set"))
            specifier->setSetter(*setter);
        if (const std::string* getter = text("get"))
            specifier->setGetter(*getter);
        if (const std::string* action = text("action"))
            specifier->setAction(*action);
        // An array here means that "validTitles" is an array of the same size holding texts alone,
        // as checkList() has established. Values 1 and 2 with titles "Low" and "High" thus become
        // the pairs 1 to "Low" and 2 to "High".
        if (const NSArray* values = objectForKey(row_, "validValues").array()) {
            std::vector<std::string> titles;
            for (const PlistValue& title : *objectForKey(row_, "validTitles").array())
                titles.push_back(*title.text());
            specifier->setValues(*values, titles);
        }
        // The target is passed as a weak reference, so a row does not keep its pane alive.
        specifier->setTarget(target);
        return specifier;
    }

private:
    const std::string* text(const char* key) const { return objectForKey(row_, key).text(); }

    // The row's identifier or label, for log lines.
    std::string rowName() const
    {
        // This also runs for rows that failed the check, so "id" may hold a number; text() then
        // gives null and the label is tried instead.
        const std::string* name = text("id");
        if (!name)
            name = text("label");
        return name ? " (" + inQuotes(*name) + ")" : std::string();
    }

    // Returns the first problem found, so a row with several faults logs one of them. The text
    // check must stay first: the later checks treat a null text as an absent key.
    Problem check() const
    {
        for (const char* key : kTextKeys) {
            const PlistValue& value = objectForKey(row_, key);
            if (!value.isNone() && !value.isText())
                return std::string("its ") + inQuotes(key) + " is not a text";
        }
        const std::string* cell = text("cell");
        if (!cell)
            return "it has no \"cell\"";
        // PSListItemCell is a kind of its own but is refused here, since the host makes those rows
        // from a list's titles and a resource may not ask for one.
        std::optional<PSCellType> type = PSSpecifier::cellTypeFromString(*cell);
        if (!type || *type == PSListItemCell)
            return "the cell kind " + inQuotes(*cell) + " is unknown";
        if (Problem problem = checkList())
            return problem;
        for (const char* key : {"min", "max"}) {
            const PlistValue& value = objectForKey(row_, key);
            if (!value.isNone() && !value.isNumber())
                return std::string("its ") + inQuotes(key) + " is not a number";
        }
        // The reverse is accepted: a row with "defaults" and no "key" passes.
        if (text("key") && !text("defaults"))
            return "it has a \"key\" but no \"defaults\" naming the domain";
        // The class is checked whatever the cell kind, so a "detail" naming no pane drops even a
        // switch row.
        if (const std::string* detail = text("detail"); detail && !isPane(*detail))
            return "its pane class " + inQuotes(*detail) + " is not there";
        // Each role has its own method signature, so a selector that exists on the class but takes
        // other arguments is refused as well.
        if (Problem problem = checkSelector<PSListController::SetterMethod>("set", "setter"))
            return problem;
        if (Problem problem = checkSelector<PSListController::GetterMethod>("get", "getter"))
            return problem;
        return checkSelector<PSListController::ActionMethod>("action", "action");
    }

    // Neither key is fine, but one without the other is a problem, because a none value is no
    // array. Two empty arrays pass.
    Problem checkList() const
    {
        const PlistValue& values = objectForKey(row_, "validValues");
        const PlistValue& titles = objectForKey(row_, "validTitles");
        if (values.isNone() && titles.isNone())
            return std::nullopt;
        if (!values.isArray() || !titles.isArray())
            return std::string("its \"validValues\" and \"validTitles\" are not two lists");
        // The lists are paired by position, so their sizes must agree; three values and two titles
        // give "it has 3 values but 2 titles".
        if (values.array()->size() != titles.array()->size())
            return "it has " + std::to_string(values.array()->size()) + " values but " +
                   std::to_string(titles.array()->size()) + " titles";
        for (const PlistValue& title : *titles.array()) {
            if (!title.isText())
                return std::string("a title in its \"validTitles\" is not a text");
        }
        return std::nullopt;
    }

    static bool isPane(const std::string& className)
    {
        // The lookup gives null for a class that is not registered, so it is tested before use.
        // The class must therefore be registered before the resource is read.
        Class cls = objc_getClass(className);
        return cls && cls->isSubclassOfClass(objc_getClass(PSListController::className));
    }

    // Looks the selector up on the target's class under the given signature. It reports no problem
    // when the row names no selector or when no class was given to check against.
    template <typename Signature> Problem checkSelector(const char* key, const char* role) const
    {
        const std::string* selector = text(key);
        if (!selector || !targetClass_ || targetClass_->methodImplementation<Signature>(*selector))
            return std::nullopt;
        return "its " + std::string(role) + " " + *selector + " is not a method of " + targetClass_->name();
    }

    std::string_view resource_;
    std::size_t index_;
    const NSDictionary& row_;
    Class targetClass_;
};

}  // namespace

Loaded PSSpecifierResource::specifiersFromFile(std::string_view devicePath, std::string_view resourceName,
                                               Class targetClass, const std::weak_ptr<PSListController>& target)
{
    // Reading says why a file is no property list, naming it; only a
    // missing one goes unsaid.
    std::optional<PlistValue> resource = PropertyListFile::propertyListWithContentsOfFile(devicePath);
    // The two causes are told apart only for the log: a file that exists has already been reported
    // by the reader, so a second line is written just when the path does not resolve or nothing is
    // there.
    if (!resource) {
        std::optional<std::filesystem::path> file = DeviceRoot::resolve(devicePath);
        // With an error code, exists() reports a failed lookup as false instead of throwing, so
        // such a file is logged as missing too.
        std::error_code error;
        if (!file || !std::filesystem::exists(*file, error))
            NSLog("PSListController: the specifier resource %s (%s) is missing; the pane has no rows",
                  inQuotes(resourceName), devicePath);
        return {};
    }
    return specifiersFromPropertyList(*resource, resourceName, targetClass, target);
}

Loaded PSSpecifierResource::specifiersFromPropertyList(const PlistValue& resource, std::string_view resourceName,
                                                       Class targetClass, const std::weak_ptr<PSListController>& target)
{
    const NSArray* items = resource.objectForKey("items").array();
    // An empty "items" array passes this test and gives a pane with a title and no rows, without a
    // log line.
    if (!resource.isDictionary() || !items) {
        NSLog("PSListController: the specifier resource %s is not a dictionary with \"items\"; the pane has no rows",
              inQuotes(resourceName));
        return {};
    }
    Loaded loaded;
    // A title that is missing or not a text is left as none and does not stop the rows from
    // loading.
    if (const std::string* title = resource.objectForKey("title").text())
        loaded.title = *title;
    // Rows are numbered by their place in the resource, counting from 1 and including the ones
    // left out, so the third item is logged as row 3 even when the second was dropped.
    for (std::size_t index = 0; index < items->size(); ++index) {
        const NSDictionary* row = (*items)[index].dictionary();
        if (!row) {
            NSLog("PSListController: %s row %d: it is not a dictionary; the row is left out", inQuotes(resourceName),
                  static_cast<int>(index + 1));
            continue;
        }
        // A null result has already been logged by the reader, so it is simply not added.
        if (std::shared_ptr<PSSpecifier> specifier = RowReader(resourceName, index, *row, targetClass).read(target))
            loaded.specifiers.push_back(std::move(specifier));
    }
    return loaded;
}
