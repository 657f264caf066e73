#include <foundation/NSLocale.h>

#include <cstdlib>
#include <mutex>

namespace {

std::mutex localeMutex;
std::string hostLocaleIdentifier;  // empty: the environment's

// "de_DE.UTF-8@euro" -> "de_DE"; the C locale counts as US English.
std::string identifierFromEnvironmentValue(std::string_view value)
{
    const auto end = value.find_first_of(".@");
    std::string_view base = value.substr(0, end);
    if (base.empty() || base == "C" || base == "POSIX")
        return "en_US";
    return std::string(base);
}

std::string environmentLocaleIdentifier()
{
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

}  // namespace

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
    std::string language = identifier.substr(0, identifier.find_first_of("_-"));
    if (language.empty() || language == "en")
        return {"en"};
    return {language, "en"};
}

CurrentLocaleGuard::CurrentLocaleGuard(std::string_view identifier) : previous_(hostIdentifier())
{
    NSLocale::setCurrentLocaleIdentifier(identifier);
}

CurrentLocaleGuard::~CurrentLocaleGuard()
{
    NSLocale::setCurrentLocaleIdentifier(previous_);
}
