#pragma once

#include <string>

class UIView;

// The list a plug-in's view shows, as text for a terminal: one line a
// section header (its labels' texts), then one line a row, indented, its
// first label (the time) in a column of its own and the others after it.
// The whole list, also the rows scrolled off screen. A table without rows
// gives its header's text ("No Calendar Entries"); a view with no table,
// nothing. Asks the table's own data source and delegate, as the table
// would; knows nothing of the plug-in.
class ListTextPrinter {
public:
    static std::string textOfView(UIView& view);
};
