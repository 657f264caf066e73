#pragma once

// Inside the foundation library only: one ICU date formatter, immutable once
// built, which formatters of any thread may share.

#include <memory>
#include <string>

#include <foundation/private/DateFormatRecipe.h>

class CachedDateFormat {
public:
    // A recipe ICU refuses gives a formatter that formats to nothing.
    explicit CachedDateFormat(const DateFormatRecipe& recipe);
    ~CachedDateFormat();
    CachedDateFormat(const CachedDateFormat&) = delete;
    CachedDateFormat& operator=(const CachedDateFormat&) = delete;

    // The instant given in milliseconds since 1970. Thread-safe: it takes the
    // formatter's own lock, as ICU does not promise that two threads may
    // format with one formatter at once.
    std::string format(double millisecondsSince1970) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
