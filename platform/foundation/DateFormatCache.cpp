#include <foundation/private/DateFormatCache.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace {

// A host that formats in ever new zones or locales starts the cache afresh
// rather than growing it without end; formatters in use live on.
constexpr std::size_t kMaxCachedFormatters = 64;

// The zone by identity: zones of one name may differ (a fixed offset of a
// few seconds more), and an entry keeps its zone alive, so an address is
// never another zone's while its entry exists.
using Key = std::tuple<bool, std::string, int, int, std::string, std::uintptr_t>;

struct Entry {
    std::shared_ptr<const NSTimeZone> zone;
    std::shared_ptr<const CachedDateFormat> formatter;
};

std::mutex cacheMutex;
std::map<Key, Entry> formatters;  // guarded by cacheMutex

Key keyFor(const DateFormatRecipe& recipe)
{
    const bool pattern = recipe.usesPattern;
    return Key{pattern,
               pattern ? recipe.pattern : std::string(),
               pattern ? 0 : recipe.dateStyle,
               pattern ? 0 : recipe.timeStyle,
               recipe.locale,
               reinterpret_cast<std::uintptr_t>(&recipe.zone->impl())};
}

}  // namespace

std::shared_ptr<const CachedDateFormat> DateFormatCache::formatterFor(const DateFormatRecipe& recipe)
{
    Key key = keyFor(recipe);
    {
        std::lock_guard lock(cacheMutex);
        if (auto found = formatters.find(key); found != formatters.end())
            return found->second.formatter;
    }
    // Built outside the lock: it takes a while, and ICU has locks of its own.
    auto formatter = std::make_shared<const CachedDateFormat>(recipe);
    std::lock_guard lock(cacheMutex);
    if (formatters.size() >= kMaxCachedFormatters)
        formatters.clear();
    // Another thread may have built the same one meanwhile; the first stays.
    return formatters.try_emplace(std::move(key), Entry{recipe.zone, formatter}).first->second.formatter;
}
