/*
 * Turns a preferences domain into the path of its plist, refusing names that could point outside
 * the preferences directory.
 */
#include "private/PreferencesDomain.h"

namespace preferences_detail {

namespace {

constexpr std::size_t kLongestDomain = 200;

bool isPlainName(std::string_view domain)
{
    if (domain.empty() || domain.size() > kLongestDomain || domain.front() == '.')
        return false;
    if (domain.find('/') != std::string_view::npos || domain.find("..") != std::string_view::npos)
        return false;
    for (char c : domain) {
        // The cast keeps bytes from 0x80 up, which are negative where char is signed, from being
        // taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> pathForDomain(std::string_view domain)
{
    if (!isPlainName(domain))
        return std::nullopt;
    return "/User/Library/Preferences/" + std::string(domain) + ".plist";
}

}  // namespace preferences_detail
