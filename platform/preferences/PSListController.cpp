/*
 * Loads a settings pane's rows from a property list, shows them as a sectioned table and carries
 * their values to and from preference files. The shown rows live in _specifiers, while
 * knownSpecifiers_ also keeps the hidden ones, so a row can return to its old place. Sections are
 * derived from the shown rows on demand and cached; the show and hide calls drop that cache before
 * the table reloads. The table reaches the pane through TableSource, which turns index paths into
 * rows and passes taps on. A tapped link row makes its pane through the runtime class table, and
 * the pane stack then shows it.
 */
#include <preferences/PSListController.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include <foundation/LockedDictionaryFile.h>
#include <foundation/NSBundle.h>
#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>
#include <preferences/PSRootController.h>
#include <preferences/PSSpecifierResource.h>
#include <preferences/PSTableCell.h>
#include <runtime/ObjcClassRegistrar.h>
#include <runtime/ObjcRuntime.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

#include "private/PreferencesDomain.h"

namespace {

// Registered during static initialisation. The appearance entries name PSListController::
// explicitly, which switches off virtual dispatch: calling through this table runs the base body
// even when the pane is a subclass with an override.
const ObjcClassRegistrar registrar(PSListController::className, "", [](ObjcClass& cls) {
    PSListController::addFactory<PSListController>(cls);
    cls.addMethod<PSListController::AppearanceMethod>("viewWillAppear:", [](PSListController& pane, bool animated) {
        pane.PSListController::viewWillAppear(animated);
    });
    cls.addMethod<PSListController::AppearanceMethod>("viewDidAppear:", [](PSListController& pane, bool animated) {
        pane.PSListController::viewDidAppear(animated);
    });
});

// Used only by a pane that is in no pane stack and was not given a size through
// initForContentSize.
constexpr CGSize kDefaultContentSize{320, 416};

// Null stands for a property that gives no text, so each caller tests the pointer before using it.
const std::string* textProperty(const PSSpecifier& specifier, const std::string& key)
{
    return specifier.propertyForKey(key).text();
}

// Rows that a tap does something with.
bool isTappable(const PSSpecifier& specifier)
{
    // PSListItemCell counts as tappable although the base didSelectSpecifier has no case for it:
    // the tap gets through to the virtual call, where a pane class can act on it.
    switch (specifier.cellType()) {
    case PSLinkCell:
    case PSLinkListCell:
    case PSListItemCell:
    case PSButtonCell: return true;
    default: return false;
    }
}

}  // namespace

// The table's data source and delegate for the rows, so that a pane class
// that shows a table of its own may take those roles itself.
class PSListController::TableSource : public UITableViewDataSource, public UITableViewDelegate {
public:
    // The pane owns this object through tableSource_, so the way back must be weak; a shared_ptr
    // here would form a cycle and neither would ever be freed.
    explicit TableSource(std::weak_ptr<PSListController> pane) : pane_(std::move(pane)) {}

    int numberOfSectionsInTableView(UITableView&) override
    {
        // The table may outlive the pane. It then sees zero sections, and the other calls answer
        // with nothing.
        std::shared_ptr<PSListController> pane = pane_.lock();
        return pane ? static_cast<int>(pane->groups().size()) : 0;
    }
    int numberOfRowsInSection(UITableView&, int section) override
    {
        const Group* group = groupAt(section);
        return group ? static_cast<int>(group->rows.size()) : 0;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, int section) override
    {
        // Rows that come before the first group row form a section whose group is null, so that
        // section has neither header nor footer.
        const Group* group = groupAt(section);
        if (!group || !group->group)
            return std::nullopt;
        return group->group->name();
    }
    std::optional<std::string> titleForFooterInSection(UITableView&, int section) override
    {
        const Group* group = groupAt(section);
        if (!group || !group->group)
            return std::nullopt;
        if (const std::string* footer = textProperty(*group->group, "footerText"))
            return *footer;
        return std::nullopt;
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override
    {
        std::shared_ptr<PSListController> pane = pane_.lock();
        std::shared_ptr<PSSpecifier> specifier = pane ? pane->specifierAtIndexPath(indexPath) : nullptr;
        if (!specifier)
            return nullptr;
        return pane->cellForSpecifier(specifier);
    }
    std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView&, NSIndexPath indexPath) override
    {
        std::shared_ptr<PSListController> pane = pane_.lock();
        std::shared_ptr<PSSpecifier> specifier = pane ? pane->specifierAtIndexPath(indexPath) : nullptr;
        // Returning no index path refuses the selection, so a row that a tap does nothing with is
        // not marked either.
        if (!specifier || !isTappable(*specifier))
            return std::nullopt;
        return indexPath;
    }
    void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override
    {
        std::shared_ptr<PSListController> pane = pane_.lock();
        std::shared_ptr<PSSpecifier> specifier = pane ? pane->specifierAtIndexPath(indexPath) : nullptr;
        if (!specifier)
            return;
        // A row that opens a pane stays marked until the user comes back.
        if (specifier->cellType() != PSLinkCell && specifier->cellType() != PSLinkListCell)
            tableView.deselectRowAtIndexPath(indexPath, true);
        // Comes last because the row's action may show or hide rows, after which indexPath could
        // mean another row. The local shared_ptrs keep the pane and the row alive until the call
        // returns, even if the action removes the row.
        pane->didSelectSpecifier(specifier);
    }

private:
    // The result points into the pane's groups_, so it holds only until the groups are next
    // rebuilt; use it at once and don't store it. A negative section is turned away before the
    // cast, which would make a huge index of it.
    const Group* groupAt(int section)
    {
        std::shared_ptr<PSListController> pane = pane_.lock();
        if (!pane || section < 0)
            return nullptr;
        const std::vector<Group>& groups = pane->groups();
        return static_cast<std::size_t>(section) < groups.size() ? &groups[static_cast<std::size_t>(section)] : nullptr;
    }

    std::weak_ptr<PSListController> pane_;
};

PSListController::PSListController() = default;

PSListController::~PSListController() = default;

std::shared_ptr<PSListController> PSListController::init()
{
    return self();
}

std::shared_ptr<PSListController> PSListController::initForContentSize(CGSize size)
{
    // Consulted only while the pane has no root controller; once it is in a pane stack, the
    // stack's size wins.
    contentSize_ = size;
    return self();
}

std::shared_ptr<PSListController> PSListController::self()
{
    // Locking the weak pointer gives null for a pane that no shared_ptr holds, where
    // shared_from_this would throw.
    return std::static_pointer_cast<PSListController>(weak_from_this().lock());
}

std::shared_ptr<PSListController> PSListController::controllerOfClass(Class cls)
{
    // The ancestry is checked before the factory runs, so the factory of an unrelated class is
    // never called from here.
    if (!cls || !cls->isSubclassOfClass(objc_getClass(className)))
        return nullptr;
    return class_createInstance<PSListController>(cls);
}

std::shared_ptr<PSListController> PSListController::controllerOfClassNamed(std::string_view name)
{
    return controllerOfClass(objc_getClass(name));
}

Class PSListController::objcClass() const
{
    // The factory fills objcClass_ after the constructor has finished. A pane constructor that
    // asks for its class, or for its bundle, is therefore still answered as a plain
    // PSListController.
    return objcClass_ ? objcClass_ : objc_getClass(className);
}

std::shared_ptr<NSBundle> PSListController::bundle() const
{
    Class cls = objcClass();
    return NSBundle::bundleForClass(cls ? cls->name() : std::string(className));
}

const PSSpecifierArray& PSListController::specifiers()
{
    // An empty result is stored as well, so a missing resource is looked up and logged once and
    // not on every call. The opening row must be set before the first call, because the resource
    // name comes from it: a row without a "resource" text and with the identifier Sounds loads
    // Sounds.plist.
    if (!_specifiers) {
        std::string resource;
        if (specifier_) {
            const std::string* named = textProperty(*specifier_, "resource");
            resource = named ? *named : specifier_->identifier();
        }
        _specifiers = resource.empty() ? PSSpecifierArray{} : loadSpecifiersFromPlistName(resource, *this);
    }
    return *_specifiers;
}

PSSpecifierArray PSListController::loadSpecifiersFromPlistName(std::string_view plistName, PSListController& target)
{
    // The file comes from this pane's bundle, but the class handed on with the rows is the
    // target's; the two differ when one pane loads rows for another.
    std::shared_ptr<NSBundle> owner = bundle();
    std::optional<std::string> path = owner ? owner->pathForResource(plistName, "plist") : std::nullopt;
    if (!path) {
        NSLog("PSListController: %s has no specifier resource \"%s\"; the pane has no rows",
              owner ? owner->bundlePath() : std::string("the pane's bundle"), plistName);
        return {};
    }
    PSSpecifierResource::Loaded loaded = PSSpecifierResource::specifiersFromFile(
        *path, plistName, target.objcClass(), std::weak_ptr<PSListController>(target.self()));
    // Asks the base class for the title on purpose. The override below falls back to the opening
    // row's name, so with it a pane opened from a named row would look titled already and the
    // resource's title would be dropped.
    if (loaded.title && UIViewController::title().empty())
        setTitle(*loaded.title);
    // A member of a local object is not moved implicitly; without std::move the whole list would
    // be copied.
    return std::move(loaded.specifiers);
}

std::string PSListController::title() const
{
    std::string title = UIViewController::title();
    if (title.empty() && specifier_ && specifier_->name())
        return *specifier_->name();
    return title;
}

void PSListController::loadView()
{
    // The size is read when the view loads, so a pane that is already in a stack by then gets the
    // stack's size. The source is kept in a member so that it lives as long as the pane.
    CGSize size = contentSize();
    table_ = std::make_shared<UITableView>(CGRectMake(0, 0, size.width, size.height), UITableViewStyleGrouped);
    tableSource_ = std::make_shared<TableSource>(self());
    table_->setDataSource(tableSource_);
    table_->setDelegate(tableSource_);
    setView(table_);
}

CGSize PSListController::contentSize() const
{
    if (std::shared_ptr<PSRootController> root = rootController())
        return root->contentSize();
    return contentSize_.value_or(kDefaultContentSize);
}

// Rows

PSSpecifierArray& PSListController::shownRows()
{
    // specifiers() is virtual and may return a list held elsewhere. That list is copied once, and
    // from then on rows are shown and hidden in the copy; later changes to the pane's own list do
    // not reach it.
    const PSSpecifierArray& loaded = specifiers();
    if (!_specifiers)
        _specifiers = loaded;  // a pane that keeps its list elsewhere
    return *_specifiers;
}

// Merges the shown rows into knownSpecifiers_ and removes nothing, so hidden rows keep their
// places. With A B C known and A X Y C shown, X goes after A and Y after X, giving A X Y B C. On
// the first call the list is empty and the shown order is simply taken over. Null entries are
// skipped, which is why the loops over knownSpecifiers_ elsewhere dereference without a check.
void PSListController::rememberShownSpecifiers()
{
    if (!_specifiers)
        return;
    std::unordered_set<const PSSpecifier*> known;
    for (const auto& specifier : knownSpecifiers_)
        known.insert(specifier.get());
    const PSSpecifierArray& shown = *_specifiers;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        if (!shown[index] || known.count(shown[index].get()))
            continue;
        // After the known row it follows; at the start when it follows none.
        auto position = knownSpecifiers_.begin();
        for (std::size_t before = index; before-- > 0;) {
            if (!shown[before] || !known.count(shown[before].get()))
                continue;
            // The base of a reverse iterator is the position just past the element found, which is
            // where the new row belongs. It is searched anew for each row because an insertion
            // invalidates iterators.
            auto found = std::find(knownSpecifiers_.rbegin(), knownSpecifiers_.rend(), shown[before]);
            position = found.base();
            break;
        }
        knownSpecifiers_.insert(position, shown[index]);
        known.insert(shown[index].get());
    }
}

// Splits the shown rows into sections. The rows a G b c become a section without a group holding
// a, then one for G holding b and c; the group row itself is not among the rows. The result is
// rebuilt in place, so references into it last only until the next rebuild.
const std::vector<PSListController::Group>& PSListController::groups()
{
    const PSSpecifierArray& shown = shownRows();
    GroupsKey key{shown.size(), shown.data(), shown.empty() ? nullptr : shown.back().get()};
    if (groupsKey_ && *groupsKey_ == key)
        return groups_;
    groups_.clear();
    for (const auto& specifier : shown) {
        if (!specifier)
            continue;
        if (specifier->cellType() == PSGroupCell)
            groups_.push_back({specifier, {}});
        else if (groups_.empty())
            groups_.push_back({nullptr, {specifier}});
        else
            groups_.back().rows.push_back(specifier);
    }
    groupsKey_ = key;
    return groups_;
}

void PSListController::rowsChanged()
{
    // Must precede reloadData, which can come back through the table source to groups(). The key
    // alone could miss a change: hiding one middle row and showing another may leave length,
    // storage and last row as they were.
    groupsKey_.reset();
    rememberShownSpecifiers();
    if (table_)
        table_->reloadData();
}

std::shared_ptr<PSSpecifier> PSListController::specifierForID(std::string_view identifier)
{
    // Both calls come before the search so that the rows are loaded and those a pane class put
    // straight into _specifiers are found too. If identifiers repeat, the first in loaded order
    // wins.
    shownRows();
    rememberShownSpecifiers();
    for (const auto& specifier : knownSpecifiers_) {
        if (specifier->identifier() == identifier)
            return specifier;
    }
    return nullptr;
}

PlistValue PSListController::readPreferenceValue(const std::shared_ptr<PSSpecifier>& specifier)
{
    if (!specifier)
        return {};
    const std::string* key = textProperty(*specifier, "key");
    const std::string* domain = textProperty(*specifier, "defaults");
    const PlistValue& fallback = specifier->propertyForKey("default");
    // A row lacking either the key or the domain is not bound to a file, so its default is all
    // there is to show.
    if (!key || !domain)
        return fallback;
    std::optional<std::string> path = preferences_detail::pathForDomain(*domain);
    if (!path) {
        NSLog("PSListController: the row \"%s\" names the domain \"%s\", which is not a plain name; nothing is read",
              specifier->identifier(), *domain);
        return fallback;
    }
    // A file that is missing or gives no dictionary is treated like one without the key: the
    // default is returned.
    std::optional<NSDictionary> stored = PropertyListFile::dictionaryWithContentsOfFile(*path);
    if (!stored)
        return fallback;
    const PlistValue& value = objectForKey(*stored, *key);
    // Both branches are copied into the result, which matters because the stored value belongs to
    // the local dictionary.
    return value.isNone() ? fallback : value;
}

void PSListController::setPreferenceValue(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier)
{
    if (!specifier)
        return;
    const std::string* key = textProperty(*specifier, "key");
    const std::string* domain = textProperty(*specifier, "defaults");
    if (!key || !domain)
        return;
    std::optional<std::string> path = preferences_detail::pathForDomain(*domain);
    if (!path) {
        NSLog("PSListController: the row \"%s\" names the domain \"%s\", which is not a plain name; nothing is written",
              specifier->identifier(), *domain);
        return;
    }
    LockedDictionaryFile::Result written =
        LockedDictionaryFile::updateKeys(*path, {{*key, value}}, LockedDictionaryFile::WhenMissing::Create);
    if (written)
        return;
    // The handler replaces the log line; a failure is never reported both ways.
    if (storeFailureHandler())
        storeFailureHandler()({*key, *path, written.reason});
    else
        NSLog("PSListController: Couldn't store \"%s\" in %s (%s)", *key, *path, written.reason);
}

PSListController::StoreFailureHandler& PSListController::storeFailureHandler()
{
    // One handler serves all panes. As a function-local static it is constructed on first use, so
    // setting it during another file's static initialisation works.
    static StoreFailureHandler handler;
    return handler;
}

PSListController::StoreFailureHandler PSListController::setStoreFailureHandler(StoreFailureHandler handler)
{
    return std::exchange(storeFailureHandler(), std::move(handler));
}

// Showing and hiding

void PSListController::insertSpecifier(const std::shared_ptr<PSSpecifier>& specifier,
                                       const std::shared_ptr<PSSpecifier>& afterSpecifier, bool)
{
    showRows({specifier}, afterSpecifier);
}

void PSListController::insertContiguousSpecifiers(const PSSpecifierArray& specifiers,
                                                  const std::shared_ptr<PSSpecifier>& afterSpecifier, bool)
{
    showRows(specifiers, afterSpecifier);
}

// Only the first inserted row needs a place of its own; each later one goes directly after the row
// inserted before it. Rows already shown are skipped and do not move that anchor: showing X, B, Y
// after A, with B already shown, puts Y after X and not after B.
void PSListController::showRows(const PSSpecifierArray& rows, const std::shared_ptr<PSSpecifier>& afterSpecifier)
{
    PSSpecifierArray& shown = shownRows();
    rememberShownSpecifiers();
    auto isShown = [&](const std::shared_ptr<PSSpecifier>& row) {
        return std::find(shown.begin(), shown.end(), row) != shown.end();
    };
    std::shared_ptr<PSSpecifier> previous = afterSpecifier && isShown(afterSpecifier) ? afterSpecifier : nullptr;
    bool changed = false;
    for (const auto& row : rows) {
        if (!row || isShown(row))
            continue;
        if (!previous) {
            // Where the row stood: after the nearest shown row before it in
            // the loaded order; a row never shown goes at the end.
            auto known = std::find(knownSpecifiers_.begin(), knownSpecifiers_.end(), row);
            // The loop walks back through the loaded order to the nearest row still shown. With A
            // B C D loaded and A D shown, C passes hidden B, finds A and lands between A and D. A
            // known row with no shown row before it stays at the start.
            auto position = known == knownSpecifiers_.end() ? shown.end() : shown.begin();
            for (auto before = known; known != knownSpecifiers_.end() && before != knownSpecifiers_.begin();) {
                --before;
                auto at = std::find(shown.begin(), shown.end(), *before);
                if (at != shown.end()) {
                    position = at + 1;
                    break;
                }
            }
            shown.insert(position, row);
        } else {
            shown.insert(std::find(shown.begin(), shown.end(), previous) + 1, row);
        }
        previous = row;
        changed = true;
    }
    // One call for the whole batch, so the table reloads once, and not at all when nothing was
    // inserted.
    if (changed)
        rowsChanged();
}

void PSListController::removeSpecifier(const std::shared_ptr<PSSpecifier>& specifier, bool animated)
{
    removeContiguousSpecifiers({specifier}, animated);
}

void PSListController::removeContiguousSpecifiers(const PSSpecifierArray& specifiers, bool)
{
    PSSpecifierArray& shown = shownRows();
    // Has to run before the erase: a row removed without having been remembered could no longer be
    // found by identifier or put back in its place.
    rememberShownSpecifiers();
    std::size_t before = shown.size();
    for (const auto& row : specifiers)
        std::erase(shown, row);
    if (shown.size() != before)
        rowsChanged();
}

// Groups

bool PSListController::getGroup(int& group, int& row, std::string_view specifierID)
{
    shownRows();
    rememberShownSpecifiers();
    int currentGroup = -1;
    int currentRow = 0;
    for (const auto& specifier : knownSpecifiers_) {
        if (specifier->cellType() == PSGroupCell) {
            ++currentGroup;
            currentRow = 0;
        } else if (currentGroup < 0) {
            currentGroup = 0;
            currentRow = 0;
        } else {
            ++currentRow;
        }
        if (specifier->identifier() == specifierID) {
            group = currentGroup;
            row = currentRow;
            return true;
        }
    }
    return false;
}

PSSpecifierArray PSListController::specifiersInGroup(int group)
{
    shownRows();
    rememberShownSpecifiers();
    PSSpecifierArray rows;
    // Numbers groups the same way as getGroup; change the two together. Group numbers only rise,
    // so the loop can stop once past the wanted one, and a negative number ends it at the first
    // row.
    int currentGroup = -1;
    for (const auto& specifier : knownSpecifiers_) {
        if (specifier->cellType() == PSGroupCell)
            ++currentGroup;
        else if (currentGroup < 0)
            currentGroup = 0;
        if (currentGroup == group)
            rows.push_back(specifier);
        else if (currentGroup > group)
            break;
    }
    return rows;
}

// Redrawing

void PSListController::reloadSpecifierID(std::string_view identifier, bool animated)
{
    reloadSpecifier(specifierForID(identifier), animated);
}

void PSListController::reloadSpecifier(const std::shared_ptr<PSSpecifier>& specifier, bool)
{
    if (!specifier)
        return;
    // Looks the cell up without making one: a row that has never been displayed has nothing to
    // redraw.
    auto cell = cells_.find(specifier);
    if (cell != cells_.end())
        cell->second->refreshCellContentsWithSpecifier();
}

void PSListController::reloadSpecifiers()
{
    // Cells of hidden rows are kept in the map and refreshed here too.
    for (auto& [specifier, cell] : cells_)
        cell->refreshCellContentsWithSpecifier();
}

// Appearance

void PSListController::viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>&)
{
    shownRows();
}

void PSListController::viewWillAppear(bool)
{
    shownRows();
    reloadSpecifiers();
    if (table_) {
        // Clears the mark that didSelectRowAtIndexPath leaves on a link row, now that the user is
        // back from the pane it opened.
        if (std::optional<NSIndexPath> selected = table_->indexPathForSelectedRow())
            table_->deselectRowAtIndexPath(*selected, false);
    }
}

void PSListController::viewDidAppear(bool) {}

// Navigation

void PSListController::pushController(const std::shared_ptr<PSListController>& controller)
{
    if (std::shared_ptr<PSRootController> root = rootController())
        root->pushController(controller);
}

std::shared_ptr<PSSpecifier> PSListController::specifierAtIndexPath(NSIndexPath indexPath)
{
    const std::vector<Group>& all = groups();
    // Negative indexes are rejected before the casts, since as unsigned numbers they would become
    // very large.
    if (indexPath.section() < 0 || static_cast<std::size_t>(indexPath.section()) >= all.size())
        return nullptr;
    const PSSpecifierArray& rows = all[static_cast<std::size_t>(indexPath.section())].rows;
    if (indexPath.row() < 0 || static_cast<std::size_t>(indexPath.row()) >= rows.size())
        return nullptr;
    return rows[static_cast<std::size_t>(indexPath.row())];
}

// Searches only the rows inside the sections, so a group row has no index path, and neither has a
// hidden row.
std::optional<NSIndexPath> PSListController::indexPathForSpecifier(const std::shared_ptr<PSSpecifier>& specifier)
{
    const std::vector<Group>& all = groups();
    for (std::size_t section = 0; section < all.size(); ++section) {
        const PSSpecifierArray& rows = all[section].rows;
        auto found = std::find(rows.begin(), rows.end(), specifier);
        if (found != rows.end())
            return NSIndexPath::indexPathForRow(static_cast<int>(found - rows.begin()), static_cast<int>(section));
    }
    return std::nullopt;
}

std::shared_ptr<PSTableCell> PSListController::cellForSpecifier(const std::shared_ptr<PSSpecifier>& specifier)
{
    if (!specifier)
        return nullptr;
    auto found = cells_.find(specifier);
    if (found != cells_.end())
        return found->second;
    std::shared_ptr<PSTableCell> cell = PSTableCell::cellWithSpecifier(specifier);
    // The map owns both row and cell for the life of the pane, so a row that is hidden and shown
    // again gets the same cell back.
    cells_.emplace(specifier, cell);
    return cell;
}

void PSListController::didSelectSpecifier(const std::shared_ptr<PSSpecifier>& specifier)
{
    if (!specifier)
        return;
    switch (specifier->cellType()) {
    case PSLinkCell:
    case PSLinkListCell:
        if (std::shared_ptr<PSListController> pane = controllerForSpecifier(specifier))
            pushController(pane);
        break;
    case PSButtonCell: specifier->performButtonAction(); break;
    default: break;
    }
}

std::shared_ptr<PSListController>
PSListController::controllerForSpecifier(const std::shared_ptr<PSSpecifier>& specifier)
{
    if (!specifier)
        return nullptr;
    std::string paneClass = specifier->detailControllerClass();
    // A list row may leave out its detail class and then gets the standard pane of choices; a link
    // row without one opens nothing.
    if (paneClass.empty() && specifier->cellType() == PSLinkListCell)
        paneClass = "PSListItemsController";
    if (paneClass.empty())
        return nullptr;
    std::shared_ptr<PSListController> pane = controllerOfClassNamed(paneClass);
    // The result of init replaces the pane, since a class may return none from it; that case is
    // then logged like a missing class.
    if (pane)
        pane = pane->initForContentSize(contentSize());
    if (!pane) {
        NSLog("PSListController: the row \"%s\" opens the pane class \"%s\", which is not there",
              specifier->identifier(), paneClass);
        return nullptr;
    }
    // Set after init, so a pane's init cannot see its opening row yet. If an init asked the base
    // for the rows, it would find no resource name, and the empty list would be kept.
    pane->setSpecifier(specifier);
    return pane;
}
