#pragma once

// Inside the foundation library only: what an ICU date formatter is built
// from, a pattern or a pair of styles, for a locale and a zone.

#include <memory>
#include <string>

#include <foundation/NSTimeZone.h>

struct DateFormatRecipe {
    bool usesPattern = false;
    std::string pattern;
    int dateStyle = 0;  // NSDateFormatterStyle values
    int timeStyle = 0;
    std::string locale;
    std::shared_ptr<const NSTimeZone> zone;  // never none
};
