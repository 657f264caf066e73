/*
 * Assembles the donation link from the host and payee fixed at build time, appending the query
 * pairs in array order.
 */
#include "settings-bundle/DonationAddress.h"

#include <array>
#include <utility>

#include <foundation/NSString.h>

namespace dayvane {

std::string_view DonationAddress::host()
{
    return DAYVANE_DONATION_HOST;
}

std::string_view DonationAddress::payee()
{
    return DAYVANE_DONATION_PAYEE;
}

std::string DonationAddress::urlWithHost(std::string_view host, std::string_view payee)
{
    const std::array<std::pair<std::string_view, std::string_view>, 3> query = {{
        {"cmd", "_xclick"},
        {"business", payee},
        {"item_name", kItemName},
    }};
    std::string url = "https://";
    url += host;
    url += kPath;
    // The first pair is introduced by '?' and the later ones by '&', giving
    // "?cmd=_xclick&business=...".
    char separator = '?';
    for (const auto& [key, value] : query) {
        url += separator;
        url += key;
        url += '=';
        // Only the values are encoded; the keys are literals that need none.
        url += NSString::stringByAddingPercentEncodingForQueryValue(value);
        separator = '&';
    }
    return url;
}

}  // namespace dayvane
