/*
 * Decides which locale the process works in and answers questions about it. A host's setting, kept
 * under a mutex, wins; while it is empty the environment is read afresh at each call. The
 * preferred languages are derived from that result, and CurrentLocaleGuard swaps the host's
 * setting for a scope.
 */
#include <foundation/NSLocale.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include <unicode/uloc.h>

namespace {

std::mutex localeMutex;
std::string hostLocaleIdentifier;  // empty: the environment's

// "de_DE.UTF-8@euro" -> "de_DE"; the C locale counts as US English.
std::string identifierFromEnvironmentValue(std::string_view value)
{
    // Without a '.' or '@' the search gives npos and substr keeps the whole value. A value such as
    // ".UTF-8" leaves an empty base, which also counts as US English.
    const auto end = value.find_first_of(".@");
    std::string_view base = value.substr(0, end);
    if (base.empty() || base == "C" || base == "POSIX")
        return "en_US";
    return std::string(base);
}

std::string environmentLocaleIdentifier()
{
    // The first variable that is set and not empty decides, even when it names the C locale:
    // LC_ALL=C with LANG=de_DE gives "en_US", while an empty LC_ALL lets LANG through.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return identifierFromEnvironmentValue(value);
    }
    return "en_US";
}

std::string hostIdentifier()
{
    std::lock_guard lock(localeMutex);
    return hostLocaleIdentifier;
}

// The languages ICU has data for.
const std::set<std::string>& availableLanguages()
{
    // Built once, on first use; the set folds regional entries such as "de_DE" and "de_AT" into
    // one "de".
    static const std::set<std::string> languages = [] {
        std::set<std::string> found;
        for (int32_t index = 0; index < uloc_countAvailable(); ++index) {
            char language[ULOC_LANG_CAPACITY] = {};
            UErrorCode status = U_ZERO_ERROR;
            uloc_getLanguage(uloc_getAvailable(index), language, sizeof language, &status);
            if (U_SUCCESS(status))
                found.insert(language);
        }
        return found;
    }();
    return languages;
}

}  // namespace

bool NSLocale::isAvailableLocaleIdentifier(std::string_view identifier)
{
    // The copy gives ICU a terminated string, which a string_view need not be, and bounds its
    // length. An embedded NUL is refused below because ICU would read only the text before it.
    const std::string text(identifier.substr(0, 100));
    if (text.empty() || text.find('\0') != std::string::npos)
        return false;
    char language[ULOC_LANG_CAPACITY] = {};
    char country[ULOC_COUNTRY_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(text.c_str(), language, sizeof language, &status);
    uloc_getCountry(text.c_str(), country, sizeof country, &status);
    // ICU calls do nothing once status holds a failure, so this one check covers both calls above.
    if (U_FAILURE(status) || !availableLanguages().count(language))
        return false;
    // A region ICU knows has a three-letter code.
    return country[0] == '\0' || uloc_getISO3Country(text.c_str())[0] != '\0';
}

std::string NSLocale::currentLocaleIdentifier()
{
    std::string identifier = hostIdentifier();
    if (!identifier.empty())
        return identifier;
    return environmentLocaleIdentifier();
}

void NSLocale::setCurrentLocaleIdentifier(std::string_view identifier)
{
    std::lock_guard lock(localeMutex);
    hostLocaleIdentifier = identifier;
}

std::vector<std::string> NSLocale::preferredLanguages()
{
    const std::string identifier = currentLocaleIdentifier();
    // Cuts at either separator: "de_CH" and "de-CH" both give "de". English is returned alone so
    // that it is not listed twice.
    std::string language = identifier.substr(0, identifier.find_first_of("_-"));
    if (language.empty() || language == "en")
        return {"en"};
    return {language, "en"};
}

// Saves the host's setting rather than the locale in effect, so an empty one is restored as empty
// and the environment decides again. Nested guards must end in reverse order.
CurrentLocaleGuard::CurrentLocaleGuard(std::string_view identifier) : previous_(hostIdentifier())
{
    NSLocale::setCurrentLocaleIdentifier(identifier);
}

CurrentLocaleGuard::~CurrentLocaleGuard()
{
    NSLocale::setCurrentLocaleIdentifier(previous_);
}
