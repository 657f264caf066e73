/*
 * Checks how the current locale identifier is chosen: a host setting made through
 * CurrentLocaleGuard comes first, then LC_ALL, LC_MESSAGES and LANG in that order, and en_US when
 * these name no real locale. LocaleEnvironment changes the process environment for one scope and
 * puts the old values back, so no case leaks into the next.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSLocale.h>

namespace {

// Sets (or, with nullptr, clears) the three locale variables for a scope.
class LocaleEnvironment {
public:
    // A null argument unsets its variable instead of leaving it alone, so what the calling shell
    // exports cannot decide a case.
    LocaleEnvironment(const char* all, const char* messages, const char* lang)
    {
        set("LC_ALL", all);
        set("LC_MESSAGES", messages);
        set("LANG", lang);
    }
    ~LocaleEnvironment()
    {
        for (auto& [name, value] : saved_) {
            // An empty optional means the variable did not exist before; one that existed with an
            // empty value comes back as empty.
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // getenv points into the environment itself, which setenv may overwrite, so the old value
        // is copied before the change.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // The names are kept as bare pointers, which holds because set() is called with string
    // literals.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(NSLocaleTest, IdentifierComesFromTheEnvironment)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", nullptr, nullptr, "de_DE"},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR"},
        {nullptr, nullptr, "de_AT.ISO-8859-1", "de_AT"},
        {"", "", "en_GB.UTF-8", "en_GB"},  // empty counts as unset
        {"de_DE.UTF-8", "fr_FR.UTF-8", nullptr, "de_DE"},
        {"de_DE@euro", nullptr, nullptr, "de_DE"},
        {"C", nullptr, nullptr, "en_US"},
        {"POSIX", nullptr, nullptr, "en_US"},
        {"C.UTF-8", nullptr, nullptr, "en_US"},
        {nullptr, nullptr, nullptr, "en_US"},
    };
    for (const Case& c : cases) {
        LocaleEnvironment environment(c.all, c.messages, c.lang);
        EXPECT_EQ(NSLocale::currentLocaleIdentifier(), c.expected)
            << (c.all ? c.all : "-") << ' ' << (c.messages ? c.messages : "-") << ' ' << (c.lang ? c.lang : "-");
    }
}

TEST(NSLocaleTest, HostSettingWinsAndGuardsRestore)
{
    LocaleEnvironment environment("fr_FR.UTF-8", nullptr, nullptr);
    {
        CurrentLocaleGuard german("de_DE");
        EXPECT_EQ(NSLocale::currentLocaleIdentifier(), "de_DE");
        {
            CurrentLocaleGuard american("en_US");
            EXPECT_EQ(NSLocale::currentLocaleIdentifier(), "en_US");
        }
        EXPECT_EQ(NSLocale::currentLocaleIdentifier(), "de_DE");
    }
    // With both guards gone the environment decides again, so LC_ALL shows through.
    EXPECT_EQ(NSLocale::currentLocaleIdentifier(), "fr_FR");
}

TEST(NSLocaleTest, PreferredLanguagesEndWithEnglish)
{
    struct Case {
        const char* identifier;
        std::vector<std::string> expected;
    };
    // The language is the part before the underscore, and en follows unless it is already there:
    // en_GB gives one en, not two.
    const Case cases[] = {
        {"de_DE", {"de", "en"}}, {"en_US", {"en"}}, {"en_GB", {"en"}}, {"pt_BR", {"pt", "en"}}, {"fr", {"fr", "en"}},
    };
    for (const Case& c : cases) {
        CurrentLocaleGuard guard(c.identifier);
        EXPECT_EQ(NSLocale::preferredLanguages(), c.expected) << c.identifier;
    }
}

}  // namespace

TEST(NSLocaleAvailability, KnowsTheLocalesTheDeviceHasDataFor)
{
    // A known language does not make up for an unknown region: de_DE is available, de_YY is not. A
    // hyphen is taken as well as an underscore.
    const struct {
        const char* identifier;
        bool available;
    } cases[] = {{"en_US", true},  {"de_DE", true},  {"de_CH", true}, {"fr", true}, {"pt-BR", true},
                 {"xx_YY", false}, {"de_YY", false}, {"", false},     {"zz", false}};
    for (const auto& c : cases)
        EXPECT_EQ(NSLocale::isAvailableLocaleIdentifier(c.identifier), c.available) << c.identifier;
}
