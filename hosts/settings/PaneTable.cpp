/*
 * Turns a live table into plain sections and rows that steps and printers can read. ofView looks
 * for a table, lays it out, asks its data source for the texts and cells, and walks each cell's
 * views once to gather label, detail and control. The rows keep their cells alive, and the control
 * is a bare pointer into such a cell, so a Row's control must not outlive its cell.
 */
#include "PaneTable.h"

#include <preferences/PSSpecifier.h>
#include <preferences/PSTableCell.h>
#include <uikit/UILabel.h>
#include <uikit/UISlider.h>
#include <uikit/UISwitch.h>
#include <uikit/UITableView.h>
#include <uikit/UITableViewCell.h>
#include <uikit/UITextField.h>

namespace {

// Tests the view before its subviews and finishes one subview's tree before the next, so an outer
// table wins over one nested in it. The view must not be null.
std::shared_ptr<UITableView> firstTable(const std::shared_ptr<UIView>& view)
{
    if (auto table = std::dynamic_pointer_cast<UITableView>(view))
        return table;
    for (const std::shared_ptr<UIView>& subview : view->subviews()) {
        if (auto table = firstTable(subview))
            return table;
    }
    return nullptr;
}

// Shown labels' texts and the first control, back to front, depth first.
void collect(const UIView& view, std::vector<std::string>& texts, UIControl*& control)
{
    // Leaves out the whole subtree, so neither the text nor the switch inside a hidden view counts
    // for the row.
    if (view.isHidden())
        return;
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        if (!label->text().empty())
            texts.push_back(label->text());
    }
    if (!control) {
        auto* found = dynamic_cast<UIControl*>(const_cast<UIView*>(&view));
        // Other controls, such as a plain button, are passed over, so that they cannot take the
        // place of a switch that comes later in the cell.
        if (dynamic_cast<UISwitch*>(found) || dynamic_cast<UISlider*>(found) || dynamic_cast<UITextField*>(found))
            control = found;
    }
    for (const std::shared_ptr<UIView>& subview : view.subviews())
        collect(*subview, texts, control);
}

}  // namespace

UISwitch* PaneTable::Row::toggle() const
{
    return dynamic_cast<UISwitch*>(control);
}

UISlider* PaneTable::Row::slider() const
{
    return dynamic_cast<UISlider*>(control);
}

UITextField* PaneTable::Row::textField() const
{
    return dynamic_cast<UITextField*>(control);
}

bool PaneTable::Row::disabled() const
{
    // A row without a control can still be disabled through its cell.
    return (control && !control->isEnabled()) || (cell && !cell->isUserInteractionEnabled());
}

std::optional<PaneTable> PaneTable::ofView(UIView& view)
{
    // The search needs shared ownership of the view; for a view that no shared_ptr owns, lock
    // gives null and the result is none.
    std::shared_ptr<UIView> self = view.weak_from_this().lock();
    std::shared_ptr<UITableView> table = self ? firstTable(self) : nullptr;
    std::shared_ptr<UITableViewDataSource> dataSource = table ? table->dataSource() : nullptr;
    if (!dataSource)
        return std::nullopt;
    table->layoutIfNeeded();

    PaneTable result;
    result.table_ = table;
    int sections = dataSource->numberOfSectionsInTableView(*table);
    for (int section = 0; section < sections; ++section) {
        Section shown;
        shown.header = dataSource->titleForHeaderInSection(*table, section);
        shown.footer = dataSource->titleForFooterInSection(*table, section);
        int rows = dataSource->numberOfRowsInSection(*table, section);
        for (int index = 0; index < rows; ++index) {
            Row row;
            row.indexPath = NSIndexPath::indexPathForRow(index, section);
            // The table's own cell while the row is on screen, so that a
            // step acts on what the user sees; else the one its source makes.
            row.cell = table->cellForRowAtIndexPath(row.indexPath);
            if (!row.cell)
                row.cell = dataSource->cellForRowAtIndexPath(*table, row.indexPath);
            // A skipped row leaves no gap, so a row's place in the vector can differ from its
            // index in the table; indexPath keeps the true one.
            if (!row.cell)
                continue;
            row.cell->layoutIfNeeded();
            std::vector<std::string> texts;
            collect(*row.cell, texts, row.control);
            if (!texts.empty())
                row.label = texts.front();
            // Texts "Font", "Helvetica" and "12" give the label "Font" and the detail "Helvetica
            // 12".
            for (std::size_t at = 1; at < texts.size(); ++at)
                row.detail += (at > 1 ? " " : "") + texts[at];
            auto settingsCell = std::dynamic_pointer_cast<PSTableCell>(row.cell);
            std::shared_ptr<PSSpecifier> specifier = settingsCell ? settingsCell->specifier() : nullptr;
            row.identifier = specifier ? specifier->identifier() : row.label;
            shown.rows.push_back(std::move(row));
        }
        result.sections_.push_back(std::move(shown));
    }
    return result;
}

// Runs through all identifiers before any label, so an identifier in the last section beats an
// equal label in the first. The pointer leads into this PaneTable and is good only as long as it
// is.
const PaneTable::Row* PaneTable::find(const std::string& name) const
{
    for (const Section& section : sections_) {
        for (const Row& row : section.rows) {
            if (row.identifier == name)
                return &row;
        }
    }
    for (const Section& section : sections_) {
        for (const Row& row : section.rows) {
            if (row.label == name)
                return &row;
        }
    }
    return nullptr;
}
