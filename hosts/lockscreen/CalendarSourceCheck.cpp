/*
 * Reports calendar sources that vanish or return by comparing what exists on disk with missing_.
 * insert() and erase() succeed only on a change, so repeated calls stay quiet.
 */
#include "CalendarSourceCheck.h"

#include <system_error>

#include <foundation/NSLog.h>

void CalendarSourceCheck::check()
{
    for (const std::filesystem::path& source : sources_) {
        std::error_code error;
        const bool there = std::filesystem::exists(source, error);
        if (!there && missing_.insert(source).second)
            NSLog("the calendars at %s are gone; the list goes on with the others", source.string());
        else if (there && missing_.erase(source))
            NSLog("the calendars at %s are back", source.string());
    }
}
