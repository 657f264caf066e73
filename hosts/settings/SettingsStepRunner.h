#pragma once

#include <optional>
#include <string>
#include <vector>

#include <preferences/PSListController.h>

#include "SettingsStep.h"

class PSRootController;

// Performs steps on the Settings application's pane stack the way a user's
// touches would: on the top pane's table (through its data source, delegate
// and the cells' controls), on the shown alert's buttons, and on the back
// button. Knows panes only as tables of rows, so a pane that shows a table
// of its own is reachable like one of rows. An alert is modal: while one
// shows, only its buttons can be tapped. A step that cannot be done (no such
// row, a row of another kind, a value its control cannot take) is checked
// before anything is touched, so it changes and stores nothing. A step whose
// value the settings host could not store is undone on the screen, so that
// the pane shows what is stored. Main thread only.
class SettingsStepRunner {
public:
    explicit SettingsStepRunner(PSRootController& root) : root_(root) {}

    struct Result {
        enum class Outcome { Done, Refused, NotStored };
        Outcome outcome = Outcome::Done;
        std::string message;  // Refused: the one line saying why
        // NotStored: the stores that failed, the first first
        std::vector<PSListController::StoreFailure> failures;
    };
    Result perform(const SettingsStep& step);

private:
    Result tap(const SettingsStep& step);
    Result set(const SettingsStep& step, bool switchesOnly);
    Result choose(const SettingsStep& step);
    Result back(const SettingsStep& step);
    Result dismiss();

    PSRootController& root_;
};
