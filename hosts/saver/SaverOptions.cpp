/*
 * Splits the command line in two: the window to draw in is settled here, and the rest is collected
 * in a new argument list for LockScreenOptions::parse. The first bad argument ends the parse with
 * an error, and a result holds options only when both parsers accepted their part. The window is
 * chosen after the loop, so the order of the window options among the others does not matter.
 */
#include "SaverOptions.h"

#include <algorithm>
#include <charconv>

#include "common/CommandLineReader.h"
#include "common/OneLineText.h"

namespace {

// Any list frame the parser sees must lie on this screen: the real one is
// the window's, known only once the display is open.
constexpr const char* kLargestScreen = "8192x8192";

}  // namespace

// from_chars takes no "0x" itself, so the prefix is cut off and picks base 16: "0x4a00003" is read
// as "4a00003", giving 77594627. A bare "0x" keeps base 10, stops at the "x" and is refused.
std::optional<std::uint32_t> SaverOptions::parseWindowId(const std::string& text)
{
    std::string_view digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The whole text must be used up, so "12ab" fails, as do a sign, a space and a number over 32
    // bits. Zero is refused because it is no window's id in X.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value == 0)
        return std::nullopt;
    return value;
}

SaverOptions::ParseResult SaverOptions::parse(const std::vector<std::string>& arguments, const char* environmentWindow)
{
    ParseResult result;
    SaverOptions options;
    // Returns a copy of `result` whose options are still empty; these are set only at the very
    // end.
    auto fail = [&](const std::string& message) {
        result.error = oneLineText(message);
        return result;
    };
    // An option with a value must be listed here to be passed on; else it is refused as unknown.
    static const std::vector<std::string> forwardedWithValue = {"--root",   "--calendars",  "--timezone",
                                                                "--locale", "--list-frame", "--scale"};
    // The defaults stand at the front, so a --scale from the command line comes after this one in
    // the list.
    std::vector<std::string> forwarded = {"--screen", kLargestScreen, "--scale", "1"};
    std::optional<std::uint32_t> givenWindow;
    bool root = false;

    CommandLineReader line(arguments);
    while (line.next()) {
        const std::string& name = line.name();
        if (name == "--help" || name == "-h") {
            result.help = true;
            return result;
        }
        // xscreensaver passes -root as --root: without a folder it is the root window.
        const bool bareRoot = name == "--root" && !line.hasInlineValue() && !line.valueFollows();
        // "--root DIR" does not come in here: it has a value and is forwarded below as the device
        // folder. A bare "--root" or "-root" only sets the flag and is not forwarded, as the other
        // parser knows nothing of the window.
        if (bareRoot || name == "-root" || name == "--no-clock" || name == "--transparent") {
            if (line.hasInlineValue())
                return fail(line.takesNoValue());
            if (bareRoot || name == "-root")
                root = true;
            else
                forwarded.push_back(name);
            continue;
        }
        const bool windowOption = name == "--window-id" || name == "-window-id";
        if (!windowOption &&
            std::find(forwardedWithValue.begin(), forwardedWithValue.end(), name) == forwardedWithValue.end())
            return fail(line.unknownOption());
        std::optional<std::string> text = line.value();
        if (!text || text->empty())
            return fail(line.needsValue());
        if (windowOption) {
            // A repeated option replaces the earlier id, but each one must be valid, or the parse
            // ends here.
            givenWindow = parseWindowId(*text);
            if (!givenWindow)
                return fail(name + " wants a window's id, in hex (0x4a00003) or decimal, not \"" + *text + "\"");
            continue;
        }
        forwarded.push_back(name);
        forwarded.push_back(*text);
    }
    // The environment is looked at only when no option gave a window, so a bad value there does no
    // harm beside --window-id. An empty value counts as not set.
    if (!givenWindow && environmentWindow && environmentWindow[0] != '\0') {
        givenWindow = parseWindowId(environmentWindow);
        if (!givenWindow)
            return fail(std::string("XSCREENSAVER_WINDOW names no window: \"") + environmentWindow + "\"");
    }
    // A window by id wins over -root, even when both are given; with neither, target_ keeps its
    // default, OwnWindow.
    if (givenWindow) {
        options.target_ = Target::GivenWindow;
        options.windowId_ = *givenWindow;
    } else if (root) {
        options.target_ = Target::RootWindow;
    }

    LockScreenOptions::ParseResult lockScreen = LockScreenOptions::parse(forwarded);
    if (!lockScreen.options)
        return fail(lockScreen.error);
    options.lockScreen_ = std::move(*lockScreen.options);
    result.options = std::move(options);
    return result;
}

// Kept by hand beside parse(): an option added there needs its line here.
std::string SaverOptions::usage()
{
    return R"(usage: dayvane-saver [OPTION]...
Draws the lock screen's Dayvane list, kept current, into a window: a screen
locker's (xsecurelock's saver module, xscreensaver's hack), the root window,
or a window of its own. It reads no input.

  --window-id ID      draw in the window ID (hex 0x4a00003 or decimal; also
                      -window-id); else in $XSCREENSAVER_WINDOW when it is set
  -root               draw in the root window (also --root without a folder)
  --root DIR          the device folder (default: $XDG_DATA_HOME/dayvane/device,
                      else ~/.local/share/dayvane/device)
  --timezone NAME     the device's time zone (Europe/Berlin)
  --locale NAME       the device's locale (en_US, de_DE)
  --calendars PATH    read the calendars from PATH: a folder (.ics files, vdir
                      folders) or one .ics file; give it again for more sources
  --scale N           pixels a point (default 1: the window's pixels are the
                      screen's points)
  --list-frame X,Y,W,H  place the list there, in points (default: on a screen 800
                      points wide or more, a 400-point column at the right)
  --no-clock          leave the clock and the date out
  --transparent       draw nothing but the list (and the clock), over black
SIGTERM or SIGINT ends it (status 0); SIGUSR1 draws the window again.
)";
}
