/*
 * Resolves the name in a step to one shown row, or to a sentence that says why it cannot. A single
 * pass over the table returns at once on an identifier and collects the label and GROUP/LABEL
 * matches, which are weighed afterwards. Only when no shown row fits are the pane's hidden rows
 * searched, so a hidden row never stands in the way of a shown one.
 */
#include "RowLookup.h"

#include <vector>

#include <preferences/PSListController.h>
#include <preferences/PSSpecifier.h>
#include <preferences/PSTableCell.h>

#include "HiddenRows.h"
#include "common/OneLineText.h"

namespace {

std::shared_ptr<PSSpecifier> specifierOf(const PaneTable::Row& row)
{
    auto cell = std::dynamic_pointer_cast<PSTableCell>(row.cell);
    return cell ? cell->specifier() : nullptr;
}

}  // namespace

RowLookup::Found RowLookup::find(const std::string& name) const
{
    std::vector<const PaneTable::Row*> labelled;
    std::vector<const PaneTable::Row*> grouped;
    // Splits at the first slash: "Titles/Font" gives the group "Titles" and the row "Font", and
    // any later slash stays in the row part. The whole name is still tried as an identifier and as
    // a label, so names that hold a slash can be found.
    const std::size_t slash = name.find('/');
    const std::string group = slash == std::string::npos ? std::string() : name.substr(0, slash);
    const std::string inGroup = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    for (const PaneTable::Section& section : table_.sections()) {
        for (const PaneTable::Row& row : section.rows) {
            if (row.identifier == name)
                return {&row, {}};
            if (row.label == name)
                labelled.push_back(&row);
            // A name that starts with a slash has an empty group and cannot match here. A section
            // without a header never equals the group, but its group row's identifier still can.
            if (!group.empty() && (row.label == inGroup || row.identifier == inGroup) &&
                (section.header == group || groupIdentifier(row) == group))
                grouped.push_back(&row);
        }
    }
    // A label equal to the whole name goes before a GROUP/LABEL reading.
    if (labelled.empty() && grouped.size() == 1)
        return {grouped.front(), {}};
    if (labelled.size() == 1)
        return {labelled.front(), {}};
    const std::string where = pane_ ? " on " + quotedText(pane_->title()) : std::string();
    if (labelled.size() > 1 || grouped.size() > 1) {
        // The rows listed are those of the reading that was ambiguous, labels first.
        const std::vector<const PaneTable::Row*>& rows = labelled.size() > 1 ? labelled : grouped;
        std::string identifiers;
        for (const PaneTable::Row* row : rows)
            identifiers += (identifiers.empty() ? "" : ", ") + row->identifier;
        return {nullptr, quotedText(name) + " names " + std::to_string(rows.size()) + " rows" + where +
                             "; name one by its identifier (" + identifiers + ") or as GROUP/LABEL"};
    }
    if (std::string hidden = hiddenReason(name); !hidden.empty())
        return {nullptr, hidden};
    return {nullptr, "no row " + quotedText(name) + (pane_ ? where : std::string(" on the screen"))};
}

// Empty when there is no pane, when the cell has no specifier, or when the group does not begin
// with a group row, as the first rows of a pane may not.
std::string RowLookup::groupIdentifier(const PaneTable::Row& row) const
{
    std::shared_ptr<PSSpecifier> specifier = specifierOf(row);
    int group = 0;
    int at = 0;
    if (!pane_ || !specifier || !pane_->getGroup(group, at, specifier->identifier()))
        return {};
    PSSpecifierArray rows = pane_->specifiersInGroup(group);
    return !rows.empty() && rows.front()->cellType() == PSGroupCell ? rows.front()->identifier() : std::string();
}

std::string RowLookup::hiddenReason(const std::string& name) const
{
    if (!pane_)
        return {};
    std::shared_ptr<PSSpecifier> hidden;
    for (const std::shared_ptr<PSSpecifier>& row : hiddenRowsOf(*pane_)) {
        if (!hidden && (row->identifier() == name || row->name() == name))
            hidden = row;
    }
    if (!hidden)
        return {};
    std::string said = quotedText(name) + " is hidden on " + quotedText(pane_->title());
    // What hides a row is the pane's own rule; the one a person can see is a
    // switch turned off before the row in its group.
    int group = 0;
    int at = 0;
    if (!pane_->getGroup(group, at, hidden->identifier()))
        return said;
    PSSpecifierArray rows = pane_->specifiersInGroup(group);
    std::shared_ptr<PSSpecifier> toggle;
    // Keeps the last switch before the row: with switches at 1 and 3 and the hidden row at 4, the
    // one at 3 is named.
    for (int index = 0; index < at && index < static_cast<int>(rows.size()); ++index) {
        if (rows[static_cast<std::size_t>(index)]->cellType() == PSSwitchCell)
            toggle = rows[static_cast<std::size_t>(index)];
    }
    if (toggle && !pane_->readPreferenceValue(toggle).boolValue())
        return said + " while " + quotedText(toggle->name().value_or(toggle->identifier())) + " is off";
    return said + " by the pane's present settings";
}
