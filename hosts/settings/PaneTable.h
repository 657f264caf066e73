#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <uikit/NSIndexPath.h>

class UIControl;
class UISlider;
class UISwitch;
class UITableView;
class UITableViewCell;
class UITextField;
class UIView;

// The table a pane shows, read as the user sees it: its sections with their
// header and footer texts, and for every row (also those scrolled off) its
// cell, the identifier and label by which steps name it, and its control.
// Built from the table's own data source, as the table itself would be, so
// a pane that shows a table of its own is read like a pane of rows. Rows a
// pane hides are not in its table and so not here. Valid until the table
// changes. Main thread only.
class PaneTable {
public:
    struct Row {
        NSIndexPath indexPath;
        std::shared_ptr<UITableViewCell> cell;
        // A settings row's identifier; for other cells the label.
        std::string identifier;
        std::string label;  // the first text the cell shows
        std::string detail;  // the other texts, after a blank each
        UIControl* control = nullptr;  // a switch, slider or text field; none for other rows

        UISwitch* toggle() const;
        UISlider* slider() const;
        UITextField* textField() const;
        // A row whose control (or whole cell) takes no touches.
        bool disabled() const;
    };
    struct Section {
        std::optional<std::string> header;
        std::optional<std::string> footer;
        std::vector<Row> rows;
    };

    // The first table in `view` (the view itself or one inside it); none
    // when there is none or it has no data source.
    static std::optional<PaneTable> ofView(UIView& view);

    const std::shared_ptr<UITableView>& table() const { return table_; }
    const std::vector<Section>& sections() const { return sections_; }

    // The first row whose identifier is `name`, else the first whose label
    // is; none when no row has either.
    const Row* find(const std::string& name) const;

private:
    std::shared_ptr<UITableView> table_;
    std::vector<Section> sections_;
};
