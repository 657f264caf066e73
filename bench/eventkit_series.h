#pragma once

#include <cstdint>
#include <random>
#include <string>

// One generated series at a time (a master and its overrides, as the
// components of one calendar item) for eventkit_generator.
class SeriesWriter {
public:
    // The zone a series' times are written in.
    enum class Zone { Berlin, NewYork, Utc, Floating };

    struct Series {
        std::string text;  // its VEVENT components
        Zone zone = Zone::Floating;  // the VTIMEZONE it needs, if any
    };

    SeriesWriter(std::uint32_t seed, std::int64_t centre) : random_(seed), centre_(centre) {}

    // For spread(): the days either side of the centre, and the recurring share in a thousand.
    void setSpread(int halfDays, int recurringPerMille)
    {
        halfSpreadDays_ = halfDays;
        recurringPerMille_ = recurringPerMille;
    }

    // The realistic mix around the centre (Shape::Spread), three years by default.
    Series spread(const std::string& calendarName, int number);
    // The older mix crowding around the centre (Shape::Clustered), in the calendar's own zone.
    Series clustered(const std::string& calendarName, Zone zone, int number);

    // The definition of a zone's VTIMEZONE; empty for UTC and floating times.
    static const char* definitionOf(Zone zone);

private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    bool chance(int percent) { return pick(100) < percent; }
    std::string uid(const std::string& calendarName, int number);
    std::string common(const std::string& uid);
    std::string summary();
    std::string extras();  // LOCATION on half, and the description and alarm real items carry

    std::mt19937 random_;
    std::int64_t centre_;
    int halfSpreadDays_ = 548;
    int recurringPerMille_ = 95;
};
