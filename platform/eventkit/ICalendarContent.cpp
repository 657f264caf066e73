#include <eventkit/private/ICalendarContent.h>

#include <cctype>
#include <string>

namespace eventkit_detail {

namespace {

// A calendar, or a bare component as some tools write one a file.
constexpr std::string_view kBegin = "BEGIN:";
// What a calendar's header fills at most before its first component.
constexpr std::size_t kLookedAt = 64 * 1024;

bool beginsAt(const std::string& text, std::size_t at)
{
    if (text.size() - at < kBegin.size())
        return false;
    for (std::size_t i = 0; i < kBegin.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != kBegin[i])
            return false;
    }
    return true;
}

}  // namespace

bool holdsICalendar(std::string_view bytes)
{
    bytes = bytes.substr(0, kLookedAt);
    std::string text;
    if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        // The ASCII of UTF-16: every other byte, the low one.
        const std::size_t low = bytes[0] == '\xFF' ? 2 : 3;
        for (std::size_t i = low; i < bytes.size(); i += 2)
            text += bytes[i];
    } else {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        text = bytes;
    }
    for (std::size_t at = 0; at < text.size();) {
        if (beginsAt(text, at))
            return true;
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

}  // namespace eventkit_detail
