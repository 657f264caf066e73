#pragma once

#include <string>
#include <string_view>
#include <vector>

// The device's locale and languages. A host may set them; otherwise they come
// from the environment (LC_ALL, LC_MESSAGES, LANG), else "en_US".
class NSLocale {
public:
    static std::string currentLocaleIdentifier();  // "en_US", "de_DE"
    static void setCurrentLocaleIdentifier(std::string_view identifier);  // empty: back to the environment's
    // Whether the device has data for the locale: its language, and its
    // region when it names one ("de_CH" yes, "xx_YY" and "de_YY" no).
    static bool isAvailableLocaleIdentifier(std::string_view identifier);

    // Language codes, most wanted first: the locale's language ("de"), then "en".
    static std::vector<std::string> preferredLanguages();
};

class CurrentLocaleGuard {
public:
    explicit CurrentLocaleGuard(std::string_view identifier);
    ~CurrentLocaleGuard();
    CurrentLocaleGuard(const CurrentLocaleGuard&) = delete;
    CurrentLocaleGuard& operator=(const CurrentLocaleGuard&) = delete;

private:
    std::string previous_;
};
