#pragma once

// Inside the foundation library only: the ICU date formatters of the process,
// kept by their recipe. Building one costs far more than formatting with it,
// and a formatter that switches between a few styles would otherwise build
// one at every switch.

#include <memory>

#include <foundation/private/CachedDateFormat.h>
#include <foundation/private/DateFormatRecipe.h>

class DateFormatCache {
public:
    // The formatter for the recipe, built on the first request; never none.
    // Thread-safe.
    static std::shared_ptr<const CachedDateFormat> formatterFor(const DateFormatRecipe& recipe);
};
