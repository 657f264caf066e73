"""The occurrences python3-recurring-ical-events finds, for comparing with the store's.

Reads lines "PATH<TAB>FROM<TAB>TO" (seconds since 1970, UTC) on standard input
and writes, per file, "PATH<TAB>ok<TAB>COUNT" and then one line
"START<TAB>END<TAB>ALLDAY" per occurrence overlapping [FROM, TO), or
"PATH<TAB>error<TAB>WHY" when the library cannot read the file. Floating times and
dates are read in UTC, as the test's device reads them.
"""

import datetime
import sys

import icalendar
import recurring_ical_events

UTC = datetime.timezone.utc


def seconds(value):
    if isinstance(value, datetime.datetime):
        if value.tzinfo is None:
            value = value.replace(tzinfo=UTC)
        return int(value.timestamp())
    return int(datetime.datetime(value.year, value.month, value.day, tzinfo=UTC).timestamp())


def occurrences(path, start, stop):
    with open(path, "rb") as file:
        calendar = icalendar.Calendar.from_ical(file.read())
    span_start = datetime.datetime.fromtimestamp(start, UTC)
    span_stop = datetime.datetime.fromtimestamp(stop, UTC)
    found = []
    for event in recurring_ical_events.of(calendar).between(span_start, span_stop):
        begin = event["DTSTART"].dt
        end = event["DTEND"].dt if "DTEND" in event else begin
        all_day = not isinstance(begin, datetime.datetime)
        found.append((seconds(begin), seconds(end), all_day))
    return sorted(found)


def main():
    for line in sys.stdin:
        path, start, stop = line.rstrip("\n").split("\t")
        try:
            found = occurrences(path, int(start), int(stop))
        except Exception as error:  # the library's own failure is a result too
            reason = f"{type(error).__name__}: {error}".replace("\n", " ")[:200]
            print(f"{path}\terror\t{reason}")
            continue
        print(f"{path}\tok\t{len(found)}")
        for begin, end, all_day in found:
            print(f"{begin}\t{end}\t{int(all_day)}")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
