/*
 * Checks the form of an address and passes it to the handler that the host installed. Both public
 * calls need that handler, and without one they answer false.
 */
#include <uikit/UIApplication.h>

#include <foundation/NSLog.h>

namespace {

bool isWellFormed(std::string_view url)
{
    // Only the scheme and the absence of blanks and control characters are checked, so "mailto:"
    // alone passes while ":x" and "1a:x" do not.
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(url[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (char c : url) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ')
            return false;
    }
    return true;
}

}  // namespace

UIApplication& UIApplication::sharedApplication()
{
    static UIApplication application;
    return application;
}

bool UIApplication::canOpenURL(std::string_view url) const
{
    return handler_ && isWellFormed(url);
}

bool UIApplication::openURL(std::string_view url)
{
    if (!isWellFormed(url)) {
        NSLog("UIApplication: refusing to open a text that is not an address (%d bytes)", static_cast<int>(url.size()));
        return false;
    }
    if (!handler_)
        return false;
    return handler_(std::string(url));
}
