#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Writes realistic calendars for the event-store benchmark: four calendars
// (two zones with their VTIMEZONEs, floating and UTC times), single and
// multi-day all-day events, locations on half of the events, and a share of
// recurring events with COUNT, UNTIL or no end, EXDATEs and RECURRENCE-ID
// overrides (moved and cancelled), around the week of kGeneratedWeek.
struct GeneratedCalendars {
    enum class Layout {
        Files,  // four *.ics files
        Folders,  // four vdir folders, one file per event series
    };

    std::size_t events = 10000;
    Layout layout = Layout::Files;
    std::uint32_t seed = 20260302;

    // Writes into `folder` (made if need be); returns the bytes written.
    std::uintmax_t write(const std::filesystem::path& folder) const;
};

// The Monday the generated events crowd around: 2026-03-02 00:00:00 UTC.
inline constexpr std::int64_t kGeneratedWeek = 1772409600;
