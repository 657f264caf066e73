#pragma once

#include <string>
#include <string_view>

namespace dayvane {

// The donation page of the payment service: its web host, the payment path
// and the query naming the payee and the item. The host and the payee come
// from the build (DAYVANE_DONATION_HOST, DAYVANE_DONATION_PAYEE).
class DonationAddress {
public:
    static constexpr std::string_view kPath = "/cgi-bin/webscr";
    static constexpr std::string_view kItemName = "Dayvane";

    static std::string_view host();
    static std::string_view payee();

    // "https://HOST/cgi-bin/webscr?cmd=_xclick&business=PAYEE&item_name=Dayvane",
    // every query value percent-encoded.
    static std::string url() { return urlWithHost(host(), payee()); }
    static std::string urlWithHost(std::string_view host, std::string_view payee);
};

}  // namespace dayvane
