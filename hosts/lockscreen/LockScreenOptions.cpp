#include "LockScreenOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

namespace {

// Longer runs only repeat the same days; longer relock series only take time.
constexpr double kLongestRun = 400.0 * 86400;
constexpr long kMostRelocks = 1000000;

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
    static const std::regex part("([0-9]+(?:\\.[0-9]+)?)(ms|s|m|h|d)?");
    if (text.empty())
        return std::nullopt;
    double seconds = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::smatch match;
        std::string rest = text.substr(position);
        if (!std::regex_search(rest, match, part, std::regex_constants::match_continuous) || match.length(0) == 0)
            return std::nullopt;
        std::optional<double> amount = decimal(match.str(1));
        if (!amount)
            return std::nullopt;
        std::string unit = match.str(2);
        if (unit.empty() && position + match.length(0) != text.size())
            return std::nullopt;  // "10 5m": only the last part may go without a unit
        double scale = unit == "ms" ? 0.001 : unit == "m" ? 60 : unit == "h" ? 3600 : unit == "d" ? 86400 : 1;
        seconds += *amount * scale;
        position += static_cast<std::size_t>(match.length(0));
    }
    return seconds;
}

std::optional<long> count(const std::string& text)
{
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

LockScreenOptions::ParseResult LockScreenOptions::parse(const std::vector<std::string>& arguments)
{
    ParseResult result;
    LockScreenOptions options;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    for (std::size_t index = 0; index < arguments.size(); ++index) {
        std::string name = arguments[index];
        std::optional<std::string> inlineValue;
        if (std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (index + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++index];
        };

        if (name == "--help" || name == "-h") {
            result.help = true;
            return result;
        }
        if (name == "--text" || name == "--stats") {
            if (inlineValue)
                return fail(name + " takes no value");
            (name == "--text" ? options.text_ : options.stats_) = true;
            continue;
        }
        static const std::vector<std::string> withValue = {"--root",   "--calendars", "--at",    "--timezone",
                                                           "--locale", "--screen",    "--png",   "--dump",
                                                           "--run",    "--keypad",    "--relock"};
        if (std::find(withValue.begin(), withValue.end(), name) == withValue.end())
            return fail("unknown option " + arguments[index] + " (see --help)");
        std::optional<std::string> text = value();
        if (!text || text->empty())
            return fail(name + " needs a value (see --help)");

        if (DeviceOptions::takesOption(name)) {
            if (std::optional<std::string> error = options.device_.parse(name, *text))
                return fail(*error);
        } else if (name == "--calendars") {
            options.calendars_ = std::filesystem::path(*text);
        } else if (name == "--at") {
            options.at_ = IsoMoment::parse(*text);
            if (!options.at_)
                return fail("--at wants an ISO 8601 time such as 2026-03-11T10:00 or 2026-03-11T10:00+01:00, not \"" +
                            *text + "\"");
        } else if (name == "--png") {
            options.pngPath_ = *text;
        } else if (name == "--dump") {
            options.dumpPath_ = *text;
        } else if (name == "--run") {
            std::optional<double> seconds = duration(*text);
            if (!seconds || *seconds > kLongestRun)
                return fail("--run wants a duration of at most 400 days such as 24h, 90m, 30s or 1h30m, not \"" +
                            *text + "\"");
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
        }
    }
    result.options = std::move(options);
    return result;
}

std::string LockScreenOptions::usage()
{
    return R"(usage: dayvane-lockscreen [OPTION]...
Shows the lock screen of a device with the Dayvane list in its middle.

)" + DeviceOptions::usage() +
           R"(  --calendars DIR     read the calendars from DIR (.ics files, vdir folders)
  --at TIME           run on a simulated clock from TIME (ISO 8601: 2026-03-11T10:00,
                      local time of the device's zone unless an offset is given)
  --png FILE          draw the lock screen at scale 2 into FILE
  --dump FILE         write the view tree as JSON into FILE (- for standard output)
  --text              print the list as text
  --stats             print the live views and pending timers, before and after teardown
Before the picture, in the order given:
  --run DURATION      let the run loop run (24h, 90m, 30s; instantly with --at)
  --keypad show|hide  bring in the passcode keypad (hide: then take it away)
  --relock N          unlock and lock N times
)";
}
