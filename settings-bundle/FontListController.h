#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <coregraphics/CGGeometry.h>
#include <preferences/PSSpecifier.h>
#include <uikit/NSIndexPath.h>
#include <uikit/UITableViewDataSource.h>
#include <uikit/UITableViewDelegate.h>

#include "settings-bundle/LocalizedListController.h"

class UIColor;
class UITableView;
class UITableViewCell;
class UIView;

namespace dayvane {

// The font list pane, opened from a font row of the appearance pane. Shows
// its own grouped table instead of rows of a resource: one row a font of
// FontNameConverter, by display name, drawn in that font (or in the default
// label font where the device lacks it), the stored font checked. A tap
// stores that row's font name at once through the row that opened the
// pane, under whatever key it names. Main thread only.
class FontListController : public LocalizedListController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr std::string_view className = "FontListController";
    static constexpr std::string_view kReuseIdentifier = "FontsRow";

    // With a null rectangle for the table: the host sizes it.
    std::shared_ptr<PSListController> init() override;
    std::shared_ptr<PSListController> initForContentSize(CGSize size) override;

    // None: the pane shows its own table, not rows of a resource.
    const PSSpecifierArray& specifiers() override;
    // The opening row's "label", translated; empty without one.
    std::string title() const override;
    // The table; none before init.
    std::shared_ptr<UIView> view() override;

    void viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source) override;
    // Checks the stored font afresh, scrolls it to the middle and reloads.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    int numberOfSectionsInTableView(UITableView& tableView) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    CGFloat heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The row that carries the check mark: 0 until first shown, NSNotFound
    // while the stored font is not in the table.
    std::int32_t checkedIndex() const { return _checkedIndex; }
    const std::shared_ptr<UITableView>& tableView() const { return _tableView; }

    // The text colour of the checked row.
    static std::shared_ptr<UIColor> checkedTextColor();

private:
    void internalInit(CGRect rect);
    static void setChecked(UITableViewCell& cell, bool checked);

    std::shared_ptr<UITableView> _tableView;
    std::int32_t _checkedIndex = 0;
};

}  // namespace dayvane
