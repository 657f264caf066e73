#pragma once

#include <optional>
#include <string>
#include <string_view>

// One thing the user does in the Settings application, as written after
// --do: a verb and its words, a word in double or single quotes when it
// holds blanks ("Max Interval"); inside double quotes \" and \\ stand for
// themselves.
//   tap NAME              a row that opens something or acts, or an alert's button
//   set NAME VALUE        a switch (on, off), a slider (a number), a text field (a text)
//   choose NAME CHOICE    a list row's choice, by its shown title or its stored value
//   back                  the pane below
//   switch NAME on|off    a switch on a row of a pane's own table
//   dismiss               the alert's cancel button; nothing when no alert shows
// NAME is a row's identifier, its shown label, or GROUP/LABEL with the
// group's header or identifier.
struct SettingsStep {
    enum class Verb { Tap, Set, Choose, Back, Switch, Dismiss };

    Verb verb = Verb::Back;
    std::string row;  // the row's identifier or shown label; empty for back
    std::string value;  // set, choose and switch: the value or the choice
    std::string text;  // the step as written, for messages

    struct Parsed;
    static Parsed parse(std::string_view text);
};

struct SettingsStep::Parsed {
    std::optional<SettingsStep> step;  // none on an error
    std::string error;  // one line, naming the step
};
