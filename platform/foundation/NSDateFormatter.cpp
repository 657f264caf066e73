#include <foundation/NSDateFormatter.h>

#include <cmath>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <foundation/NSLocale.h>
#include <foundation/private/NSTimeZoneImpl.h>

namespace {

icu::DateFormat::EStyle icuStyle(NSDateFormatterStyle style)
{
    switch (style) {
    case NSDateFormatterShortStyle: return icu::DateFormat::kShort;
    case NSDateFormatterMediumStyle: return icu::DateFormat::kMedium;
    case NSDateFormatterLongStyle: return icu::DateFormat::kLong;
    case NSDateFormatterFullStyle: return icu::DateFormat::kFull;
    case NSDateFormatterNoStyle: break;
    }
    return icu::DateFormat::kNone;
}

// ICU 72 writes a narrow no-break space before "AM"/"PM" in en_US (and thin
// spaces in some ranges); the platform writes a plain space ("9:00 AM").
void replaceNarrowSpaces(icu::UnicodeString& text)
{
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text.charAt(i);
        if (unit == u'\u202F' || unit == u'\u2009')
            text.setCharAt(i, u' ');
    }
}

}  // namespace

struct NSDateFormatter::Impl {
    // Built on first use after a setting changed; ICU formatters are costly to make.
    std::unique_ptr<icu::DateFormat> formatter;
};

NSDateFormatter::NSDateFormatter()
    : locale_(NSLocale::currentLocaleIdentifier()), zone_(NSTimeZone::localTimeZone()), impl_(std::make_unique<Impl>())
{
}

NSDateFormatter::~NSDateFormatter() = default;

void NSDateFormatter::setDateStyle(NSDateFormatterStyle style)
{
    dateStyle_ = style;
    usePattern_ = false;
    rebuild();
}

void NSDateFormatter::setTimeStyle(NSDateFormatterStyle style)
{
    timeStyle_ = style;
    usePattern_ = false;
    rebuild();
}

void NSDateFormatter::setDateFormat(const std::string& pattern)
{
    pattern_ = pattern;
    usePattern_ = true;
    rebuild();
}

void NSDateFormatter::setTimeZone(std::shared_ptr<const NSTimeZone> zone)
{
    zone_ = zone ? std::move(zone) : NSTimeZone::localTimeZone();
    // Cheap to change on a built formatter; no need to build it again.
    if (impl_->formatter)
        impl_->formatter->setTimeZone(*zone_->impl().zone);
}

void NSDateFormatter::setLocaleIdentifier(const std::string& identifier)
{
    locale_ = identifier.empty() ? NSLocale::currentLocaleIdentifier() : identifier;
    rebuild();
}

void NSDateFormatter::rebuild()
{
    impl_->formatter.reset();
}

std::string NSDateFormatter::stringFromDate(NSDate date) const
{
    const double millis = date.timeIntervalSince1970() * 1000.0;
    if (!std::isfinite(millis))
        return {};
    if (!impl_->formatter) {
        const icu::Locale locale(locale_.c_str());
        if (usePattern_) {
            UErrorCode status = U_ZERO_ERROR;
            auto formatter =
                std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern_), locale, status);
            if (U_FAILURE(status))
                return {};
            impl_->formatter = std::move(formatter);
        } else {
            // No style at all formats to nothing, as on the platform.
            if (dateStyle_ == NSDateFormatterNoStyle && timeStyle_ == NSDateFormatterNoStyle)
                return {};
            impl_->formatter.reset(
                icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle_), icuStyle(timeStyle_), locale));
            if (!impl_->formatter)
                return {};
        }
        impl_->formatter->setTimeZone(*zone_->impl().zone);
    }
    icu::UnicodeString text;
    impl_->formatter->format(millis, text);
    replaceNarrowSpaces(text);
    std::string result;
    text.toUTF8String(result);
    return result;
}
