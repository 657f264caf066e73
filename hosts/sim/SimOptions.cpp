/*
 * Reads the command line in one pass and sorts each option by who understands it. The window's own
 * are checked and stored here; the lock screen's are gathered and handed to its parser, and those
 * among them that describe the device also go to the settings parser. Rules that span two options
 * wait until the loop is over, because options may come in either order. Everything is built in a
 * local object and moved into the result at the very end, so a result carries options, an error or
 * the help flag, not a mixture.
 */
#include "SimOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/CommandLineReader.h"
#include "common/OneLineText.h"

namespace {

// Faster only skips whole days between two frames.
constexpr double kFastestSpeed = 86400;

// The whole text must be a finite number: "60" gives 60, while "60x", "+60" and an empty text give
// none. from_chars ignores the locale, so the decimal sign is a point everywhere; it does accept
// "inf" and "nan", which the isfinite test turns away.
std::optional<double> decimal(const std::string& text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

SimOptions::ParseResult SimOptions::parse(const std::vector<std::string>& arguments)
{
    ParseResult result;
    SimOptions options;
    // Returns a copy of the result with the error set and options still none. Messages can quote
    // what the person typed, so each passes through oneLineText.
    auto fail = [&](const std::string& message) {
        result.error = oneLineText(message);
        return result;
    };
    // An option of the lock screen has to be named here to reach its parser; otherwise the loop
    // reports it as unknown.
    static const std::vector<std::string> lockScreenOptions = {"--root",     "--calendars", "--at",
                                                               "--timezone", "--locale",    "--screen"};
    std::vector<std::string> forwarded;
    std::vector<std::string> forDevice;
    bool hasClock = false;
    std::optional<double> speed;

    CommandLineReader line(arguments);
    while (line.next()) {
        const std::string& name = line.name();
        // Ends the parse on the spot: arguments after it are not read, but a mistake before it has
        // already been reported.
        if (name == "--help" || name == "-h") {
            result.help = true;
            return result;
        }
        if (name == "--side-by-side") {
            if (line.hasInlineValue())
                return fail(line.takesNoValue());
            options.sideBySide_ = true;
            continue;
        }
        static const std::vector<std::string> ownWithValue = {"--speed", "--scale", "--do", "--screenshot", "--dump"};
        bool ours = std::find(ownWithValue.begin(), ownWithValue.end(), name) != ownWithValue.end();
        bool lockScreens =
            std::find(lockScreenOptions.begin(), lockScreenOptions.end(), name) != lockScreenOptions.end();
        // Settled before the value is read, so a mistyped option is called unknown rather than
        // short of a value.
        if (!ours && !lockScreens)
            return fail(line.unknownOption());
        std::optional<std::string> text = line.value();
        // An empty value counts as a missing one, so the branches below have at least one
        // character to work with.
        if (!text || text->empty())
            return fail(line.needsValue());

        if (lockScreens) {
            // Name and value go on as two separate arguments, ready to be parsed again.
            forwarded.push_back(name);
            forwarded.push_back(*text);
            // The same pair goes to both parsers, which keeps the two screens on one device.
            if (DeviceOptions::takesOption(name)) {
                forDevice.push_back(name);
                forDevice.push_back(*text);
            }
            hasClock = hasClock || name == "--at";
        } else if (name == "--speed") {
            // Zero is refused because SimClock divides by the speed to work out its waits. The top
            // value lets one simulated day pass each second.
            speed = decimal(*text);
            if (!speed || *speed <= 0 || *speed > kFastestSpeed)
                return fail("--speed wants simulated seconds a second above 0 and at most 86400, such as 60, not \"" +
                            *text + "\"");
        } else if (name == "--scale") {
            if (*text != "1" && *text != "2" && *text != "3")
                return fail("--scale wants 1, 2 or 3, not \"" + *text + "\"");
            // The test above leaves a single digit, so taking away '0' gives the number: '3'
            // becomes 3. Texts such as "02" or "2.0" have been refused.
            options.scale_ = (*text)[0] - '0';
            options.scaleGiven_ = true;
        } else if (name == "--do") {
            // Kept as typed and not checked here, so a faulty step passes the parse. Repeated
            // steps add up, whereas a repeated --screenshot or --dump replaces the earlier path.
            options.steps_.push_back(*text);
        } else if (name == "--screenshot") {
            options.screenshotPath_ = *text;
        } else if (name == "--dump") {
            options.dumpPath_ = *text;
        }
    }
    // Only known after the loop, as --speed may stand before --at. The optional tells a given
    // speed from the default, so even "--speed 1" is refused without --at.
    if (speed && !hasClock)
        return fail("--speed needs --at: the real clock runs at its own pace");
    options.speed_ = speed.value_or(1);

    // Runs even when nothing was forwarded, so that the parser supplies its own defaults. If both
    // parsers would fail, the lock screen's message is the one shown.
    LockScreenOptions::ParseResult lockScreen = LockScreenOptions::parse(forwarded);
    if (!lockScreen.options)
        return fail(lockScreen.error);
    options.lockScreen_ = std::move(*lockScreen.options);
    SettingsOptions::ParseResult settings = SettingsOptions::parse(forDevice);
    if (!settings.options)
        return fail(settings.error);
    options.settings_ = std::move(*settings.options);
    result.options = std::move(options);
    return result;
}

std::string SimOptions::usage()
{
    // The device's options describe themselves through DeviceOptions::usage(), spliced between two
    // raw strings that print exactly as typed, columns included. The limits and names in the text
    // are not tied to parse(), so a change there needs the same change here.
    return R"(usage: dayvane-sim [OPTION]...
Shows the device in a window: the lock screen with the Dayvane list, and the
Settings application with the Dayvane settings.

)" + DeviceOptions::usage() +
           R"(  --at TIME           run on a simulated clock from TIME, ISO 8601: 2026-03-11,
                      2026-03-11T10:00, "2026-03-11 10:00:30"; the device's local
                      time unless it carries Z or an offset (+01:00); default:
                      the real clock
  --speed N           with --at: let N simulated seconds pass each second (60: an hour a minute)
  --scale N           pixels a point: 1, 2 or 3 (default: 2 where the window then
                      fits the display's usable height, else 1)
  --side-by-side      show the lock screen and the Settings application at once
  --do STEP           a step taken before the window is handed over, in the order given:
                        scroll N           scroll the list N points (negative: back up)
                        keypad             bring in the passcode keypad, or take it away
                        relock             unlock and lock (the list is built again from the settings)
                        screen lock|settings   show that screen
                      and the steps of dayvane-settings, on the Settings application:
                        tap NAME, set NAME VALUE, choose NAME CHOICE, back, switch NAME on|off,
                        dismiss
  --screenshot FILE   after the steps, write what the window shows as PNG and close
  --dump FILE         after the steps, write the shown screen's view tree as JSON and close
                      (- for standard output)
  --help              this text
In the window: K brings in or takes away the keypad (as the button on the unlock bar
does), L unlocks and locks, Tab switches the screen, the wheel and the mouse scroll,
Backspace or Escape goes back in the Settings application.
)";
}
