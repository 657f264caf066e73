#pragma once

#include <memory>
#include <optional>
#include <string>

#include <uikit/NSIndexPath.h>

class UITableView;
class UITableViewCell;

// What a table asks for its content. The first two are required; the others
// have the platform's defaults (one section, no titles). Held weakly by the table.
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;

    virtual int numberOfRowsInSection(UITableView& tableView, int section) = 0;
    // Asked only for rows that come on screen. None is a fault of the data
    // source: the table logs it and shows an empty cell.
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) = 0;

    virtual int numberOfSectionsInTableView(UITableView& tableView) { return 1; }
    virtual std::optional<std::string> titleForHeaderInSection(UITableView& tableView, int section)
    {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(UITableView& tableView, int section)
    {
        return std::nullopt;
    }
};
