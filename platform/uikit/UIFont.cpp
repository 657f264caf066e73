#include <uikit/UIFont.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <uikit/private/TextEngine.h>

namespace {

constexpr CGFloat kMaxPointSize = 4096;
// What the system font falls back to when no font answers to its name.
constexpr char kFallbackSystemFamily[] = "Sans";
constexpr char kFallbackBoldSystemFamily[] = "Sans Bold";
constexpr char kSystemFontName[] = "Helvetica";
constexpr char kBoldSystemFontName[] = "Helvetica-Bold";

bool isUsableSize(CGFloat size)
{
    return std::isfinite(size) && size > 0 && size <= kMaxPointSize;
}

// Fonts are immutable, so one object serves every request for a name and size.
class FontCache {
public:
    static FontCache& shared()
    {
        static FontCache* cache = new FontCache();
        return *cache;
    }

    std::shared_ptr<UIFont> font(std::string_view name, CGFloat size, const std::optional<TextEngine::Face>& face)
    {
        if (!face)
            return nullptr;
        std::uint32_t sizeBits = 0;
        std::memcpy(&sizeBits, &size, sizeof size);
        std::lock_guard lock(mutex_);
        auto key = std::make_pair(std::string(name), sizeBits);
        if (auto found = fonts_.find(key); found != fonts_.end())
            return found->second;
        std::string description = TextEngine::describe(*face, size);
        std::optional<TextEngine::Metrics> metrics = TextEngine::shared().metrics(*face, size);
        if (!metrics)
            return nullptr;
        auto font = std::make_shared<UIFont>(std::string(name), size, face->family, face->style, description,
                                             metrics->ascender, metrics->descender);
        fonts_.emplace(std::move(key), font);
        return font;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::uint32_t>, std::shared_ptr<UIFont>> fonts_;
};

std::shared_ptr<UIFont> systemFont(const char* name, const char* fallbackFamily, CGFloat size)
{
    if (!isUsableSize(size))
        size = UIFont::systemFontSize();
    if (auto font = UIFont::fontWithName(name, size))
        return font;
    return FontCache::shared().font(name, size, TextEngine::shared().resolveFamily(fallbackFamily));
}

}  // namespace

UIFont::UIFont(std::string name, CGFloat size, std::string family, std::string style, std::string description,
               CGFloat ascender, CGFloat descender)
    : name_(std::move(name)), size_(size), family_(std::move(family)), style_(std::move(style)),
      description_(std::move(description)), ascender_(ascender), descender_(descender)
{
}

std::shared_ptr<UIFont> UIFont::fontWithName(std::string_view name, CGFloat size)
{
    if (!isUsableSize(size))
        return nullptr;
    return FontCache::shared().font(name, size, TextEngine::shared().resolve(name));
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat size)
{
    return systemFont(kSystemFontName, kFallbackSystemFamily, size);
}

std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat size)
{
    return systemFont(kBoldSystemFontName, kFallbackBoldSystemFamily, size);
}
