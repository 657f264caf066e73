#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <eventkit/EKCalendar.h>
#include <eventkit/EKEvent.h>
#include <foundation/NSDate.h>

// A query made by predicateForEventsWithStartDate.
struct EKPredicate {
    NSDate startDate;
    NSDate endDate;  // already cut to four years after startDate
    std::vector<std::shared_ptr<EKCalendar>> calendars;
};

// The event store: the calendars under a folder of the device (by default
// "/User/Library/Calendars"), or of several sources. Creating a store reads
// the calendars' titles and colours only; events are read when first
// queried, and read again only for files that changed
// (refreshSourcesIfNecessary). Main thread only.
class EKEventStore {
public:
    static constexpr std::string_view kDefaultCalendarsPath = "/User/Library/Calendars";

    EKEventStore();
    explicit EKEventStore(std::string calendarsDevicePath);
    // Device paths, each a calendar file (one local calendar, whatever its
    // name) or a folder read as the default one is; calendars come source by
    // source in the order given. A calendar that an earlier source already
    // gave is not listed again.
    explicit EKEventStore(std::vector<std::string> sourceDevicePaths);
    ~EKEventStore();
    EKEventStore(const EKEventStore&) = delete;
    EKEventStore& operator=(const EKEventStore&) = delete;

    // Every calendar, in a stable order (by path within each source).
    std::vector<std::shared_ptr<EKCalendar>> calendars() const;

    // Re-reads the files and folders added, removed or changed since they were read.
    void refreshSourcesIfNecessary();

    EKPredicate predicateForEventsWithStartDate(NSDate startDate, NSDate endDate,
                                                const std::vector<std::shared_ptr<EKCalendar>>& calendars) const;

    // Calls `block` once per occurrence in the predicate's calendars that
    // overlaps its period (one in progress at the start included, one that
    // ended at or before the start not), in order of start, all before it
    // returns. Setting *stop to true ends the enumeration.
    using EventBlock = std::function<void(const std::shared_ptr<EKEvent>& event, bool* stop)>;
    void enumerateEventsMatchingPredicate(const EKPredicate& predicate, const EventBlock& block);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
