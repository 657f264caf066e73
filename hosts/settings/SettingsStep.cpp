#include "SettingsStep.h"

#include <vector>

#include "common/OneLineText.h"

namespace {

struct Words {
    std::vector<std::string> words;
    std::string error;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

Words split(std::string_view text)
{
    Words result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (isBlank(text[at])) {
            ++at;
            continue;
        }
        std::string word;
        // A word runs to the next blank outside quotes; quotes may stand
        // anywhere in it, as in a shell.
        while (at < text.size() && !isBlank(text[at])) {
            char c = text[at];
            if (c != '"' && c != '\'') {
                word += c;
                ++at;
                continue;
            }
            std::size_t close = at + 1;
            while (close < text.size() && text[close] != c) {
                if (c == '"' && text[close] == '\\' && close + 1 < text.size() &&
                    (text[close + 1] == '"' || text[close + 1] == '\\'))
                    ++close;
                word += text[close];
                ++close;
            }
            if (close >= text.size()) {
                result.error = std::string("a ") + (c == '"' ? "double" : "single") + " quote is not closed";
                return result;
            }
            at = close + 1;
        }
        result.words.push_back(std::move(word));
    }
    return result;
}

}  // namespace

SettingsStep::Parsed SettingsStep::parse(std::string_view text)
{
    Parsed parsed;
    auto fail = [&](const std::string& why) {
        parsed.error = "bad step " + quotedText(text) + ": " + why;
        return parsed;
    };
    Words split_ = split(text);
    if (!split_.error.empty())
        return fail(split_.error);
    const std::vector<std::string>& words = split_.words;
    if (words.empty())
        return fail("it is empty (tap, set, choose, back or switch)");

    SettingsStep step;
    step.text = std::string(text);
    const std::string& verb = words[0];
    std::size_t wanted = 0;
    const char* form = "";
    if (verb == "tap") {
        step.verb = Verb::Tap;
        wanted = 2;
        form = "tap NAME";
    } else if (verb == "set") {
        step.verb = Verb::Set;
        wanted = 3;
        form = "set NAME VALUE";
    } else if (verb == "choose") {
        step.verb = Verb::Choose;
        wanted = 3;
        form = "choose NAME CHOICE";
    } else if (verb == "back") {
        step.verb = Verb::Back;
        wanted = 1;
        form = "back";
    } else if (verb == "switch") {
        step.verb = Verb::Switch;
        wanted = 3;
        form = "switch NAME on|off";
    } else {
        return fail("unknown verb " + quotedText(verb) + " (tap, set, choose, back or switch)");
    }
    if (words.size() != wanted)
        return fail(std::string("it takes the form ") + form + " (quote a name that holds blanks)");
    if (wanted >= 2) {
        step.row = words[1];
        if (step.row.empty())
            return fail("the name is empty");
    }
    if (wanted >= 3)
        step.value = words[2];
    if (step.verb == Verb::Switch && step.value != "on" && step.value != "off")
        return fail("a switch is turned on or off, not " + quotedText(step.value));
    parsed.step = std::move(step);
    return parsed;
}
