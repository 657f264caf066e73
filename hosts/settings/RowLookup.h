#pragma once

#include <string>

#include "PaneTable.h"

class PSListController;

// Finds the row a step names on the top pane: by identifier; by GROUP/LABEL
// (the group's header or identifier, then the row's label or identifier);
// else by label when one row alone has it. A label that several rows share
// is refused with their identifiers, and a row the pane hides is said to be
// hidden, with the switch that hides it where the pane shows one.
class RowLookup {
public:
    // `pane` is the top pane (none for a screen without one); both are read only.
    RowLookup(const PaneTable& table, PSListController* pane) : table_(table), pane_(pane) {}

    struct Found {
        const PaneTable::Row* row = nullptr;  // none: `why` says why
        std::string why;
    };
    Found find(const std::string& name) const;

private:
    std::string groupIdentifier(const PaneTable::Row& row) const;
    std::string hiddenReason(const std::string& name) const;

    const PaneTable& table_;
    PSListController* pane_;
};
