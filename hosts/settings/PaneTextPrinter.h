#pragma once

#include <memory>
#include <string>
#include <vector>

class PSRootController;
class UIAlertView;

// The Settings application's screen as text for a terminal: the top pane's
// title (and the pane the back button leads to), then each group of its
// table: the header, one line a row with its shown value (a switch's on or
// off, a slider's number, a text field's text, the value text beside the
// name), " >" for a row that opens something, " ✓" for a checked choice,
// " (disabled)" for a row that takes no touches, the row's identifier in
// brackets where it is not the label, and the footer in parentheses. Then, under "Hidden", the rows the pane hides, each by its
// name and its identifier in parentheses where that differs. Then the
// alerts that show, and the addresses opened since the start.
class PaneTextPrinter {
public:
    static std::string textOf(PSRootController& root, const std::vector<std::shared_ptr<UIAlertView>>& alerts,
                              const std::vector<std::string>& openedAddresses);
};
