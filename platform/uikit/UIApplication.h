#pragma once

#include <functional>
#include <string>
#include <string_view>

// The running application. What opening an address means is the host's
// business: it installs a handler; nothing is ever run through a shell.
// Main thread only.
class UIApplication {
public:
    static UIApplication& sharedApplication();

    // True when the host's handler took the address. An address without a
    // scheme ("https:", "mailto:"...) or with control characters is refused.
    bool openURL(std::string_view url);
    bool canOpenURL(std::string_view url) const;

    using URLHandler = std::function<bool(const std::string& url)>;
    void setURLHandler(URLHandler handler) { handler_ = std::move(handler); }

private:
    UIApplication() = default;
    URLHandler handler_;
};
