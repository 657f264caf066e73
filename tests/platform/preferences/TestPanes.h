#pragma once

#include <memory>
#include <string>
#include <vector>

#include <foundation/PlistValue.h>
#include <preferences/PSListController.h>
#include <uikit/UITableViewDataSource.h>
#include <uikit/UITableViewDelegate.h>

class UITableView;

// What the test panes were told, in order: "viewWillAppear", "set limit 5",
// "~ChildPane"... Cleared by each fixture.
std::vector<std::string>& paneJournal();

// A pane with bound operations, registered as "RecordingPane": setter
// "setLimit:specifier:" (stores the value and records it), getter
// "limitText:" ("limit N"), action "reset:".
class RecordingPane : public PSListController {
public:
    void viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source) override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void setLimit(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier);
    PlistValue limitText(const std::shared_ptr<PSSpecifier>& specifier);
    void reset(const std::shared_ptr<PSSpecifier>& specifier);

    int getterCalls = 0;
};

// Opened by link rows; "ChildPane". Records its init and its teardown.
class ChildPane : public RecordingPane {
public:
    ~ChildPane() override;
    std::shared_ptr<PSListController> initForContentSize(CGSize size) override;
};

// Shows a table of its own, one section with two rows; "OwnTablePane".
class OwnTablePane : public PSListController, public UITableViewDataSource, public UITableViewDelegate {
public:
    std::shared_ptr<UIView> view() override;
    int numberOfRowsInSection(UITableView& tableView, int section) override { return 2; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

private:
    std::shared_ptr<UITableView> table_;
};
