/*
 * Turns a font name and size into a shared font object. A request looks first in this process's
 * map, then in the text metrics cache, and only then asks the drawing module, whose answer is
 * remembered for later. The system fonts try their usual name first and a general family second.
 */
#include <uikit/UIFont.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <utility>

#include <uikit/private/DrawingModuleLoader.h>
#include <uikit/private/TextMetricsCache.h>

namespace {

constexpr CGFloat kMaxPointSize = 4096;
// What the system font falls back to when no font answers to its name.
constexpr char kFallbackSystemFamily[] = "Sans";
constexpr char kFallbackBoldSystemFamily[] = "Sans Bold";
constexpr char kSystemFontName[] = "Helvetica";
constexpr char kBoldSystemFontName[] = "Helvetica-Bold";

// NaN and infinity fail the first test, so they never reach a cache key.
bool isUsableSize(CGFloat size)
{
    return std::isfinite(size) && size > 0 && size <= kMaxPointSize;
}

// How a font was asked for, as the text metrics cache knows it: the parts
// apart by NUL characters, which no font name holds.
std::string persistentKey(std::initializer_list<std::string_view> parts)
{
    std::string key;
    for (std::string_view part : parts) {
        // {"name", "Helvetica"} becomes "name", NUL, "Helvetica", NUL. The leading word keeps a
        // lookup by name apart from a fallback by family.
        key += part;
        key += '\0';
    }
    return key;
}

// Fonts are immutable, so one object serves every request for a name and size.
class FontCache {
public:
    static FontCache& shared()
    {
        // Never deleted, so fonts can still be requested while static objects are destroyed at
        // exit.
        static FontCache* cache = new FontCache();
        return *cache;
    }

    // `resolveFace` runs only when neither this process nor the text metrics
    // cache knows the font; `cacheKey` names how it resolves.
    template <typename ResolveFace>
    std::shared_ptr<UIFont> font(std::string_view name, CGFloat size, const std::string& cacheKey,
                                 ResolveFace resolveFace)
    {
        // The size is keyed by its exact bits, so 14 and 14.5 are separate fonts. The copy relies
        // on CGFloat being no wider than these 32 bits.
        std::uint32_t sizeBits = 0;
        std::memcpy(&sizeBits, &size, sizeof size);
        // Held during the resolution as well, so two threads that want the same font resolve it
        // once. For that reason `resolveFace` must not ask this cache for a font: the mutex is not
        // recursive.
        std::lock_guard lock(mutex_);
        auto key = std::make_pair(std::string(name), sizeBits);
        if (auto found = fonts_.find(key); found != fonts_.end())
            return found->second;
        std::string fullKey = cacheKey;
        // The metrics belong to one size, so the size becomes part of the persistent key as well.
        fullKey.append(reinterpret_cast<const char*>(&sizeBits), sizeof sizeBits);
        std::optional<TextMetricsCacheFile::Font> record = TextMetricsCache::shared().font(fullKey);
        if (!record) {
            record = resolve(size, resolveFace());
            // A failure is remembered too, and a name that no font answers to is not resolved
            // again while that record lasts.
            TextMetricsCache::shared().rememberFont(fullKey, *record);
        }
        if (!record->found)
            return nullptr;
        auto font = std::make_shared<UIFont>(std::string(name), size, record->family, record->style,
                                             record->description, record->ascender, record->descender);
        // Only fonts that were found enter the map; a failed request goes back to the metrics
        // cache each time.
        fonts_.emplace(std::move(key), font);
        return font;
    }

private:
    static TextMetricsCacheFile::Font resolve(CGFloat size, const std::optional<drawing::Face>& face)
    {
        TextMetricsCacheFile::Font record;
        // A record that has not been marked as found stands for failure, here and when the metrics
        // are missing below.
        if (!face)
            return record;
        // Not checked for null: a face can only have come from a loaded module, as the callers'
        // lambdas return none without one.
        drawing::Module* module = DrawingModuleLoader::module();
        std::optional<drawing::Metrics> metrics = module->metrics(*face, size);
        if (!metrics)
            return record;
        record.found = true;
        record.family = face->family;
        record.style = face->style;
        record.description = module->describe(*face, size);
        record.ascender = metrics->ascender;
        record.descender = metrics->descender;
        return record;
    }

    std::mutex mutex_;
    std::map<std::pair<std::string, std::uint32_t>, std::shared_ptr<UIFont>> fonts_;
};

// An unusable size becomes 14 here, whereas fontWithName refuses it. The fallback font still
// carries the name that was asked for, and only its family, style and description tell what it
// really is.
std::shared_ptr<UIFont> systemFont(const char* name, const char* fallbackFamily, CGFloat size)
{
    if (!isUsableSize(size))
        size = UIFont::systemFontSize();
    if (auto font = UIFont::fontWithName(name, size))
        return font;
    return FontCache::shared().font(name, size, persistentKey({"family", fallbackFamily, name}), [&] {
        drawing::Module* module = DrawingModuleLoader::module();
        return module ? module->resolveFamily(fallbackFamily) : std::nullopt;
    });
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
    return FontCache::shared().font(name, size, persistentKey({"name", name}), [&] {
        drawing::Module* module = DrawingModuleLoader::module();
        return module ? module->resolve(name) : std::nullopt;
    });
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat size)
{
    return systemFont(kSystemFontName, kFallbackSystemFamily, size);
}

std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat size)
{
    return systemFont(kBoldSystemFontName, kFallbackBoldSystemFamily, size);
}
