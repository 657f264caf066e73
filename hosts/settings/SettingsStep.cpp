/*
 * Turns the text of one step into a verb with its row and value, or into a one-line error. The
 * text is first cut into words with the quotes resolved, then the first word is looked up in a
 * table that fixes how many words the verb takes, and only then is the step filled in. Whether the
 * row exists is not known here, nor whether a value suits it, apart from on and off for the switch
 * verb.
 */
#include "SettingsStep.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/OneLineText.h"

namespace {

struct VerbForm {
    const char* name;
    SettingsStep::Verb verb;
    std::size_t words;  // the verb's own included
    const char* form;
};

constexpr VerbForm kForms[] = {
    {"tap", SettingsStep::Verb::Tap, 2, "tap NAME"},
    {"set", SettingsStep::Verb::Set, 3, "set NAME VALUE"},
    {"choose", SettingsStep::Verb::Choose, 3, "choose NAME CHOICE"},
    {"back", SettingsStep::Verb::Back, 1, "back"},
    {"switch", SettingsStep::Verb::Switch, 3, "switch NAME on|off"},
    {"dismiss", SettingsStep::Verb::Dismiss, 1, "dismiss"},
};

// When error is set, words holds only those finished before the open quote, so parse() looks at
// error first.
struct Words {
    std::vector<std::string> words;
    std::string error;
};

// Only these four bytes part words, so the bytes of a UTF-8 name are never taken for blanks.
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
                // In double quotes a backslash before a quote or a backslash is dropped and the
                // next character kept: "a\"b" gives a"b. Before other characters it stays, and in
                // single quotes it has no meaning.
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
            // The word goes on after the closing quote, so Max" "Interval is one word.
            at = close + 1;
        }
        // Pushed even when empty, so that set NAME "" has its three words and clears a text field.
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
        return fail("it is empty (tap, set, choose, back, switch or dismiss)");

    SettingsStep step;
    step.text = std::string(text);
    const std::string& verb = words[0];
    const auto form = std::find_if(std::begin(kForms), std::end(kForms),
                                   [&](const VerbForm& candidate) { return verb == candidate.name; });
    if (form == std::end(kForms))
        return fail("unknown verb " + quotedText(verb) + " (tap, set, choose, back, switch or dismiss)");
    step.verb = form->verb;
    const std::size_t wanted = form->words;
    if (words.size() != wanted)
        return fail(std::string("it takes the form ") + form->form + " (quote a name that holds blanks)");
    if (wanted >= 2) {
        step.row = words[1];
        if (step.row.empty())
            return fail("the name is empty");
    }
    if (wanted >= 3)
        step.value = words[2];
    // For set any value passes, since only the runner knows which control the row has.
    if (step.verb == Verb::Switch && step.value != "on" && step.value != "off")
        return fail("a switch is turned on or off, not " + quotedText(step.value));
    parsed.step = std::move(step);
    return parsed;
}
