#pragma once

// Inside the foundation library only: the ICU zone behind an NSTimeZone.

#include <memory>

#include <unicode/timezone.h>

#include <foundation/NSTimeZone.h>

struct NSTimeZone::Impl {
    // Never changed after construction; ICU's const operations on a zone are
    // safe from several threads. Calendars and formatters take clones.
    std::unique_ptr<const icu::TimeZone> zone;
};
