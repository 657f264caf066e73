#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The Monday the generated events crowd around by default: 2026-03-02 00:00:00 UTC.
inline constexpr std::int64_t kGeneratedWeek = 1772409600;

// Writes realistic calendars for the event-store benchmarks, the same events
// for either layout and a given seed.
struct GeneratedCalendars {
    enum class Layout {
        Files,  // four *.ics files
        Folders,  // four vdir folders, one file per series (its overrides beside the master)
    };

    enum class Shape {
        // Four calendars weighted 40/30/20/10 %, masters spread evenly over
        // three years around `centre`; about 9 % recurring (daily, weekly,
        // monthly 15/55/30 %; ending by COUNT, UNTIL or never 35/35/30 %;
        // INTERVAL, BYDAY lists, BYMONTHDAY and BYDAY=nWD), a quarter of
        // those with 1-3 EXDATEs and 15 % with 1-2 RECURRENCE-ID overrides,
        // half of them near `centre`; 15 % single-day and 5 % multi-day
        // all-day events; timed ones in Europe/Berlin, America/New_York and
        // UTC (55/20/25 %), each file with the VTIMEZONEs it uses; LOCATION on half.
        Spread,
        // Four equal calendars, one zone each (two with VTIMEZONEs, floating
        // and UTC); a quarter of the masters within half a year of `centre`,
        // the rest over ten years; 15 % recurring, EXDATEs and moved or
        // cancelled overrides.
        Clustered,
        // One VEVENT of four properties each (about 62 bytes: UID, DTSTART in
        // UTC, no end, no title), spread evenly over three years around
        // `centre`; a file of at most a million, as many files as needed.
        Tiny,
    };

    std::size_t events = 10000;  // masters
    Layout layout = Layout::Files;
    Shape shape = Shape::Spread;
    std::int64_t centre = kGeneratedWeek;  // seconds since 1970, a UTC midnight
    std::uint32_t seed = 20260302;
    // For Shape::Spread: the days either side of `centre` the masters lie in,
    // and the recurring ones among a thousand.
    int halfSpreadDays = 548;
    int recurringPerMille = 95;

    // Events a file of Shape::Tiny holds at most: 62 MB, under the store's 64 MiB a file.
    static constexpr std::size_t kTinyEventsPerFile = 1000000;

    // Writes into `folder` (made if need be); returns the bytes written.
    std::uintmax_t write(const std::filesystem::path& folder) const;
};
