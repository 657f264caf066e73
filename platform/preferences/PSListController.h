#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <coregraphics/CGGeometry.h>
#include <foundation/PlistValue.h>
#include <preferences/PSSpecifier.h>
#include <runtime/ObjcClass.h>
#include <runtime/ObjcRuntime.h>
#include <runtime/ObjcTypes.h>
#include <uikit/NSIndexPath.h>
#include <uikit/UIViewController.h>

class NSBundle;
class PSRootController;
class PSTableCell;
class UITableView;

// A settings pane: a grouped table of rows (PSSpecifier) loaded from a
// specifier resource of the pane's bundle, shown by the settings host in its
// pane stack (PSRootController). A group row starts a section; the others
// are rows of it. The host binds each row to a preferences key, opens the
// pane a link row names, the choices of a list row, and sends a row's
// setter, getter and action to the pane through the runtime.
//
// A pane class is a subclass registered with the runtime under its own name
// (the settings host finds it by that name), with a factory and its bound
// operations in its method table:
//
//     const ObjcClassRegistrar registrar("MyPane", "PSListController", [](ObjcClass& cls) {
//         PSListController::addFactory<MyPane>(cls);
//         PSListController::addSetter<MyPane>(cls, "setLimit:specifier:", &MyPane::setLimit);
//         PSListController::addGetter<MyPane>(cls, "limitText:", &MyPane::limitText);
//         PSListController::addAction<MyPane>(cls, "reset:", &MyPane::reset);
//     });
//
// Creation has two steps, as for every object that hands itself out: the
// class's factory (controllerOfClass) or std::make_shared, then init or
// initForContentSize, which a subclass overrides by running the base's first
// and returning the base's result. Teardown is the destructor (the
// platform's dealloc): a subclass's runs first, this one's last. A pane made
// without its class's factory is only a PSListController to the runtime, so
// rows bound to its own selectors do not reach it.
//
// Appearance: the host calls viewWillBecomeVisible (on being pushed), then
// viewWillAppear and viewDidAppear, and the latter two again when the user
// comes back from a pane above (PSRootController). Main thread only.
class PSListController : public UIViewController {
public:
    static constexpr std::string_view className = "PSListController";

    // The signatures under which a pane's bound operations stand in its
    // class's method table, the pane first. A setter stores the new value
    // (usually through setPreferenceValue); a getter gives the shown value.
    using SetterMethod = void(PSListController& pane, const PlistValue& value,
                              const std::shared_ptr<PSSpecifier>& specifier);
    using GetterMethod = PlistValue(PSListController& pane, const std::shared_ptr<PSSpecifier>& specifier);
    using ActionMethod = void(PSListController& pane, const std::shared_ptr<PSSpecifier>& specifier);
    // "viewWillAppear:" and "viewDidAppear:" in PSListController's own table,
    // so that panes can ask whether the host's class has them.
    using AppearanceMethod = void(PSListController& pane, bool animated);

    PSListController();
    ~PSListController() override;

    // Returns this pane, or none when it is not held by a shared_ptr.
    virtual std::shared_ptr<PSListController> init();
    // The same, for a pane shown in an area of `size`.
    virtual std::shared_ptr<PSListController> initForContentSize(CGSize size);

    // Registration helpers for a pane class's setup (see above). Each is
    // false when the class already has that selector.
    template <typename Pane> static bool addFactory(ObjcClass& cls);
    template <typename Pane>
    static bool addSetter(ObjcClass& cls, SEL selector,
                          void (Pane::*method)(const PlistValue&, const std::shared_ptr<PSSpecifier>&));
    template <typename Pane>
    static bool addGetter(ObjcClass& cls, SEL selector,
                          PlistValue (Pane::*method)(const std::shared_ptr<PSSpecifier>&));
    template <typename Pane>
    static bool addAction(ObjcClass& cls, SEL selector, void (Pane::*method)(const std::shared_ptr<PSSpecifier>&));

    // A new pane of the class (not yet init'ed), through its factory; none
    // for none, a class that is no PSListController or has no factory.
    static std::shared_ptr<PSListController> controllerOfClass(Class cls);
    static std::shared_ptr<PSListController> controllerOfClassNamed(std::string_view name);
    // The class the pane was made as; PSListController's own when it was
    // not made through a factory.
    Class objcClass() const;

    // The row that opened the pane (none for a pane nobody opened).
    const std::shared_ptr<PSSpecifier>& specifier() const { return specifier_; }
    void setSpecifier(std::shared_ptr<PSSpecifier> specifier) { specifier_ = std::move(specifier); }
    // The bundle of the pane's class (NSBundle::bundleForClass).
    std::shared_ptr<NSBundle> bundle() const;

    // The shown rows, in order. Loaded on the first call and kept in
    // _specifiers: from the resource named by the opening row's "resource"
    // property, else by its identifier. Every later call gives the same list,
    // as rows are hidden and shown. Valid until the list next changes.
    virtual const PSSpecifierArray& specifiers();
    // The rows of the resource "NAME.plist" of the pane's bundle, with
    // `target` as their target. The resource's "title" becomes the pane's
    // title when it has none. A file that is not a specifier resource gives
    // no rows; a row that cannot be used (an unknown cell kind, a selector
    // the target's class lacks, a detail class that is not there, a value of
    // the wrong kind) is left out; each with one log line naming the
    // resource and the row.
    PSSpecifierArray loadSpecifiersFromPlistName(std::string_view plistName, PSListController& target);

    // The title: the one set (or loaded), else the opening row's name.
    std::string title() const override;
    // The pane's view: the table of its rows (a subclass may show a view of
    // its own instead, and then answers the table calls itself).
    void loadView() override;
    // The table of rows; none before the view is loaded or when a subclass
    // shows its own view.
    const std::shared_ptr<UITableView>& table() const { return table_; }

    // A row by identifier, shown or hidden (any row the pane has shown);
    // none when there is none.
    std::shared_ptr<PSSpecifier> specifierForID(std::string_view identifier);

    // The stored value of the row's key in the row's domain, read afresh
    // from the domain's file; the row's "default" when none is stored; none
    // when there is neither or the row is not bound. Domains map to
    // "/User/Library/Preferences/DOMAIN.plist"; a domain that is not a plain
    // name (a '/', "..") is refused with a log line.
    virtual PlistValue readPreferenceValue(const std::shared_ptr<PSSpecifier>& specifier);
    // Stores the value under the row's key in its domain's file, that key
    // alone, through the locked whole-or-nothing write (LockedDictionaryFile);
    // the file is made when missing. A failure goes to the store failure
    // handler, or is logged when there is none.
    virtual void setPreferenceValue(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier);

    // A store that did not happen: the file is as it was.
    struct StoreFailure {
        std::string key;
        std::string devicePath;
        std::string reason;
    };
    using StoreFailureHandler = std::function<void(const StoreFailure& failure)>;
    // Lets the settings application report failed stores itself (a step
    // that could not be stored fails); none brings back the log line. The
    // previous handler is returned, so that a scope can put it back.
    static StoreFailureHandler setStoreFailureHandler(StoreFailureHandler handler);

    // Showing and hiding rows. A row is shown at most once: inserting a
    // shown row does nothing, and hiding a row that is not shown does
    // nothing. Rows go after `afterSpecifier` when it is shown; otherwise
    // (also when it is none) where they stood among the rows the pane has
    // shown. The table follows at once; `animated` is accepted.
    void insertSpecifier(const std::shared_ptr<PSSpecifier>& specifier,
                         const std::shared_ptr<PSSpecifier>& afterSpecifier, bool animated);
    void insertContiguousSpecifiers(const PSSpecifierArray& specifiers,
                                    const std::shared_ptr<PSSpecifier>& afterSpecifier, bool animated);
    void removeSpecifier(const std::shared_ptr<PSSpecifier>& specifier, bool animated);
    // The rows need not stand together.
    void removeContiguousSpecifiers(const PSSpecifierArray& specifiers, bool animated);

    // Groups count over every row the pane has shown, hidden ones included,
    // in their loaded order: group 0 is the first group row's group (or the
    // rows before it, when the list does not start with a group row). Row is
    // the position within specifiersInGroup (0: the group row). True when
    // the identifier is found; the outputs are left alone otherwise.
    bool getGroup(int& group, int& row, std::string_view specifierID);
    // The group's rows as loaded, hidden ones included, its group row first;
    // empty for a group that does not exist.
    PSSpecifierArray specifiersInGroup(int group);

    // Redraws a shown row, asking its getter again.
    void reloadSpecifierID(std::string_view identifier, bool animated = false);
    void reloadSpecifier(const std::shared_ptr<PSSpecifier>& specifier, bool animated = false);
    // Redraws every row.
    void reloadSpecifiers();

    // The older call before a showing; `source` is the row that opened the
    // pane. The base makes sure the rows are loaded.
    virtual void viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source);
    // The base redraws every row, so stored values show as they are now.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Whether the host may show the pane again directly after a suspension.
    virtual bool canBeShownFromSuspendedState() const { return true; }

    // The pane stack the pane is shown in, and the pane below it; none
    // until pushed. Set by PSRootController.
    std::shared_ptr<PSRootController> rootController() const { return rootController_.lock(); }
    void setRootController(std::weak_ptr<PSRootController> root) { rootController_ = std::move(root); }
    std::shared_ptr<PSListController> parentController() const { return parentController_.lock(); }
    void setParentController(std::weak_ptr<PSListController> parent) { parentController_ = std::move(parent); }
    // Shows `controller` above this pane in the pane stack; nothing when
    // this pane is in none.
    void pushController(const std::shared_ptr<PSListController>& controller);

    // What the table shows: the shown row at a position, and back.
    std::shared_ptr<PSSpecifier> specifierAtIndexPath(NSIndexPath indexPath);
    std::optional<NSIndexPath> indexPathForSpecifier(const std::shared_ptr<PSSpecifier>& specifier);
    // The cell that shows a row: one a row, made on first use and kept.
    std::shared_ptr<PSTableCell> cellForSpecifier(const std::shared_ptr<PSSpecifier>& specifier);
    // A tap on a row: a link row opens its pane, a list row its choices, a
    // button sends its action; other rows do nothing.
    virtual void didSelectSpecifier(const std::shared_ptr<PSSpecifier>& specifier);
    // The pane a link row opens: its detail class, made through the runtime
    // and init'ed for the stack's content size, with the row as its
    // specifier; none (logged) when the class is not there.
    std::shared_ptr<PSListController> controllerForSpecifier(const std::shared_ptr<PSSpecifier>& specifier);

    // This pane as a shared_ptr; none when it is not held by one.
    std::shared_ptr<PSListController> self();

protected:
    // The shown rows; none until loaded. A pane that loads its own list
    // stores it here and returns it from specifiers.
    std::optional<PSSpecifierArray> _specifiers;

private:
    class TableSource;
    // The shown rows split at the group rows: the table's sections.
    struct Group {
        std::shared_ptr<PSSpecifier> group;  // none for rows before the first group row
        PSSpecifierArray rows;
    };
    // What the groups were made from, to tell when to make them again.
    struct GroupsKey {
        std::size_t size = 0;
        const void* data = nullptr;
        const PSSpecifier* last = nullptr;
        friend bool operator==(const GroupsKey&, const GroupsKey&) = default;
    };

    template <typename Pane> static Pane* paneOf(PSListController& pane) { return dynamic_cast<Pane*>(&pane); }
    static StoreFailureHandler& storeFailureHandler();
    // The shown rows, loaded when they are not yet.
    PSSpecifierArray& shownRows();
    // Takes the shown rows that are not yet known into the loaded order,
    // each after the known row it follows.
    void rememberShownSpecifiers();
    void showRows(const PSSpecifierArray& rows, const std::shared_ptr<PSSpecifier>& afterSpecifier);
    void rowsChanged();
    const std::vector<Group>& groups();
    CGSize contentSize() const;

    Class objcClass_ = nullptr;
    std::shared_ptr<PSSpecifier> specifier_;
    std::optional<CGSize> contentSize_;
    PSSpecifierArray knownSpecifiers_;  // every row shown so far, in loaded order
    std::map<std::shared_ptr<PSSpecifier>, std::shared_ptr<PSTableCell>> cells_;
    std::vector<Group> groups_;
    std::optional<GroupsKey> groupsKey_;
    std::shared_ptr<TableSource> tableSource_;
    std::shared_ptr<UITableView> table_;
    std::weak_ptr<PSRootController> rootController_;
    std::weak_ptr<PSListController> parentController_;
};

template <typename Pane> bool PSListController::addFactory(ObjcClass& cls)
{
    static_assert(std::is_base_of_v<PSListController, Pane>);
    if (!cls.metaclass())
        return false;
    return cls.metaclass()->addMethod<ObjcFactoryMethod<PSListController>>(
        newSelector, [](Class made) -> std::shared_ptr<PSListController> {
            auto pane = std::make_shared<Pane>();
            pane->objcClass_ = made;
            return pane;
        });
}

template <typename Pane>
bool PSListController::addSetter(ObjcClass& cls, SEL selector,
                                 void (Pane::*method)(const PlistValue&, const std::shared_ptr<PSSpecifier>&))
{
    return cls.addMethod<SetterMethod>(
        selector, [method](PSListController& pane, const PlistValue& value, const std::shared_ptr<PSSpecifier>& row) {
            if (Pane* typed = paneOf<Pane>(pane))
                (typed->*method)(value, row);
        });
}

template <typename Pane>
bool PSListController::addGetter(ObjcClass& cls, SEL selector,
                                 PlistValue (Pane::*method)(const std::shared_ptr<PSSpecifier>&))
{
    return cls.addMethod<GetterMethod>(
        selector, [method](PSListController& pane, const std::shared_ptr<PSSpecifier>& row) -> PlistValue {
            if (Pane* typed = paneOf<Pane>(pane))
                return (typed->*method)(row);
            return {};
        });
}

template <typename Pane>
bool PSListController::addAction(ObjcClass& cls, SEL selector,
                                 void (Pane::*method)(const std::shared_ptr<PSSpecifier>&))
{
    return cls.addMethod<ActionMethod>(selector,
                                       [method](PSListController& pane, const std::shared_ptr<PSSpecifier>& row) {
                                           if (Pane* typed = paneOf<Pane>(pane))
                                               (typed->*method)(row);
                                       });
}
