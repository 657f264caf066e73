#pragma once

#include <optional>
#include <string>

#include "SettingsStep.h"

class PSRootController;

// Performs steps on the Settings application's pane stack the way a user's
// touches would: on the top pane's table (through its data source, delegate
// and the cells' controls), on the shown alert's buttons, and on the back
// button. Knows panes only as tables of rows, so a pane that shows a table
// of its own is reachable like one of rows. An alert is modal: while one
// shows, only its buttons can be tapped. A step that cannot be done (no such
// row, a row of another kind, a value its control cannot take) is checked
// before anything is touched, so it changes and stores nothing. Main thread only.
class SettingsStepRunner {
public:
    explicit SettingsStepRunner(PSRootController& root) : root_(root) {}

    // None when done; else the one line that says why it cannot be done.
    std::optional<std::string> perform(const SettingsStep& step);

private:
    std::optional<std::string> tap(const SettingsStep& step);
    std::optional<std::string> set(const SettingsStep& step, bool switchesOnly);
    std::optional<std::string> choose(const SettingsStep& step);
    std::optional<std::string> back(const SettingsStep& step);

    PSRootController& root_;
};
