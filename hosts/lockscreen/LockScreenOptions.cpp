/*
 * Turns the command line into checked settings for a lock screen run, or into a single error line.
 * parse() walks the arguments once, stores plain values as it meets them and queues run, keypad
 * and relock steps in the order given. Rules that tie several options together wait until after
 * the loop, because options may come in any order. followSeconds() and listFrame() later derive
 * their answers from the stored values, the first relying on what parse() has let through.
 */
#include "LockScreenOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

#include <springboard/SBAwayView.h>
#include <uikit/UIViewRenderer.h>

#include "common/CommandLineReader.h"
#include "common/OneLineText.h"

namespace {

// Longer runs only repeat the same days; longer relock series only take time.
constexpr double kLongestRun = 400.0 * 86400;
constexpr long kMostRelocks = 1000000;
constexpr double kSmallestScale = 0.5;
constexpr double kLargestScale = 4;

// Prints a number without needless zeros for messages: 2 becomes "2.000000", then "2.", then "2",
// while 0.5 stays "0.5". The zeros of 400 survive, because the trimming stops at the decimal
// point.
std::string fmtSize(double points)
{
    std::string text = std::to_string(points);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// The whole text must be a number: "2x", " 2", "+2" and an empty text give none, and so do
// infinity, NaN and values out of range. The decimal sign is a point in every locale.
std::optional<double> decimal(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "24h", "90m", "30s", "250ms", "1h30m", "1.5d"; a bare number is seconds.
std::optional<double> duration(const std::string& text)
{
    // "ms" has to stand before "m" in the alternatives. Otherwise "250ms" would match as 250
    // minutes and leave a stray "s".
    static const std::regex part("([0-9]+(?:\\.[0-9]+)?)(ms|s|m|h|d)?");
    if (text.empty())
        return std::nullopt;
    double seconds = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::smatch match;
        std::string rest = text.substr(position);
        // match_continuous ties the match to the start of the rest. Without it the search would
        // skip over unknown characters and accept a text such as "x5m".
        if (!std::regex_search(rest, match, part, std::regex_constants::match_continuous) || match.length(0) == 0)
            return std::nullopt;
        std::optional<double> amount = decimal(match.str(1));
        if (!amount)
            return std::nullopt;
        std::string unit = match.str(2);
        if (unit.empty() && position + match.length(0) != text.size())
            return std::nullopt;  // "10 5m": only the last part may go without a unit
        double scale = unit == "ms" ? 0.001 : unit == "m" ? 60 : unit == "h" ? 3600 : unit == "d" ? 86400 : 1;
        // The parts add up, in whatever order they come: "1h30m" is 3600 + 1800 = 5400 seconds,
        // and "1h30" is 3630, since its last part counts as seconds.
        seconds += *amount * scale;
        position += static_cast<std::size_t>(match.length(0));
    }
    return seconds;
}

// "X,Y,W,H" in points.
std::optional<CGRect> rectangle(const std::string& text)
{
    std::vector<double> numbers;
    std::size_t start = 0;
    // Reading goes on to a fifth number at most, which is enough to tell that there are too many.
    // An empty field, as in "1,,3,4" or after a trailing comma, fails as a number.
    while (numbers.size() < 5) {
        std::size_t comma = text.find(',', start);
        std::optional<double> number = decimal(
            std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The origin may be negative here; parse() checks it against the screen once the screen's size
    // is settled.
    if (numbers.size() != 4 || numbers[2] < 1 || numbers[3] < 1)
        return std::nullopt;
    return CGRectMake(static_cast<CGFloat>(numbers[0]), static_cast<CGFloat>(numbers[1]),
                      static_cast<CGFloat>(numbers[2]), static_cast<CGFloat>(numbers[3]));
}

// Takes a whole decimal number with nothing after it, and gives none on overflow. A negative
// number passes, so the caller has to check the range.
std::optional<long> count(const std::string& text)
{
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The picture's pixels must fit what the renderer draws; the line with the
// largest screen that does at this scale.
std::optional<std::string> checkPictureSize(const LockScreenOptions& options)
{
    // Without a picture the scale and the screen's size are not limited here.
    if (!options.pngPath())
        return std::nullopt;
    const double largest = UIViewRenderer::kMaximumPixels;
    if (options.screenWidth() * options.scale() <= largest && options.screenHeight() * options.scale() <= largest)
        return std::nullopt;
    // Rounded down, so that the suggested size fits: with the 16384 pixels named in the usage
    // text, scale 4 allows 4096 points and scale 3 allows 5461.
    const double points = std::floor(largest / options.scale());
    return "--screen " + fmtSize(options.screenWidth()) + "x" + fmtSize(options.screenHeight()) + " at --scale " +
           fmtSize(options.scale()) + " is more than " + fmtSize(largest) +
           " pixels wide or high, the largest picture: at this scale the screen can be at most " + fmtSize(points) +
           "x" + fmtSize(points) + " points";
}

}  // namespace

LockScreenOptions::ParseResult LockScreenOptions::parse(const std::vector<std::string>& arguments,
                                                        const char* runtimeFolder)
{
    ParseResult result;
    LockScreenOptions options;
    auto fail = [&](const std::string& message) {
        // Every failure leaves through here, before result.options is filled, so a caller never
        // gets half-read options along with an error.
        result.error = oneLineText(message);
        return result;
    };

    CommandLineReader line(arguments);
    while (line.next()) {
        const std::string& name = line.name();
        // Help ends the reading at once: later arguments are not looked at, but a mistake before
        // it is still reported.
        if (name == "--help" || name == "-h") {
            result.help = true;
            return result;
        }
        if (name == "--text" || name == "--stats" || name == "--follow" || name == "--no-clock" ||
            name == "--transparent") {
            // A flag given a value is refused, so that a value the user expects to matter is not
            // silently dropped.
            if (line.hasInlineValue())
                return fail(line.takesNoValue());
            if (name == "--text")
                options.text_ = true;
            else if (name == "--stats")
                options.stats_ = true;
            else if (name == "--follow")
                options.follow_ = true;
            else if (name == "--no-clock")
                options.clock_ = false;
            else
                options.transparent_ = true;
            continue;
        }
        // A picture without a file goes to the default place.
        if (name == "--png" && !line.hasInlineValue() && !line.valueFollows()) {
            // Only an absolute folder will do, as a relative one would depend on the working
            // folder. With /run/user/1000 the picture goes to
            // /run/user/1000/dayvane/lockscreen.png. This has to come before the general step
            // below, which refuses an option without a value.
            if (!runtimeFolder || runtimeFolder[0] != '/')
                return fail("--png names no file and XDG_RUNTIME_DIR is not set; give --png FILE");
            options.pngPath_ = (std::filesystem::path(runtimeFolder) / "dayvane/lockscreen.png").string();
            options.pngPathIsDefault_ = true;
            continue;
        }
        static const std::vector<std::string> withValue = {
            "--root", "--calendars", "--at",     "--timezone", "--locale", "--screen",    "--png",
            "--dump", "--run",       "--keypad", "--relock",   "--scale",  "--list-frame"};
        // The name is checked before the value is read, so that a misspelt option at the end is
        // reported as unknown and not as lacking a value. A new option with a value needs an entry
        // in this list as well as a branch below.
        if (std::find(withValue.begin(), withValue.end(), name) == withValue.end())
            return fail(line.unknownOption());
        std::optional<std::string> text = line.value();
        // An empty value counts as a missing one, so the branches below can rely on at least one
        // character.
        if (!text || text->empty())
            return fail(line.needsValue());

        // The device's options are asked first; a name they take does not reach the branches
        // below.
        if (DeviceOptions::takesOption(name)) {
            if (std::optional<std::string> error = options.device_.parse(name, *text))
                return fail(*error);
        } else if (name == "--at") {
            options.at_ = IsoMoment::parse(*text);
            if (!options.at_)
                return fail("--at wants an ISO 8601 time such as 2026-03-11T10:00 or 2026-03-11T10:00+01:00, not \"" +
                            *text + "\"");
        } else if (name == "--png") {
            options.pngPath_ = *text;
            // The last --png wins, so a named file also undoes the default mark left by an earlier
            // bare --png.
            options.pngPathIsDefault_ = false;
        } else if (name == "--dump") {
            options.dumpPath_ = *text;
        } else if (name == "--run") {
            std::optional<double> seconds = duration(*text);
            // The limit itself is allowed: 400d is 34560000 seconds. Zero is allowed too.
            if (!seconds || *seconds > kLongestRun)
                return fail("--run wants a duration of at most 400 days such as 24h, 90m, 30s or 1h30m, not \"" +
                            *text + "\"");
            // Steps are queued, not merged, so repeated --run options stay separate and keep their
            // place among the keypad and relock steps.
            options.actions_.push_back({LockScreenAction::Kind::Run, 0, *seconds});
        } else if (name == "--keypad") {
            if (*text != "show" && *text != "hide")
                return fail("--keypad wants show or hide, not \"" + *text + "\"");
            options.actions_.push_back(
                {*text == "show" ? LockScreenAction::Kind::ShowKeypad : LockScreenAction::Kind::HideKeypad, 0, 0});
        } else if (name == "--relock") {
            std::optional<long> times = count(*text);
            if (!times || *times < 0 || *times > kMostRelocks)
                return fail("--relock wants a count from 0 to 1000000, not \"" + *text + "\"");
            options.actions_.push_back({LockScreenAction::Kind::Relock, *times, 0});
        } else if (name == "--scale") {
            std::optional<double> scale = decimal(*text);
            if (!scale || *scale < kSmallestScale || *scale > kLargestScale)
                return fail("--scale wants pixels a point from 0.5 to 4, such as 1 or 2, not \"" + *text + "\"");
            options.scale_ = *scale;
        } else if (name == "--list-frame") {
            options.listFrame_ = rectangle(*text);
            if (!options.listFrame_)
                return fail("--list-frame wants X,Y,WIDTH,HEIGHT in points, such as 1480,96,400,888, not \"" + *text +
                            "\"");
        }
    }
    // Checked after the loop because --screen may follow --list-frame. Touching the edge is
    // allowed: 1480 + 400 = 1880 fits a screen 1920 points wide, and so would 1520 + 400.
    if (const std::optional<CGRect>& frame = options.listFrame_) {
        if (frame->origin.x < 0 || frame->origin.y < 0 || frame->origin.x + frame->size.width > options.screenWidth() ||
            frame->origin.y + frame->size.height > options.screenHeight())
            return fail("--list-frame must lie on the screen of " + fmtSize(options.screenWidth()) + "x" +
                        fmtSize(options.screenHeight()) + " points");
    }
    // Picture bytes and text cannot share one stream. This looks at --text as the user gave it;
    // the default set further down does not apply when there is a picture.
    if (options.pngPath_ == "-" && (options.text_ || options.dumpPath_ == "-" || options.stats_))
        return fail("--png - takes standard output, which --text, --dump - and --stats want too");
    if (options.pngPath_ == "-" && options.follow_)
        return fail("--follow writes the picture again at every change; give --png a file");
    // A run that asks for no output shows the list, which is what it is for.
    if (!options.pngPath_ && !options.dumpPath_ && !options.stats_)
        options.text_ = true;
    // Needs the final screen size and scale, so it also waits for the end of the loop.
    if (std::optional<std::string> error = checkPictureSize(options))
        return fail(*error);
    // Only a warning, since the rest of the lock screen can still be drawn. With bars of 96 points
    // each, a screen 192 points high or less is warned about; a list frame of the user's own
    // avoids the question.
    if (!options.listFrame_ && options.screenHeight() <= SBAwayView::topBarHeight + SBAwayView::bottomBarHeight)
        result.warning = "--screen " + fmtSize(options.screenWidth()) + "x" + fmtSize(options.screenHeight()) +
                         " leaves the list no room between the bars (" +
                         fmtSize(SBAwayView::topBarHeight + SBAwayView::bottomBarHeight) +
                         " points high together); give a higher --screen, or --list-frame";
    if (options.follow_) {
        const auto runs =
            std::count_if(options.actions_.begin(), options.actions_.end(),
                          [](const LockScreenAction& action) { return action.kind == LockScreenAction::Kind::Run; });
        // Any step that is not a run makes the two numbers differ. Together with the next check
        // this leaves --follow with either no step or exactly one run, which followSeconds()
        // depends on.
        if (runs != static_cast<long>(options.actions_.size()))
            return fail("--follow takes no --keypad or --relock");
        if (runs > 1)
            return fail("--follow takes at most one --run");
    }
    result.options = std::move(options);
    return result;
}

// Meant for options parsed with --follow, where the last step is the only one and is a run. None
// means that no end was set, and the follower then runs until it is stopped.
std::optional<double> LockScreenOptions::followSeconds() const
{
    if (actions_.empty())
        return std::nullopt;
    return actions_.back().seconds;
}

std::optional<CGRect> LockScreenOptions::listFrame() const
{
    // A frame given by the user wins at any screen size; parse() has already checked that it lies
    // on the screen.
    if (listFrame_)
        return listFrame_;
    const double width = screenWidth();
    const double height = screenHeight();
    const double top = SBAwayView::topBarHeight;
    const double bottom = SBAwayView::bottomBarHeight;
    // A screen with no room between the bars keeps the lock screen's own area.
    if (width < 2 * kColumnWidth || height <= top + bottom)
        return std::nullopt;
    // The column keeps its margin from the right edge and fills the height between the bars: on a
    // screen 1080 points high with 96-point bars it is 1080 - 96 - 96 = 888 points high.
    return CGRectMake(static_cast<CGFloat>(width - kColumnWidth - kColumnMargin), static_cast<CGFloat>(top),
                      static_cast<CGFloat>(kColumnWidth), static_cast<CGFloat>(height - top - bottom));
}

// The device options' own help is set between the two literal parts. The limits in the text, such
// as the scale range, the 16384 pixels and the 400-point column, are written out by hand, so they
// have to be changed along with the constants they repeat.
std::string LockScreenOptions::usage()
{
    return R"(usage: dayvane-lockscreen [OPTION]...
Shows the lock screen of a device with the Dayvane list in its middle. Without
--png, --dump or --stats it prints the list as text, as with --text.

)" + DeviceOptions::usage() +
           R"(  --at TIME           run on a simulated clock from TIME, ISO 8601: 2026-03-11,
                      2026-03-11T10:00, "2026-03-11 10:00:30"; the device's local
                      time unless it carries Z or an offset (+01:00); default:
                      the real clock
  --png [FILE]        draw the lock screen into FILE (- for standard output;
                      default: $XDG_RUNTIME_DIR/dayvane/lockscreen.png)
  --scale N           pixels a point in the picture, 0.5 to 4 (default 2); a
                      picture is at most 16384 pixels wide and high
  --dump FILE         write the view tree as JSON into FILE (- for standard output)
  --text              print the list as text
  --stats             print the live views and pending timers, before and after teardown
  --list-frame X,Y,W,H  place the list there, in points (default: the middle area
                      between the 96-point bars; on a screen 800 points wide or
                      more, a 400-point column at the right between the bars)
  --no-clock          leave the clock and the date out of the picture
  --transparent       draw nothing but the list (and the clock): no wallpaper, no bars
  --follow            keep the outputs current until stopped (SIGINT, SIGTERM):
                      written again at every refresh of the list, at every change
                      of the calendars or the preferences, and each minute for
                      the clock; --run DURATION ends it after DURATION
  --help              this text
Before the picture, in the order given:
  --run DURATION      let the run loop run (24h, 90m, 30s, 1h30m; instantly with --at)
  --keypad show|hide  bring in the passcode keypad (hide: then take it away)
  --relock N          unlock and lock N times
)";
}
