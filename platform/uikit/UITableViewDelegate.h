#pragma once

#include <memory>
#include <optional>

#include <coregraphics/CGGeometry.h>
#include <uikit/NSIndexPath.h>
#include <uikit/UIScrollViewDelegate.h>
#include <uikit/UITableViewTypes.h>

class UITableView;
class UITableViewCell;
class UIView;

// What a table tells and asks its delegate; every call has the platform's
// default. The delegate is also the table's scroll delegate (a virtual base,
// so a class may take both roles). Held weakly by the table.
class UITableViewDelegate : public virtual UIScrollViewDelegate {
public:
    // UITableViewAutomaticDimension: the table's rowHeight.
    virtual CGFloat heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath)
    {
        return UITableViewAutomaticDimension;
    }
    // UITableViewAutomaticDimension: the table's sectionHeaderHeight (or
    // sectionFooterHeight) where the section has a title or a view; in the
    // plain style nothing where it has neither.
    virtual CGFloat heightForHeaderInSection(UITableView& tableView, int section)
    {
        return UITableViewAutomaticDimension;
    }
    virtual CGFloat heightForFooterInSection(UITableView& tableView, int section)
    {
        return UITableViewAutomaticDimension;
    }
    // Asked when the section's header comes on screen; none: the title, if any.
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, int section) { return nullptr; }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, int section) { return nullptr; }

    virtual void willDisplayCell(UITableView& tableView, UITableViewCell& cell, NSIndexPath indexPath) {}
    // The row to select instead, or none to select nothing.
    virtual std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath)
    {
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {}
};
