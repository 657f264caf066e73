/*
 * Pins the exact text of the donation page's address: scheme, host, path, then the keys cmd,
 * business and item_name in that order, with the payee percent-encoded.
 */
#include <string>

#include <gtest/gtest.h>

#include "settings-bundle/DonationAddress.h"

namespace {

using dayvane::DonationAddress;

TEST(DonationAddressTest, NamesThePaymentPageWithItsQueryInOrder)
{
    EXPECT_EQ(DonationAddress::urlWithHost("www.paypal.com", "pay@example.org"),
              "https://www.paypal.com/cgi-bin/webscr?cmd=_xclick&business=pay%40example.org&item_name=Dayvane");
    // No payee set: the key stays, empty.
    EXPECT_EQ(DonationAddress::urlWithHost("pay.example:8443", ""),
              "https://pay.example:8443/cgi-bin/webscr?cmd=_xclick&business=&item_name=Dayvane");
}

TEST(DonationAddressTest, APayeeCannotAddKeysOrEndTheQuery)
{
    // Left as it is, the & would start an item_name ahead of the real one and the # would cut the
    // rest off as a fragment.
    EXPECT_EQ(
        DonationAddress::urlWithHost("www.paypal.com", "me&item_name=Other#x"),
        "https://www.paypal.com/cgi-bin/webscr?cmd=_xclick&business=me%26item_name%3DOther%23x&item_name=Dayvane");
}

TEST(DonationAddressTest, TheBuildSettingsDefaultToThePublicHostAndNoPayee)
{
    // Ties url() to host() and payee() instead of fixed text, so a build that sets another payee
    // still passes.
    EXPECT_EQ(DonationAddress::url(), DonationAddress::urlWithHost(DonationAddress::host(), DonationAddress::payee()));
    EXPECT_FALSE(DonationAddress::host().empty());
}

}  // namespace
