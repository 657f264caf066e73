/*
 * Turns the command line into a complete set of options, or into one error line or a request for
 * help. Arguments are read from left to right and the first bad one ends the reading. Values for
 * the device go to DeviceOptions and steps to SettingsStep, so each checks its own form before the
 * session starts.
 */
#include "SettingsOptions.h"

#include <algorithm>

#include "common/CommandLineReader.h"
#include "common/OneLineText.h"

SettingsOptions::ParseResult SettingsOptions::parse(const std::vector<std::string>& arguments)
{
    ParseResult result;
    SettingsOptions options;
    // Leaves result.options empty, which is how a caller tells a failure.
    auto fail = [&](const std::string& message) {
        result.error = oneLineText(message);
        return result;
    };

    CommandLineReader line(arguments);
    while (line.next()) {
        const std::string& name = line.name();
        // Help ends the reading at once: arguments after it are not checked, while an error before
        // it is reported instead.
        if (name == "--help" || name == "-h") {
            result.help = true;
            return result;
        }
        if (name == "--trace" || name == "--json" || name == "--list") {
            // A flag written with a value, as in --json=x, is refused and not quietly accepted.
            if (line.hasInlineValue())
                return fail(line.takesNoValue());
            if (name == "--trace")
                options.trace_ = true;
            else if (name == "--json")
                options.dumpPath_ = "-";
            else
                options.entry_.reset();
            continue;
        }
        // A new option with a value has to be added here and handled in the chain below. Missing
        // here, it is refused as unknown; missing there, its value is read and dropped.
        static const std::vector<std::string> withValue = {
            "--root", "--timezone", "--locale", "--screen", "--calendars", "--do", "--open", "--png", "--dump"};
        // Comes before the value is read, so an unknown option is reported as unknown even when
        // nothing follows it.
        if (std::find(withValue.begin(), withValue.end(), name) == withValue.end())
            return fail(line.unknownOption());
        std::optional<std::string> text = line.value();
        // An empty step is a step, and said to be a bad one.
        if (!text || (text->empty() && name != "--do"))
            return fail(line.needsValue());

        if (DeviceOptions::takesOption(name)) {
            if (std::optional<std::string> error = options.device_.parse(name, *text))
                return fail(*error);
        } else if (name == "--do") {
            SettingsStep::Parsed parsed = SettingsStep::parse(*text);
            if (!parsed.step)
                return fail(parsed.error);
            // The order on the command line is the order in which the session performs the steps.
            options.steps_.push_back(std::move(*parsed.step));
        } else if (name == "--open") {
            options.entry_ = *text;
        } else if (name == "--png") {
            options.pngPath_ = *text;
        } else if (name == "--dump") {
            options.dumpPath_ = *text;
        }
    }
    // Set only after every argument has passed, so a caller never gets half-read options.
    result.options = std::move(options);
    return result;
}

// The device options describe themselves, and their text is spliced in between the two literals.
// The default named for --open repeats the initial value of entry_, so the two have to change
// together.
std::string SettingsOptions::usage()
{
    return R"(usage: dayvane-settings [OPTION]...
Plays the Settings application of a device: opens the Dayvane entry, performs
the steps in order, then prints the pane on top as text.

)" + DeviceOptions::usage() +
           R"(  --open LABEL        the Settings entry opened at start (default: Dayvane)
  --list              open no entry: start at the Settings list
  --do STEP           a step, in the order given (quote names that hold blanks):
                        tap NAME             a link, a button, a list, a choice, an alert's button
                        set NAME VALUE       a switch (on, off), a slider (a number), a text field
                        choose NAME CHOICE   a list's choice, by shown title or stored value
                        back                 the pane below
                        switch NAME on|off   a switch on a row of a pane's own table
                        dismiss              the alert's button; nothing when no alert shows
                      NAME is a row's identifier (shown in brackets), its shown label,
                      or GROUP/LABEL (Titles/Font)
  --trace             print the pane after every step
  --png FILE          draw the screen at scale 2 into FILE
  --dump FILE         write the view tree as JSON into FILE (- for standard output)
  --json              the same as --dump -
  --help              this text
Steps are done one by one, each stored at once. A step that cannot be done
gives one line naming it and exit status 2, and prints nothing; it changes
nothing, and the steps before it stay done (the line says which). A step
whose value cannot be stored gives one line naming the file and why and exit
status 1; the pane is printed as stored.
)";
}
