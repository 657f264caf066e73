/*
 * Turns instants into text through an ICU formatter that is looked up late and kept. The setters
 * only record a setting and drop the held formatter; the next stringFromDate gathers the settings
 * into a recipe and asks DateFormatCache for the match. Several setters in a row therefore cost
 * one look-up.
 */
#include <foundation/NSDateFormatter.h>

#include <cmath>

#include <foundation/NSLocale.h>
#include <foundation/private/DateFormatCache.h>

struct NSDateFormatter::Impl {
    // Looked up on first use after a setting changed; none until then.
    std::shared_ptr<const CachedDateFormat> formatter;
};

NSDateFormatter::NSDateFormatter()
    : locale_(NSLocale::currentLocaleIdentifier()), zone_(NSTimeZone::localTimeZone()), impl_(std::make_unique<Impl>())
{
}

NSDateFormatter::~NSDateFormatter() = default;

void NSDateFormatter::setDateStyle(NSDateFormatterStyle style)
{
    dateStyle_ = style;
    // The pattern text stays in pattern_, so dateFormat() still returns it although the styles now
    // decide the output.
    usePattern_ = false;
    settingsChanged();
}

void NSDateFormatter::setTimeStyle(NSDateFormatterStyle style)
{
    timeStyle_ = style;
    usePattern_ = false;
    settingsChanged();
}

void NSDateFormatter::setDateFormat(const std::string& pattern)
{
    pattern_ = pattern;
    usePattern_ = true;
    settingsChanged();
}

void NSDateFormatter::setTimeZone(std::shared_ptr<const NSTimeZone> zone)
{
    // Null selects the zone that is local at this call; without a further call here the formatter
    // stays with that zone.
    zone_ = zone ? std::move(zone) : NSTimeZone::localTimeZone();
    settingsChanged();
}

void NSDateFormatter::setLocaleIdentifier(const std::string& identifier)
{
    locale_ = identifier.empty() ? NSLocale::currentLocaleIdentifier() : identifier;
    settingsChanged();
}

void NSDateFormatter::settingsChanged()
{
    impl_->formatter.reset();
}

std::string NSDateFormatter::stringFromDate(NSDate date) const
{
    const double millis = date.timeIntervalSince1970() * 1000.0;
    // An infinite or NaN instant has no calendar fields, so it gives an empty string before any
    // look-up.
    if (!std::isfinite(millis))
        return {};
    if (!impl_->formatter) {
        DateFormatRecipe recipe;
        recipe.usesPattern = usePattern_;
        recipe.pattern = pattern_;
        recipe.dateStyle = dateStyle_;
        recipe.timeStyle = timeStyle_;
        recipe.locale = locale_;
        recipe.zone = zone_;
        impl_->formatter = DateFormatCache::formatterFor(recipe);
    }
    return impl_->formatter->format(millis);
}
