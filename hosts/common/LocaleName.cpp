/*
 * Turns a locale name into the device's identifier, and picks the environment's locale for dates.
 * deviceIdentifier() takes the name apart from left to right with a Reader and refuses it if
 * anything is left over. fromEnvironment() returns a value as it was set, codeset included, so it
 * still has to go through deviceIdentifier().
 */
#include "common/LocaleName.h"

#include <cstdlib>

namespace {

constexpr std::size_t kLongestName = 100;

// Compares ASCII ranges, since std::isalpha would depend on the C locale in force.
bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isLetterOrDigit(char c)
{
    return isLetter(c) || (c >= '0' && c <= '9');
}

// Read by hand: building a std::regex costs more than the rest of the
// options together.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Can come back empty, so callers check the length. The view points into the text given to the
    // Reader.
    std::string_view run(bool (*belongs)(char))
    {
        const std::size_t start = at_;
        while (at_ < text_.size() && belongs(text_[at_]))
            ++at_;
        return text_.substr(start, at_ - start);
    }
    bool take(char c)
    {
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    bool takeEither(char a, char b) { return take(a) || take(b); }
    bool atEnd() const { return at_ == text_.size(); }
    std::size_t at() const { return at_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> LocaleName::deviceIdentifier(std::string_view name)
{
    if (name.size() > kLongestName)
        return std::nullopt;
    Reader reader(name);
    const std::string_view language = reader.run(isLetter);
    if (language.size() < 2 || language.size() > 8)
        return std::nullopt;
    while (reader.takeEither('_', '-')) {
        const std::string_view part = reader.run(isLetterOrDigit);
        if (part.empty() || part.size() > 8)
            return std::nullopt;
    }
    // Cut from the name itself, so separators stay as written: "fr_FR.UTF-8" gives "fr_FR", and
    // "de-DE" keeps its hyphen.
    const std::string base(name.substr(0, reader.at()));
    if (reader.take('.')) {
        const std::string_view codeset = reader.run([](char c) { return isLetterOrDigit(c) || c == '-' || c == '_'; });
        if (codeset.empty())
            return std::nullopt;
    }
    std::string keywords;
    if (reader.take('@')) {
        const std::string_view modifier =
            reader.run([](char c) { return isLetterOrDigit(c) || c == '=' || c == ';' || c == '_' || c == '-'; });
        if (modifier.empty())
            return std::nullopt;
        // "@calendar=buddhist" is kept whole, while "@euro" is read and dropped.
        if (modifier.find('=') != std::string_view::npos)
            keywords = "@" + std::string(modifier);
    }
    if (!reader.atEnd())
        return std::nullopt;
    return base + keywords;
}

std::string LocaleName::fromEnvironment()
{
    constexpr const char* portable = "en_US";
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        const std::string_view text(value);
        // The first variable that is set decides, so LC_ALL=C gives the portable name even when
        // LANG holds another.
        if (text == "C" || text == "POSIX" || text.starts_with("C.") || text.starts_with("POSIX."))
            return portable;
        return std::string(text);
    }
    return portable;
}
