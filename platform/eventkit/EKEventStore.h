#pragma once

#include <cstdint>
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

    // Reads the default sources.
    EKEventStore();
    explicit EKEventStore(std::string calendarsDevicePath);
    // Device paths, each a calendar file (one local calendar, whatever its
    // name) or a folder read as the default one is; calendars come source by
    // source in the order given. A calendar that an earlier source already
    // gave is not listed again.
    explicit EKEventStore(std::vector<std::string> sourceDevicePaths);
    ~EKEventStore();

    // What a store made without sources reads: the default calendars folder,
    // or the sources a host gave for the device (its accounts); an empty
    // list goes back to the folder. Stores made before keep theirs.
    static void setDefaultSourceDevicePaths(std::vector<std::string> sourceDevicePaths);
    static std::vector<std::string> defaultSourceDevicePaths();
    EKEventStore(const EKEventStore&) = delete;
    EKEventStore& operator=(const EKEventStore&) = delete;

    // Every calendar, in a stable order (by path within each source).
    std::vector<std::shared_ptr<EKCalendar>> calendars() const;

    // Re-reads the files and folders added, removed or changed since they
    // were read. From its second refresh on (or its first observer), the
    // store learns what changed from the kernel's file notifications, so a
    // refresh with nothing changed looks at no file; before that, and where
    // they cannot be had (no watch, a folder behind a link), it looks at
    // each file's size and times, as it does once after notifications were
    // lost.
    void refreshSourcesIfNecessary();

    // Calls `observer` on the main run loop (from a read source it adds
    // while it has observers) each time the kernel reports a change in the
    // files or folders of the store's calendars; the host then calls
    // refreshSourcesIfNecessary and queries again. One call may stand for
    // many changes, or for one that leaves every list as it was. Never
    // called where changes cannot be watched. The observer may add or remove
    // observers, also itself. A store's first observer (of it or of every
    // store) makes it start watching, which reads its sources again as a
    // refresh does.
    using ObserverID = std::uint64_t;
    ObserverID addCalendarsChangedObserver(std::function<void()> observer);
    void removeCalendarsChangedObserver(ObserverID observer);
    // The same for every store of the process, those made later included:
    // how a host learns that the calendars a plug-in's store reads changed.
    static ObserverID addCalendarsChangedObserverOfEveryStore(std::function<void()> observer);
    static void removeCalendarsChangedObserverOfEveryStore(ObserverID observer);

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
