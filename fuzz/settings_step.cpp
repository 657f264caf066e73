// The Settings application's step parser (the text after --do). A step that
// parses must read back the same when its words are written again in
// double quotes; one that does not parse must say why in one line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SettingsStep.h"

namespace {

std::string quoted(const std::string& word)
{
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

const char* verbName(SettingsStep::Verb verb)
{
    switch (verb) {
    case SettingsStep::Verb::Tap: return "tap";
    case SettingsStep::Verb::Set: return "set";
    case SettingsStep::Verb::Choose: return "choose";
    case SettingsStep::Verb::Back: return "back";
    case SettingsStep::Verb::Switch: return "switch";
    case SettingsStep::Verb::Dismiss: return "dismiss";
    }
    return "";
}

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "settings_step: %s\n", why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    SettingsStep::Parsed parsed = SettingsStep::parse(text);
    if (!parsed.step) {
        if (parsed.error.empty() || parsed.error.find('\n') != std::string::npos)
            fail("an error that is not one line");
        return 0;
    }
    const SettingsStep& step = *parsed.step;
    std::string again = verbName(step.verb);
    if (step.verb != SettingsStep::Verb::Back && step.verb != SettingsStep::Verb::Dismiss)
        again += " " + quoted(step.row);
    if (step.verb == SettingsStep::Verb::Set || step.verb == SettingsStep::Verb::Choose ||
        step.verb == SettingsStep::Verb::Switch)
        again += " " + quoted(step.value);
    SettingsStep::Parsed reread = SettingsStep::parse(again);
    if (!reread.step || reread.step->verb != step.verb || reread.step->row != step.row ||
        reread.step->value != step.value)
        fail("a step that does not read back the same");
    return 0;
}
