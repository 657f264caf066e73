/*
 * Wraps one ICU date formatter and turns times into UTF-8 text with it. The constructor builds the
 * formatter from the recipe, either from a pattern or from a date and a time style, and it is not
 * replaced afterwards. A recipe that yields no formatter is not an error: format() then returns an
 * empty string. One object may serve several threads, so format() takes the mutex around the ICU
 * call.
 */
#include <foundation/private/CachedDateFormat.h>

#include <mutex>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <foundation/NSDateFormatter.h>
#include <foundation/private/NSTimeZoneImpl.h>

namespace {

icu::DateFormat::EStyle icuStyle(int style)
{
    switch (style) {
    case NSDateFormatterShortStyle: return icu::DateFormat::kShort;
    case NSDateFormatterMediumStyle: return icu::DateFormat::kMedium;
    case NSDateFormatterLongStyle: return icu::DateFormat::kLong;
    case NSDateFormatterFullStyle: return icu::DateFormat::kFull;
    default: break;
    }
    return icu::DateFormat::kNone;
}

std::unique_ptr<icu::DateFormat> buildFormatter(const DateFormatRecipe& recipe)
{
    const icu::Locale locale(recipe.locale.c_str());
    std::unique_ptr<icu::DateFormat> formatter;
    if (recipe.usesPattern) {
        // ICU reads the status as well as writing it, so it has to start as zero. U_FAILURE lets
        // warnings pass, such as a fallback to another locale's data.
        UErrorCode status = U_ZERO_ERROR;
        formatter =
            std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(recipe.pattern), locale, status);
        if (U_FAILURE(status))
            return nullptr;
    } else {
        // No style at all formats to nothing, as on the platform.
        if (icuStyle(recipe.dateStyle) == icu::DateFormat::kNone &&
            icuStyle(recipe.timeStyle) == icu::DateFormat::kNone)
            return nullptr;
        formatter.reset(
            icu::DateFormat::createDateTimeInstance(icuStyle(recipe.dateStyle), icuStyle(recipe.timeStyle), locale));
        if (!formatter)
            return nullptr;
    }
    // ICU keeps its own copy of the zone. The recipe's zone must not be null.
    formatter->setTimeZone(*recipe.zone->impl().zone);
    return formatter;
}

// ICU 72 writes a narrow no-break space before "AM"/"PM" in en_US (and thin
// spaces in some ranges); the platform writes a plain space ("9:00 AM").
void replaceNarrowSpaces(icu::UnicodeString& text)
{
    // Both characters are a single UTF-16 unit, so replacing them in place leaves the length and
    // the other positions unchanged.
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text.charAt(i);
        if (unit == u'\u202F' || unit == u'\u2009')
            text.setCharAt(i, u' ');
    }
}

}  // namespace

struct CachedDateFormat::Impl {
    std::unique_ptr<const icu::DateFormat> formatter;  // none: formats to nothing
    std::mutex mutex;
};

CachedDateFormat::CachedDateFormat(const DateFormatRecipe& recipe) : impl_(std::make_unique<Impl>())
{
    impl_->formatter = buildFormatter(recipe);
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
CachedDateFormat::~CachedDateFormat() = default;

std::string CachedDateFormat::format(double millisecondsSince1970) const
{
    // Read without the lock, since the pointer does not change after construction.
    if (!impl_->formatter)
        return {};
    icu::UnicodeString text;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->formatter->format(millisecondsSince1970, text);
    }
    replaceNarrowSpaces(text);
    std::string result;
    text.toUTF8String(result);
    return result;
}
