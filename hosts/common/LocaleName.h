#pragma once

#include <optional>
#include <string>
#include <string_view>

// Locale names as a person gives them: ICU's form (de_DE, de-DE,
// de_DE@calendar=buddhist) and the one Linux writes in LANG and LC_*
// (fr_FR.UTF-8, de_DE@euro, ll_CC.codeset@modifier). The device takes the
// language, script and region; a codeset says nothing about dates and is
// dropped, and so is a modifier that is no ICU keyword (@euro).
class LocaleName {
public:
    // The device's identifier ("fr_FR"); none when `name` has neither form.
    static std::optional<std::string> deviceIdentifier(std::string_view name);

    // The locale the environment gives dates in, as POSIX orders it: LC_ALL,
    // then LC_TIME, then LANG, the first that is set and not empty; as its
    // value stands. "en_US" when none is, or it is the C or POSIX locale.
    static std::string fromEnvironment();
};
