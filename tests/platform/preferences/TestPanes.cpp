/*
 * Implements the panes that the tests open by class name, and the journal they report to. Static
 * registrars bind each class name to a factory, and for RecordingPane also to a setter, a getter
 * and an action, before any test runs. Calls arriving through those bindings or through the view
 * lifecycle append a line to one journal shared by the process, which tests read to check what
 * happened and in what order.
 */
#include "TestPanes.h"

#include <runtime/ObjcClassRegistrar.h>
#include <uikit/UILabel.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>

namespace {

const ObjcClassRegistrar recordingRegistrar("RecordingPane", "PSListController", [](ObjcClass& cls) {
    PSListController::addFactory<RecordingPane>(cls);
    PSListController::addSetter<RecordingPane>(cls, "setLimit:specifier:", &RecordingPane::setLimit);
    PSListController::addGetter<RecordingPane>(cls, "limitText:", &RecordingPane::limitText);
    PSListController::addAction<RecordingPane>(cls, "reset:", &RecordingPane::reset);
});
// Inherits the bound operations; its own factory makes a ChildPane.
const ObjcClassRegistrar childRegistrar("ChildPane", "RecordingPane",
                                        [](ObjcClass& cls) { PSListController::addFactory<ChildPane>(cls); });
// Objects in one source file are initialized from top to bottom, so RecordingPane is registered
// before ChildPane names it as its parent.
const ObjcClassRegistrar ownTableRegistrar("OwnTablePane", "PSListController",
                                           [](ObjcClass& cls) { PSListController::addFactory<OwnTablePane>(cls); });

// Takes the name from the runtime class, so a ChildPane running the inherited lifecycle methods is
// journaled as "ChildPane viewWillAppear".
std::string nameOf(const PSListController& pane)
{
    return pane.objcClass() ? pane.objcClass()->name() : "?";
}

}  // namespace

std::vector<std::string>& paneJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

void RecordingPane::viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source)
{
    // The base runs first, so anything journaled during its work precedes this line.
    PSListController::viewWillBecomeVisible(source);
    paneJournal().push_back(nameOf(*this) + " viewWillBecomeVisible");
}

void RecordingPane::viewWillAppear(bool animated)
{
    PSListController::viewWillAppear(animated);
    paneJournal().push_back(nameOf(*this) + " viewWillAppear");
}

void RecordingPane::viewDidAppear(bool animated)
{
    PSListController::viewDidAppear(animated);
    paneJournal().push_back(nameOf(*this) + " viewDidAppear");
}

void RecordingPane::setLimit(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier)
{
    // Recorded before storing, so this line comes ahead of any that the store itself causes.
    // Setting a row "limit" to 5 gives "set limit 5".
    paneJournal().push_back("set " + specifier->identifier() + " " + value.description());
    setPreferenceValue(value, specifier);
}

PlistValue RecordingPane::limitText(const std::shared_ptr<PSSpecifier>& specifier)
{
    // Lets a test tell how often the getter was asked, which the journal does not show.
    ++getterCalls;
    return "limit " + readPreferenceValue(specifier).description();
}

void RecordingPane::reset(const std::shared_ptr<PSSpecifier>& specifier)
{
    // Only records the call; the stored value stays as it is.
    paneJournal().push_back("reset " + specifier->identifier());
}

ChildPane::~ChildPane()
{
    paneJournal().emplace_back("~ChildPane");
}

std::shared_ptr<PSListController> ChildPane::initForContentSize(CGSize size)
{
    std::shared_ptr<PSListController> result = RecordingPane::initForContentSize(size);
    // The cast drops the fraction digits that std::to_string prints for floating-point values: 320
    // by 480 reads "320x480".
    paneJournal().push_back("ChildPane initForContentSize " + std::to_string(static_cast<int>(size.width)) + "x" +
                            std::to_string(static_cast<int>(size.height)));
    return result;
}

std::shared_ptr<UIView> OwnTablePane::view()
{
    if (!table_) {
        table_ = std::make_shared<UITableView>(CGRectNull, UITableViewStyleGrouped);
        // The qualified call is needed: the new variable is already in scope in its own
        // initializer and would hide the inherited self().
        auto self = std::dynamic_pointer_cast<OwnTablePane>(PSListController::self());
        table_->setDataSource(self);
        table_->setDelegate(self);
    }
    return table_;
}

std::shared_ptr<UITableViewCell> OwnTablePane::cellForRowAtIndexPath(UITableView&, NSIndexPath indexPath)
{
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
    // Row 0 is "First"; with two rows reported, the other index is 1.
    cell->textLabel()->setText(indexPath.row() == 0 ? "First" : "Second");
    return cell;
}
